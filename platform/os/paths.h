// Our own module (DLL, shared object or executable), well-known folders, and files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Win32 HMODULE of the module that contains this code; on POSIX its load address.
using ModuleHandle = void*;
ModuleHandle moduleHandle();

// Full path of our module, never truncated (the buffer grows for long paths).
// Empty if the system cannot tell, and the narrow form also when the system's
// narrow encoding cannot hold the path (see text.h).
std::wstring modulePathW();
std::string modulePathA();

// The separator that the system's own paths use: '\' on Windows, '/' on POSIX.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr wchar_t kPathSeparatorW = L'\\';
#else
inline constexpr char kPathSeparator = '/';
inline constexpr wchar_t kPathSeparatorW = L'/';
#endif

// The folder of a path: everything before its last separator ("C:\a\b.dll" -> "C:\a"),
// empty when it has none. On Windows '/' counts as a separator too.
std::wstring folderOf(std::wstring_view path);
std::string folderOf(std::string_view path);
// The same, keeping the separator ("C:\a\b.dll" -> "C:\a\").
std::wstring folderWithSeparator(std::wstring_view path);
std::string folderWithSeparator(std::string_view path);
// folder + separator + name; just the name when the folder is empty, and no
// doubled separator when the folder already ends in one.
std::wstring joinPath(std::wstring_view folder, std::wstring_view name);
std::string joinPath(std::string_view folder, std::string_view name);

// The user's local application-data folder (Windows CSIDL_LOCAL_APPDATA; POSIX
// $XDG_DATA_HOME or ~/.local/share). Empty when unknown.
std::wstring localAppDataFolderW();
std::string localAppDataFolderA();
// The user's desktop (Windows CSIDL_DESKTOP; POSIX ~/Desktop if it exists, else
// the home folder). Empty when unknown.
std::wstring desktopFolderW();
std::string desktopFolderA();

// True when a file or a folder of that name exists (PathFileExists).
bool pathExists(std::wstring_view path);
bool pathExists(std::string_view path);

// fopen for wide and narrow paths; mode as for fopen ("rb", "w", ...). Null on failure.
std::FILE* openFile(std::wstring_view path, const char* mode);
std::FILE* openFile(std::string_view path, const char* mode);

// A whole file read in binary, refused when it holds more than maxBytes.
struct FileReadResult {
    enum class Status { ok, cannotOpen, tooLarge, readError };
    Status status = Status::cannotOpen;
    std::string bytes;
    bool ok() const { return status == Status::ok; }
};
FileReadResult readFile(std::wstring_view path, std::size_t maxBytes);
FileReadResult readFile(std::string_view path, std::size_t maxBytes);

} // namespace os
