// Operating-system services the suite calls, behind one portable interface.
// Back ends: win32/ (real Win32 calls) and posix/. Nothing above platform/ sees
// <windows.h> or POSIX headers.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// ---- shared libraries (the test host loads plug-ins through this) ----

class Library
{
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;

    // Loads the library at a narrow (UTF-8) path; false with error() filled on failure.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // Address of an exported symbol, or null.
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace os
