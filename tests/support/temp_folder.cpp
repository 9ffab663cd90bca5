// Removing or listing a test's folder with everything in it.
#include "temp_folder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testsupport {

namespace {
// The generic form uses '/' as the separator on every platform. The u8string's bytes are copied
// one for one, so the set holds UTF-8 whatever the narrow code page is.
std::string utf8Name(const std::filesystem::path& relative)
{
    const std::u8string name = relative.generic_u8string();
    return std::string(name.begin(), name.end());
}
} // namespace

#if defined(_WIN32)
namespace {
// Through the extended-length form: some tests make folders deeper than MAX_PATH,
// which the C++ library's remove_all and directory walks cannot go into on Windows.
void removeTreeW(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    // The "\*" pattern lists every entry of the folder. If the folder cannot be opened, the walk
    // is skipped, but RemoveDirectoryW below still tries the folder itself.
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            // Subfolders are emptied first, so RemoveDirectoryW can take them. No result is
            // checked, so whatever fails stays and the walk goes on.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTreeW(child);
            } else {
                // Clearing the attributes first lets read-only files go too.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    // This only succeeds once the folder is empty; a folder with a leftover child stays.
    RemoveDirectoryW(path.c_str());
}

void listTreeW(const std::wstring& path, const std::filesystem::path& relative, std::set<std::string>& names)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // relative starts empty at the root, so names come out as "sub", then "sub/file.txt" for
        // what lies inside it.
        const std::filesystem::path child = relative / name;
        names.insert(utf8Name(child));
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            listTreeW(path + L"\\" + name, child, names);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

std::wstring extendedLength(const std::filesystem::path& path)
{
    // The "\\?\" prefix only works with an absolute path in backslashes, hence absolute() and
    // make_preferred().
    return L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
}
} // namespace

void removeTree(const std::filesystem::path& path)
{
    removeTreeW(extendedLength(path));
}

std::set<std::string> listTree(const std::filesystem::path& root)
{
    std::set<std::string> names;
    listTreeW(extendedLength(root), std::filesystem::path(), names);
    return names;
}
#else
void removeTree(const std::filesystem::path& path)
{
    // The error_code overload keeps a missing or partly removable tree from throwing, which
    // matters since ~TempFolder calls this.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::set<std::string> listTree(const std::filesystem::path& root)
{
    std::set<std::string> names;
    // Unlike the Windows walk, which returns an empty set, this iterator throws if root cannot be
    // opened.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.insert(utf8Name(entry.path().lexically_relative(root)));
    return names;
}
#endif

} // namespace testsupport
