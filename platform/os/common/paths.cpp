// Path helpers shared by both back ends: folder of a path, joining names.
#include "os/paths.h"

namespace os {

namespace {

// On Windows a backslash or a slash counts as a separator; elsewhere only a slash does.
template <class Char> bool isSeparator(Char c)
{
#if defined(_WIN32)
    return c == Char('\\') || c == Char('/');
#else
    return c == Char('/');
#endif
}

// Scans backwards, so the index of the last separator comes back; npos when there is none, an
// empty path included.
template <class Char> std::size_t lastSeparator(std::basic_string_view<Char> path)
{
    for (auto i = path.size(); i > 0; --i) {
        if (isSeparator(path[i - 1]))
            return i - 1;
    }
    return std::basic_string_view<Char>::npos;
}

template <class Char>
std::basic_string<Char> folderOfImpl(std::basic_string_view<Char> path, bool keepSeparator)
{
    // With no separator the folder is empty; otherwise keepSeparator decides whether it stays, so
    // "a/b/c" gives "a/b" or "a/b/".
    const auto at = lastSeparator(path);
    if (at == std::basic_string_view<Char>::npos)
        return {};
    return std::basic_string<Char>(path.substr(0, keepSeparator ? at + 1 : at));
}

template <class Char>
std::basic_string<Char> joinPathImpl(std::basic_string_view<Char> folder, std::basic_string_view<Char> name,
                                     Char separator)
{
    std::basic_string<Char> out(folder);
    // A separator goes in only after a non-empty folder not already ending in one: "a" + "b" and
    // "a/" + "b" both give "a/b", and an empty folder gives the name unchanged.
    if (!out.empty() && !isSeparator(out.back()))
        out += separator;
    out += name;
    return out;
}

} // namespace

std::wstring folderOf(std::wstring_view path)
{
    return folderOfImpl(path, false);
}

std::string folderOf(std::string_view path)
{
    return folderOfImpl(path, false);
}

std::wstring folderWithSeparator(std::wstring_view path)
{
    return folderOfImpl(path, true);
}

std::string folderWithSeparator(std::string_view path)
{
    return folderOfImpl(path, true);
}

std::wstring joinPath(std::wstring_view folder, std::wstring_view name)
{
    return joinPathImpl(folder, name, kPathSeparatorW);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    return joinPathImpl(folder, name, kPathSeparator);
}

} // namespace os
