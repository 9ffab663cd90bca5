// The synthesizer's INI file beside the library: its sections and keys, and the
// reading rule of the controller map's numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace synth::config {

inline constexpr const char* kStartupBankSection = "Startup Bank";
inline constexpr const char* kStartupBankKey = "File";
inline constexpr const char* kEditorSection = "Editor";
inline constexpr const char* kMidiSection = "MIDI Control";

// Read buffers of the profile calls, terminator included.
inline constexpr std::size_t kPathChars = 259;
inline constexpr std::size_t kControllerChars = 64;

// The skin file of each editor bitmap; bitmap 12 has no key and is always built in.
struct SkinKey {
    const char* key;
    int32_t bitmap;
};
inline constexpr SkinKey kSkinKeys[] = {{"Bitmap_Back", 0},    {"Bitmap_Slider", 1},   {"Bitmap_Knob1", 2},
                                        {"Bitmap_Knob2", 3},   {"Bitmap_Switch1", 4},  {"Bitmap_Switch2", 5},
                                        {"Bitmap_Switch3", 6}, {"Bitmap_Switch4", 7},  {"Bitmap_Button1", 8},
                                        {"Bitmap_Button2", 9}, {"Bitmap_Button3", 10}, {"Bitmap_Button4", 11},
                                        {"Bitmap_Digits", 13}};
// A skin path that names no file: the built-in image.
inline constexpr const char* kDefaultSkinPath = "default";

// The decimal integer at the start of text, as C's atoi reads it: white space, one
// sign, then digits up to the first other character; no digit gives 0. Values beyond
// the int32 range stop at its ends.
int32_t LeadingInteger(std::string_view text);

} // namespace synth::config
