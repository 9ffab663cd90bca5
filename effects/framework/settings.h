// The data folder shared by all effects and its hand-written settings file.
#pragma once

#include <string>
#include <string_view>

namespace fx {

// The first that exists of "MF Data" beside the plug-in library and "Marrowfen
// Software/Effects" in the user's local application-data folder; empty when
// neither does. Looked up again at every call.
std::wstring getDataFolder();

struct Settings {
    float scalingFactor = 1.0f;
    bool enableHardClip = true;
    bool enableSlowMeters = true;
    bool enableMouseWheel = true;
};

// Applies the lines of a settings text to the values given: "key=value" split at
// the first "=", keys compared exactly, the last line of a key counts; other lines
// are ignored. Flags are on only for the value "1"; the scaling factor is clamped
// to 1..2 and cut to a multiple of 1/8. Bytes are characters (a UTF-16 file
// matches no key); CR LF ends read as LF.
Settings parseSettings(std::string_view text, Settings settings);

// The largest settings file read; a larger one is ignored as unreadable.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

} // namespace fx
