// The editor's layout as data: its size, the 14 skin bitmaps and every control in
// drawing order. BuildEditor places the controls from it and the skin generator
// (tools/synthskin) draws the panel's labels from it, so the two cannot drift apart.
#pragma once

#include "gfx/surface.h"

#include <cstdint>

namespace synth {

// Equals the built-in back.png size in kSkinBitmapTable, so the background fills the editor
// exactly.
constexpr int kEditorWidth = 1080;
constexpr int kEditorHeight = 396;
constexpr int kEditorFps = 25;
// Drawn by the VersionText control, right-aligned in its box.
constexpr const char* kVersionText = "1.2.4";

// The enumerator order is the index into kSkinBitmapTable, bitmaps and skinPaths.
// config::kSkinKeys uses the same numbers, and kSkinBitmapCount is 14.
enum SkinBitmapIndex : int {
    kBitmapBack,
    kBitmapSlider,
    kBitmapKnobBig,
    kBitmapKnobSmall,
    kBitmapSwitch1,
    kBitmapSwitch2,
    kBitmapSwitch3,
    kBitmapSwitch4,
    kBitmapButtonBlue,
    kBitmapButtonGreen,
    kBitmapButtonPink,
    kBitmapButtonYellow,
    // Index 12 has no skin key, so LoadSkinBitmap always loads the built-in image. BuildEditor
    // also gives this bitmap to rows whose bitmap is -1.
    kBitmapTransparent,
    kBitmapDigits,
    kSkinBitmapCount
};

// A built-in bitmap: its file in the source tree, its PNG resource id, the number of
// frames stacked in it and the size of the built-in image.
struct SkinBitmap {
    const char* fileName;
    int resourceId;
    // Frames are stacked vertically, so one frame is height / frames pixels tall. For example, the
    // slider is 8640 / 64 = 135 pixels per frame, and digits.png is 98 / 7 = 14.
    int frames;
    int width;
    int height;
};

// Rows follow SkinBitmapIndex order, and every resource id is its index plus one.
inline constexpr SkinBitmap kSkinBitmapTable[kSkinBitmapCount] = {
    {"resources/img/back.png", 1, 1, 1080, 396},      {"resources/img/slider.png", 2, 64, 40, 8640},
    {"resources/img/knobbig.png", 3, 64, 64, 4096},   {"resources/img/knobsmall.png", 4, 64, 30, 1920},
    {"resources/img/switch1.png", 5, 2, 30, 128},     {"resources/img/switch2.png", 6, 2, 30, 128},
    {"resources/img/switch3.png", 7, 3, 64, 192},     {"resources/img/switch4.png", 8, 4, 64, 256},
    {"resources/img/buttonblue.png", 9, 2, 32, 40},   {"resources/img/buttongreen.png", 10, 2, 32, 40},
    {"resources/img/buttonpink.png", 11, 2, 32, 40},  {"resources/img/buttonyellow.png", 12, 2, 32, 40},
    {"resources/img/transparent.png", 13, 1, 36, 36}, {"resources/img/digits.png", 14, 7, 22, 98},
};

// Tags of the own controls, held where a control keeps its parameter index.
enum EditorTag : int {
    // The tags are negative, so they never equal a parameter index. Background and VersionText
    // rows also use -1, but neither reads it as a tag.
    kTagPresetMenu = -1,
    kTagSettingsMenu = -61,
    kTagVoicesUp = -62,
    kTagVoicesDown = -63,
    kTagPreviousProgram = -65,
    kTagNextProgram = -66,
    kTagOptionMenu = -68,
    kTagInitProgram = -69,
};

// BuildEditor's switch creates one control type per kind. Knob also places the three- and
// four-frame switch3 and switch4 bitmaps and the slider, each with gearing 1.
enum class EditorControlKind {
    Background,   // IBitmapControl
    PresetMenu,   // ITWPresetMenu over the program number and name boxes
    Kick,         // ITWUtilityKick
    OptionMenu,   // ITWOptionMenu
    VersionText,  // ITextControl
    SettingsMenu, // ITWSettingsControl
    SwitchPopUp,  // ISwitchPopUpControl
    Knob,         // IKnobMultiControl
    Switch,       // ISwitchControl
};

// One control. Bitmap controls give their top-left corner (their size is the bitmap's
// frame); the others give their whole rectangle. `param` is the parameter index or the
// own tag; `label` is what the panel prints for it.
struct EditorControl {
    EditorControlKind kind;
    // BuildEditor substitutes kBitmapTransparent for -1.
    int bitmap; // -1: none
    // For Bitmap rows this is a zero-size rectangle at the corner, (x, y, x, y). BuildEditor reads
    // only left and top.
    gfx::Rect rect;
    int param;
    // Used only by Knob rows, which pass it to IKnobMultiControl. Round knobs use 4, and the other
    // rows use 1 or 0.
    double gearing;
    const char* label;
};

// The number box is 18 by 18 pixels and the name box is 156 by 18. Their union, {822, 44, 1004,
// 62}, is the PresetMenu row's rectangle and the control's click area, including the 8-pixel gap
// between them.
constexpr gfx::Rect kProgramNumberBox{822, 44, 840, 62};
constexpr gfx::Rect kProgramNameBox{848, 44, 1004, 62};

namespace layout_detail {
using K = EditorControlKind;
// x and y are stored twice to form the corner-only rectangle. The bitmap's frame gives the real
// size.
constexpr EditorControl Bitmap(K kind, int bitmap, int x, int y, int param, double gearing, const char* label)
{
    return EditorControl{kind, bitmap, gfx::Rect(x, y, x, y), param, gearing, label};
}
// Area rows carry no bitmap and no gearing. Their rectangle is used whole.
constexpr EditorControl Area(K kind, gfx::Rect r, int tag, const char* label)
{
    return EditorControl{kind, -1, r, tag, 0.0, label};
}
} // namespace layout_detail

// Every control in the order it is added and drawn.
inline constexpr EditorControl kEditorControls[] = {
    layout_detail::Bitmap(EditorControlKind::Background, kBitmapBack, 0, 0, -1, 0, ""),
    layout_detail::Area(EditorControlKind::PresetMenu, kProgramNumberBox.unite(kProgramNameBox),
                        kTagPresetMenu, "PROGRAM"),
    layout_detail::Area(EditorControlKind::Kick, {767, 37, 803, 55}, kTagPreviousProgram, "PREV"),
    layout_detail::Area(EditorControlKind::Kick, {767, 57, 803, 75}, kTagNextProgram, "NEXT"),
    layout_detail::Area(EditorControlKind::OptionMenu, {1026, 37, 1062, 55}, kTagOptionMenu, "MENU"),
    layout_detail::Area(EditorControlKind::VersionText, {654, 12, 750, 26}, -1, ""),
    layout_detail::Area(EditorControlKind::SettingsMenu, {95, 28, 121, 44}, kTagSettingsMenu, "SETUP"),
    layout_detail::Area(EditorControlKind::Kick, {12, 348, 48, 366}, kTagVoicesUp, "+"),
    layout_detail::Area(EditorControlKind::Kick, {12, 367, 48, 385}, kTagVoicesDown, "-"),
    layout_detail::Bitmap(EditorControlKind::SwitchPopUp, kBitmapDigits, 74, 360, 0, 0, "VOICES"),
    layout_detail::Area(EditorControlKind::Kick, {1026, 57, 1062, 75}, kTagInitProgram, "INIT"),
    // Tuning and gate: four small knobs.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobSmall, 10, 29, 5, 4, "M.TUNE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobSmall, 10, 59, 7, 4, "I.TUNE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobSmall, 60, 29, 36, 4, "GATE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobSmall, 60, 59, 6, 4, "DETUNE"),
    // Glide.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 17, 127, 1, 4, "TIME"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapSwitch1, 87, 127, 2, 0, "LEGATO"),
    // Repeat.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSwitch3, 17, 247, 35, 1, "MODE"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapSwitch1, 87, 247, 37, 0, "RETRIG"),
    // Noise, FM, LFO and the filter envelope.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 135, 127, 25, 4, "NOISE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 224, 127, 8, 4, "FM"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 303, 127, 33, 4, "RATE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 373, 127, 34, 4, "DELAY"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 447, 127, 39, 4, "ATTACK"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 516, 127, 40, 4, "DECAY"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 585, 127, 41, 4, "SUSTAIN"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 654, 127, 42, 4, "RELEASE"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapSwitch2, 721, 127, 38, 0, "MODE"),
    // Amplifier envelope.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 762, 127, 44, 4, "ATTACK"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 831, 127, 45, 4, "DECAY"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 900, 127, 46, 4, "SUSTAIN"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 969, 127, 47, 4, "RELEASE"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapSwitch2, 1036, 127, 43, 0, "MODE"),
    // Filter.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSwitch4, 136, 247, 27, 1, "SLOPE"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapSwitch2, 215, 247, 26, 0, "TYPE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 250, 247, 28, 4, "CUTOFF"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 320, 247, 29, 4, "RESO"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 390, 247, 32, 4, "KEY TRK"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 460, 247, 31, 4, "LFO"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 530, 247, 30, 4, "ENV"),
    // Output.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 608, 247, 48, 4, "DRIVE"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapKnobBig, 678, 247, 4, 4, "VOLUME"),
    // Equaliser sliders.
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 767, 236, 49, 1, "100"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 810, 236, 50, 1, "200"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 853, 236, 51, 1, "400"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 896, 236, 52, 1, "1K"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 939, 236, 53, 1, "2.5K"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 982, 236, 54, 1, "5K"),
    layout_detail::Bitmap(EditorControlKind::Knob, kBitmapSlider, 1025, 236, 55, 1, "12K"),
    // Oscillator buttons: square, pulse, interval and multi, each at 16', 8', 4' and 2'.
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonBlue, 138, 353, 9, 0, "16'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonBlue, 173, 353, 10, 0, "8'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonBlue, 208, 353, 11, 0, "4'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonBlue, 243, 353, 12, 0, "2'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonGreen, 295, 353, 13, 0, "16'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonGreen, 330, 353, 14, 0, "8'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonGreen, 365, 353, 15, 0, "4'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonGreen, 400, 353, 16, 0, "2'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonPink, 452, 353, 17, 0, "16'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonPink, 487, 353, 18, 0, "8'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonPink, 522, 353, 19, 0, "4'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonPink, 557, 353, 20, 0, "2'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonYellow, 609, 353, 21, 0, "16'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonYellow, 644, 353, 22, 0, "8'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonYellow, 679, 353, 23, 0, "4'"),
    layout_detail::Bitmap(EditorControlKind::Switch, kBitmapButtonYellow, 714, 353, 24, 0, "2'"),
};

// Derived from the array, so adding or removing a row needs no count to be edited. The table
// currently holds 65 rows.
inline constexpr int kEditorControlCount =
    static_cast<int>(sizeof kEditorControls / sizeof kEditorControls[0]);

} // namespace synth
