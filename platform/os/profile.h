// Private-profile (INI) files with the Win32 rules: GetPrivateProfileStringA,
// WritePrivateProfileStringA and WritePrivateProfileSectionA on Windows, our own
// reader and writer following the same rules on POSIX.
//
// Rules: sections and keys match without regard to case and white space around
// them; values lose the white space around them and one pair of matching quotes
// ('...' or "..."); the first of duplicate keys wins; lines without "=" (comments)
// are never values but stay in the file; CRLF files read like LF files and stay
// CRLF; a missing file reads as empty and a write creates it.
// File names are narrow paths in the system's narrow encoding (see text.h). A name
// that cannot reach the file whole names no file: it reads as missing and is never
// written. Such are an empty name (WIN.INI to the Win32 calls) and, on Windows, a full
// name of MAX_PATH characters or more, which the profile calls do not take whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// Files larger than this are refused: they read as missing and are never rewritten.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;

// The value of the key, else the default (its trailing blanks removed), as the
// Win32 call copies it into a buffer of bufferChars characters: at most
// bufferChars - 1 characters; nothing when bufferChars is 0.
std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufferChars, const std::string& file);

// Sets the key (creating the file, the section and the key as needed and leaving
// everything else as it was); std::nullopt deletes the key. False when the file
// cannot be written or is too large, or when a name or value holds a line break
// (or a key an "="), which would corrupt the file's structure.
bool writeProfileString(std::string_view section, std::string_view key, std::optional<std::string_view> value,
                        const std::string& file);

// Replaces every key of the section by the entries, in order; an empty list leaves
// the section's header with nothing under it (and creates nothing when the section
// does not exist). Same failures as writeProfileString.
bool writeProfileSection(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::string& file);

// Removes the section with its keys.
bool deleteProfileSection(std::string_view section, const std::string& file);

} // namespace os
