// Removing a test's folder with everything in it.
#include "temp_folder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testsupport {

#if defined(_WIN32)
namespace {
// Through the extended-length form: some tests make folders deeper than MAX_PATH,
// which the C++ library's remove_all cannot walk on Windows.
void removeTreeW(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTreeW(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}
} // namespace

void removeTree(const std::filesystem::path& path)
{
    removeTreeW(L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring());
}
#else
void removeTree(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
#endif

} // namespace testsupport
