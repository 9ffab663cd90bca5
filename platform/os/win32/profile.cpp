// Private-profile (INI) files through the Win32 "A" profile calls, with the
// size bound, the file names and the refused writes of profile.h checked before each call.
#include "os/profile.h"
#include "os/text.h"

#include "../common/profile_rules.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace os {

namespace {

// The profile calls copy the file's full name into a buffer of MAX_PATH characters. A
// longer name is not refused there: the call goes on with whatever the buffer held, a
// name relative to the working folder or another file read earlier (wine does so). Such
// a name, and an empty one (which means WIN.INI), is refused here instead: it reads as
// a missing file and is never written.
bool fitsTheProfileCalls(const std::string& file)
{
    const std::wstring wide = narrowToWide(file);
    if (wide.empty())
        return false;
    // With no buffer the call returns the room the full name needs, terminator included.
    const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    return need > 0 && need <= MAX_PATH;
}

bool isTooLarge(const std::string& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(narrowToWide(file).c_str(), GetFileExInfoStandard, &data))
        return false; // missing: the profile calls treat it as empty
    const unsigned long long size =
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size > kMaxProfileFileBytes;
}

} // namespace

std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufferChars, const std::string& file)
{
    if (bufferChars == 0)
        return {};
    if (!fitsTheProfileCalls(file) || isTooLarge(file))
        return profile_rules::copyEntry(profile_rules::trimDefault(defaultValue), bufferChars);
    // No value can be longer than the file or the default.
    const std::size_t size =
        std::min<std::size_t>(bufferChars, std::max(kMaxProfileFileBytes, defaultValue.size()) + 1);
    std::vector<char> buffer(size, '\0');
    const DWORD n = GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                             std::string(defaultValue).c_str(), buffer.data(),
                                             static_cast<DWORD>(size), file.c_str());
    return std::string(buffer.data(), std::min<std::size_t>(n, size - 1));
}

bool writeProfileString(std::string_view section, std::string_view key, std::optional<std::string_view> value,
                        const std::string& file)
{
    if (!profile_rules::isWritable(section, key, value) || !fitsTheProfileCalls(file) || isTooLarge(file))
        return false;
    const std::string v = value ? std::string(*value) : std::string();
    return WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                      value ? v.c_str() : nullptr, file.c_str()) != FALSE;
}

bool writeProfileSection(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::string& file)
{
    if (!profile_rules::isWritable(section, std::nullopt, std::nullopt) || !fitsTheProfileCalls(file) ||
        isTooLarge(file))
        return false;
    // "key=value\0key=value\0\0"; an empty list is just the final terminator.
    std::string list;
    for (const auto& [key, value] : entries) {
        if (!profile_rules::isWritable(section, key, value))
            return false;
        list.append(key).append("=").append(value).push_back('\0');
    }
    list.push_back('\0');
    return WritePrivateProfileSectionA(std::string(section).c_str(), list.c_str(), file.c_str()) != FALSE;
}

bool deleteProfileSection(std::string_view section, const std::string& file)
{
    if (!profile_rules::isWritable(section, std::nullopt, std::nullopt) || !fitsTheProfileCalls(file) ||
        isTooLarge(file))
        return false;
    return WritePrivateProfileStringA(std::string(section).c_str(), nullptr, nullptr, file.c_str()) != FALSE;
}

} // namespace os
