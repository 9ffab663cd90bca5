// The system's narrow encoding on Windows: the ANSI code page of the "A" calls.
#include "os/text.h"

#include <windows.h>

namespace os {

// Both conversions take two passes through the ANSI code page: the first, with no buffer, returns
// the length and the second fills a string of exactly that size.
std::wstring narrowToWide(std::string_view narrow)
{
    if (narrow.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    // A measuring failure also gives an empty string, so callers cannot tell it from empty input.
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), out.data(), n);
    return out;
}

std::string wideToNarrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    // Characters the code page lacks become its default character rather than an error, so the
    // result may not convert back to the same text.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

} // namespace os
