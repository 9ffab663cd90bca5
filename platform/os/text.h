// Text conversions between the wide and narrow forms the system calls take.
//
// Two narrow encodings meet in the suite:
//  - UTF-8, for text we own (conversions named utf8...);
//  - the system's narrow encoding, which the Win32 "A" calls and fopen take:
//    the ANSI code page on Windows, UTF-8 on POSIX (conversions named narrow...).
// Every narrow path, INI file name and narrow message in this layer is in the
// system's narrow encoding. Wide strings are UTF-16 on Windows, UTF-32 on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Invalid input (bad UTF-8, lone surrogates, values beyond U+10FFFF) becomes U+FFFD.
std::wstring utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::wstring_view wide);

// The system's narrow encoding; characters it cannot hold become '?' (Windows).
std::wstring narrowToWide(std::string_view narrow);
std::string wideToNarrow(std::wstring_view wide);

// ASCII case-insensitive comparison, the way Win32 matches resource, section and key names.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace os
