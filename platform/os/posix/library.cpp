// Shared-library loading with dlopen.
#include "os/library.h"

#include <dlfcn.h>

namespace os {

Library::~Library()
{
    close();
}

// other is left without a handle, so only one object will dlclose it.
Library::Library(Library&& other) noexcept : handle_(other.handle_), error_(std::move(other.error_))
{
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        // Unloads our current library before taking over other's.
        close();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

bool Library::open(const std::string& path)
{
    // Any library already loaded is closed first, so after a failure isOpen() is false.
    close();
    // RTLD_LOCAL keeps two plug-ins' symbols (both export "main") apart.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "cannot load library";
        return false;
    }
    error_.clear();
    return true;
}

void Library::close()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* Library::symbol(const char* name) const
{
    // Null when no library is open or the symbol is not exported.
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace os
