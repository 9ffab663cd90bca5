// The Win32 profile rules that both back ends need: how a value or default is
// copied into the caller's buffer, and which names and values a write refuses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace os::profile_rules {

// The default as the profile call sees it: trailing blanks removed (but never its
// first character).
std::string trimDefault(std::string_view defaultValue);

// A value or default copied into a buffer of bufferChars characters the way the
// Win32 profile call does: one pair of matching quotes ('...' or "...") around
// the whole text is dropped, at most bufferChars - 1 characters are kept, and
// when the text without its opening quote would not fit with room to spare
// (bufferChars <= its length), one more character goes with the closing quote.
std::string copyEntry(std::string_view value, std::size_t bufferChars);

// Line breaks or NULs in any part, or "=" in a key, would change the file's
// structure on the next read; such writes are refused.
bool isWritable(std::string_view section, std::optional<std::string_view> key,
                std::optional<std::string_view> value);

} // namespace os::profile_rules
