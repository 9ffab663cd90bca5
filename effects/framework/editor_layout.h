// An effect's editor as data: the frame size and one row per control (kind,
// parameter or meter, position at scale 1, bitmap, value text). EditorBase builds
// the window from it and tools/bitmapgen draws the background from it, so a label
// cannot drift from its knob.
//
//   inline constexpr fx::ControlRow kControls[] = {
//       fx::onOffSwitch(kBypass, 24, 532),
//       fx::multiSwitch(kOrder, 3, 24, 424, fx::gceOrderChoice),
//       fx::knob(kThresh, 24, 32, "KnobGate", fx::formatThreshold),
//       fx::overloadLamp(0, 515, 302),
//       fx::levelMeter(0, 515, 304),
//       fx::reductionMeter(2, 530, 304, "MeterOff", "MeterGR"),
//       fx::presetMenu(516, 516),
//   };
//   inline constexpr fx::EditorLayout kEditorLayout{704, 576, kControls};
//   static_assert(fx::isValidLayout(kEditorLayout, kNumParams));
#pragma once

#include "effects/framework/converters.h"
#include "effects/framework/stepped_choice.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace fx {

enum class ControlKind : std::uint8_t {
    Knob,           // ParamKnob 64 x 64 with its ParamDisplay 80 x 24 under it
    Switch,         // COnOffButton 24 x 24 on "Switch"
    MultiSwitch,    // CVerticalSwitch of 3..6 positions, 24 x 24n on "ThreeWay" .. "SixWay"
    LevelMeter,     // LevelMeter fed by a meter index
    ReductionMeter, // GRMeter fed by a meter index
    OverloadLamp,   // OverloadDisplay, lit while its meter index peaks above 1.0
    PresetMenu,     // ActionMenu 40 x 16 on "Logo"
};

struct ControlRow {
    ControlKind kind = ControlKind::Knob;
    // The parameter index (the control's tag); meters and lamps: the meter index
    // the editor's idle reads with getMeter; the menu: unused.
    int index = 0;
    int x = 0, y = 0;          // top left at scale 1
    int width = 0, height = 0; // at scale 1
    // Knobs: the film strip; meters: the kit's "on" bitmap (the dark one for
    // gain reduction, whose bar hangs from the top).
    const char* bitmap = nullptr;
    const char* offBitmap = nullptr; // meters: the kit's "off" bitmap
    int positions = 0;               // multi-switches: 3..6
    // Multi-switches: the effect's decoder of the value, whose position the switch
    // shows (the processing decodes through the same function).
    ChoiceOf choice = nullptr;
    // Knobs: the value display's converter; n-way switches: the position names the
    // panel shows (the host's text when null).
    ValueToText text = nullptr;
    // Knobs with a converter that reads another control: the converter, and the
    // parameter whose control is handed to it as user data (a Sync switch).
    ValueToTextWithData textWithData = nullptr;
    int dataIndex = -1;
};

struct EditorLayout {
    int width = 0; // at scale 1, the size of the "Background" bitmap
    int height = 0;
    std::span<const ControlRow> rows;
};

inline constexpr int kKnobSize = 64;
inline constexpr int kSwitchSize = 24;

constexpr ControlRow knob(int param, int x, int y, const char* strip, ValueToText text)
{
    ControlRow r;
    r.kind = ControlKind::Knob;
    r.index = param;
    r.x = x;
    r.y = y;
    r.width = r.height = kKnobSize;
    r.bitmap = strip;
    r.text = text;
    return r;
}

// A knob whose display text also depends on another control (tempo-synced values
// read the Sync switch), given to the converter as user data.
constexpr ControlRow knob(int param, int x, int y, const char* strip, ValueToTextWithData text, int dataParam)
{
    ControlRow r = knob(param, x, y, strip, nullptr);
    r.textWithData = text;
    r.dataIndex = dataParam;
    return r;
}

constexpr ControlRow onOffSwitch(int param, int x, int y)
{
    ControlRow r;
    r.kind = ControlKind::Switch;
    r.index = param;
    r.x = x;
    r.y = y;
    r.width = r.height = kSwitchSize;
    r.bitmap = "Switch";
    return r;
}

