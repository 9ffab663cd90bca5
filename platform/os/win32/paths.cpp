// Our module, well-known folders and files through Win32.
#include "os/paths.h"
#include "os/text.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

namespace os {

namespace {

// Any address inside this module identifies it.
void moduleAnchor() {}

std::wstring shellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
        return {};
    return buffer;
}

std::wstring wideMode(const char* mode)
{
    std::wstring out;
    for (const char* p = mode; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

} // namespace

ModuleHandle moduleHandle()
{
    HMODULE module = nullptr;
    // FROM_ADDRESS finds the DLL (or program) this code was linked into, with no
    // DllMain needed; UNCHANGED_REFCOUNT because we do not own the module.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleAnchor), &module))
        return nullptr;
    return reinterpret_cast<ModuleHandle>(module);
}

std::wstring modulePathW()
{
    const auto module = reinterpret_cast<HMODULE>(moduleHandle());
    if (!module)
        return {};
    // A full buffer means the path was cut: try again with twice the room.
    for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD n = GetModuleFileNameW(module, buffer.data(), size);
        if (n == 0)
            return {};
        if (n < size)
            return std::wstring(buffer.data(), n);
    }
    return {};
}

std::string modulePathA()
{
    // Where the narrow encoding lacks a character of the path, its stand-in ('?' or a
    // look-alike) would name another file, or none: then there is no narrow path.
    const std::wstring wide = modulePathW();
    std::string narrow = wideToNarrow(wide);
    return narrowToWide(narrow) == wide ? narrow : std::string();
}

std::wstring localAppDataFolderW()
{
    return shellFolder(CSIDL_LOCAL_APPDATA);
}

std::string localAppDataFolderA()
{
    return wideToNarrow(localAppDataFolderW());
}

std::wstring desktopFolderW()
{
    return shellFolder(CSIDL_DESKTOP);
}

std::string desktopFolderA()
{
    return wideToNarrow(desktopFolderW());
}

bool pathExists(std::wstring_view path)
{
    if (path.empty())
        return false;
    return PathFileExistsW(std::wstring(path).c_str()) != FALSE;
}

bool pathExists(std::string_view path)
{
    return pathExists(std::wstring_view(narrowToWide(path)));
}

std::FILE* openFile(std::wstring_view path, const char* mode)
{
    return _wfopen(std::wstring(path).c_str(), wideMode(mode).c_str());
}

std::FILE* openFile(std::string_view path, const char* mode)
{
    return std::fopen(std::string(path).c_str(), mode);
}

FileReadResult readFile(std::wstring_view path, std::size_t maxBytes)
{
    FileReadResult result;
    HANDLE file = CreateFileW(std::wstring(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return result;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        result.status = FileReadResult::Status::readError;
        return result;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        CloseHandle(file);
        result.status = FileReadResult::Status::tooLarge;
        return result;
    }
    // The size may change while we read: never take more than maxBytes + 1.
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
            CloseHandle(file);
            result.status = FileReadResult::Status::readError;
            return result;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > maxBytes) {
            CloseHandle(file);
            result.status = FileReadResult::Status::tooLarge;
            return result;
        }
    }
    CloseHandle(file);
    result.status = FileReadResult::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

FileReadResult readFile(std::string_view path, std::size_t maxBytes)
{
    return readFile(std::wstring_view(narrowToWide(path)), maxBytes);
}

} // namespace os
