// Preset files: where they live and the extension check. The reading and writing
// are PluginBase's (savePreset, loadPreset, parsePreset, buildPresetText).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fx {

// "Presets" in the data folder when both exist, else empty.
std::wstring getPresetsFolder();

// The text after the last "." of the whole path equals the extension exactly
// (case counts); false for a path without ".".
bool hasExtension(std::wstring_view path, std::string_view extension);

// Each byte one character, as the 8-bit names and constants are shown in wide texts.
std::wstring widen(std::string_view text);

// The largest preset file read: a table of 37 parameters takes under 1 KiB.
inline constexpr std::size_t kMaxPresetBytes = 1024 * 1024;

} // namespace fx