// The bitmap of an n-way switch: n images of 24 x 24n.
constexpr const char* multiSwitchBitmap(int positions)
{
    switch (positions) {
    case 3:
        return "ThreeWay";
    case 4:
        return "FourWay";
    case 5:
        return "FiveWay";
    case 6:
        return "SixWay";
    default:
        return nullptr;
    }
}

// The decoder is a function, never null: a reference, so the layout check need not
// compare its address (which sanitizer builds cannot do in a constant expression).
constexpr ControlRow multiSwitch(int param, int positions, int x, int y, int (&choice)(float),
                                 ValueToText positionNames = nullptr)
{
    ControlRow r;
    r.text = positionNames;
    r.choice = &choice;
    r.kind = ControlKind::MultiSwitch;
    r.index = param;
    r.x = x;
    r.y = y;
    r.width = kSwitchSize;
    r.height = kSwitchSize * positions;
    r.positions = positions;
    r.bitmap = multiSwitchBitmap(positions);
    return r;
}

constexpr ControlRow levelMeter(int meter, int x, int y, int width = 5, int height = 192)
{
    ControlRow r;
    r.kind = ControlKind::LevelMeter;
    r.index = meter;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.bitmap = "MeterOn";
    r.offBitmap = "MeterOff";
    return r;
}

// A gain-reduction meter: onBitmap is the dark image and offBitmap the lit one
// ("MeterOff" and "MeterGR", or "MeterGROff" and "MeterGROn" 6 pixels wide).
constexpr ControlRow reductionMeter(int meter, int x, int y, const char* onBitmap, const char* offBitmap,
                                    int width = 5, int height = 192)
{
    ControlRow r = levelMeter(meter, x, y, width, height);
    r.kind = ControlKind::ReductionMeter;
    r.bitmap = onBitmap;
    r.offBitmap = offBitmap;
    return r;
}

constexpr ControlRow overloadLamp(int meter, int x, int y, int width = 5, int height = 2)
{
    ControlRow r;
    r.kind = ControlKind::OverloadLamp;
    r.index = meter;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
}

constexpr ControlRow presetMenu(int x, int y)
{
    ControlRow r;
    r.kind = ControlKind::PresetMenu;
    r.x = x;
    r.y = y;
    r.width = 40;
    r.height = 16;
    r.bitmap = "Logo";
    return r;
}

// For a static_assert beside each layout: a size; parameters within the table, each
// with at most one control and a bitmap (and a knob's user-data parameter within
// the table too); n-way switches of 3..6 positions (multiSwitch gives each its
// decoder); meters with both bitmaps and a meter index 0..5 (the meter bank's size);
// no row outside the frame.
// (Converters and decoders are not checked: comparing function addresses is not a
// constant expression in every build.)
constexpr bool isValidLayout(const EditorLayout& layout, int paramCount)
{
    if (layout.width <= 0 || layout.height <= 0 || paramCount <= 0)
        return false;
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const ControlRow& r = layout.rows[i];
        if (r.x < 0 || r.y < 0 || r.x + r.width > layout.width || r.y + r.height > layout.height)
            return false;
        switch (r.kind) {
        case ControlKind::Knob:
            if (r.dataIndex != -1 && (r.dataIndex < 0 || r.dataIndex >= paramCount))
                return false;
            [[fallthrough]];
        case ControlKind::Switch:
        case ControlKind::MultiSwitch:
            if (r.index < 0 || r.index >= paramCount || !r.bitmap)
                return false;
            if (r.kind == ControlKind::MultiSwitch && (r.positions < 3 || r.positions > 6))
                return false;
            for (std::size_t j = 0; j < i; ++j) {
                const ControlRow& o = layout.rows[j];
                const bool parameterRow = o.kind == ControlKind::Knob || o.kind == ControlKind::Switch ||
                                          o.kind == ControlKind::MultiSwitch;
                if (parameterRow && o.index == r.index)
                    return false;
            }
            break;
        case ControlKind::LevelMeter:
        case ControlKind::ReductionMeter:
            if (!r.bitmap || !r.offBitmap)
                return false;
            [[fallthrough]];
        case ControlKind::OverloadLamp:
            if (r.index < 0 || r.index > 5)
                return false;
            break;
        case ControlKind::PresetMenu:
            break;
        }
    }
    return true;
}

} // namespace fx
