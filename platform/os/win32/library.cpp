// Shared-library loading with LoadLibraryW.
#include "os/library.h"

#include <windows.h>

#include <vector>

namespace os {

namespace {
// Takes the path as UTF-8, not the ANSI code page of text.cpp. The first call, with no buffer,
// only measures the length in UTF-16 units, and the second fills a string of exactly that size.
std::wstring widen(const std::string& s)
{
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}
} // namespace

Library::~Library()
{
    close();
}

Library::Library(Library&& other) noexcept : handle_(other.handle_), error_(std::move(other.error_))
{
    // Nulling the source keeps its destructor's close() from freeing the same module a second
    // time.
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

bool Library::open(const std::string& path)
{
    // Any module held before is released first, so a failed open leaves the object empty with only
    // error_ set.
    close();
    HMODULE m = LoadLibraryW(widen(path).c_str());
    if (!m) {
        error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<void*>(m);
    error_.clear();
    return true;
}

void Library::close()
{
    if (handle_) {
        FreeLibrary(reinterpret_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

void* Library::symbol(const char* name) const
{
    if (!handle_)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

} // namespace os
