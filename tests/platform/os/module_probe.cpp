// A shared library for the module tests: it answers with its own module path,
// handle and resources, as the code inside a plug-in would see them.
#include "os/paths.h"
#include "os/resources.h"
#include "os/text.h"

#include <cstring>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The module path as UTF-8, copied into the buffer; returns its length.
PROBE_EXPORT std::size_t probeModulePath(char* buffer, std::size_t size)
{
    const std::string path = os::wideToUtf8(os::modulePathW());
    if (size > 0) {
        const std::size_t n = path.size() < size - 1 ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return path.size();
}

// The narrow module path, in the system's narrow encoding, as probeModulePath gives it.
PROBE_EXPORT std::size_t probeNarrowModulePath(char* buffer, std::size_t size)
{
    const std::string path = os::modulePathA();
    if (size > 0) {
        const std::size_t n = path.size() < size - 1 ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return path.size();
}

PROBE_EXPORT void* probeModuleHandle()
{
    return os::moduleHandle();
}

// The size of one of this module's resources, or -1 when it has none of that name.
PROBE_EXPORT long probeResourceSize(const char* type, const char* name)
{
    const os::ResourceData r = os::findResource(type, name);
    return r ? static_cast<long>(r.size) : -1;
}
