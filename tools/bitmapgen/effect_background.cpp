// An effect's background description from its tables, and the generators' entry.
#include "effect_background.h"

#include "gfx/png.h"

#include <cstdio>

namespace bitmapgen {

namespace {

// The text a converter gives for a value; a percentage without one.
std::string textAt(fx::ValueToText convert, float value)
{
    // Zeroed, so a converter that writes nothing gives "".
    char text[64] = {};
    if (convert)
        convert(value, text);
    else
        std::snprintf(text, sizeof text, "%.1f %%", static_cast<double>(value * 100.0f));
    // Forces a terminator even if the converter filled all 64 bytes.
    text[sizeof text - 1] = 0;
    return text;
}

} // namespace

BackgroundSpec effectBackgroundSpec(const fx::EffectInfo& info, fx::ParamTable params,
                                    const fx::EditorLayout& layout)
{
    BackgroundSpec spec;
    spec.width = layout.width;
    spec.height = layout.height;
    spec.productName = info.effectName;
    // One item per layout row, in the layout's order.
    for (const fx::ControlRow& row : layout.rows) {
        PanelItem item;
        item.x = row.x;
        item.y = row.y;
        item.width = row.width;
        item.height = row.height;
        const bool parameterRow = row.kind == fx::ControlKind::Knob || row.kind == fx::ControlKind::Switch ||
                                  row.kind == fx::ControlKind::MultiSwitch;
        // Only knob and switch rows with an index inside the table get a parameter; any other row
        // gets no name.
        const fx::ParamInfo* param =
            parameterRow && row.index >= 0 && static_cast<std::size_t>(row.index) < params.size()
                ? &params[static_cast<std::size_t>(row.index)]
                : nullptr;
        if (param && param->name)
            item.label = param->name;
        switch (row.kind) {
        case fx::ControlKind::Knob: {
            item.kind = PanelItemKind::Knob;
            // The display's own converter where it stands alone, else the host's.
            const fx::ValueToText convert = row.text ? row.text : param ? param->text : nullptr;
            item.low = shortRangeText(textAt(convert, 0.0f));
            item.high = shortRangeText(textAt(convert, 1.0f));
            // The row's bitmap name picks the ring colour; a row without one gets the plain "Knob"
            // colour.
            item.accent = knobAccent(row.bitmap ? row.bitmap : "Knob");
            break;
        }
        case fx::ControlKind::Switch:
            item.kind = PanelItemKind::Switch;
            break;
        case fx::ControlKind::MultiSwitch: {
            item.kind = PanelItemKind::MultiSwitch;
            // The row's own position names where it has them, else the host's texts.
            const fx::ValueToText convert = row.text ? row.text : param ? param->text : nullptr;
            for (int i = 0; i < row.positions; ++i) {
                // Positions are spread evenly over 0 to 1: three positions read the texts at 0,
                // 0.5 and 1.
                const float value = static_cast<float>(i) / static_cast<float>(row.positions - 1);
                // Without any converter, positions are simply numbered from 1.
                item.positions.push_back(convert ? textAt(convert, value) : std::to_string(i + 1));
            }
            break;
        }
        case fx::ControlKind::LevelMeter:
            item.kind = PanelItemKind::LevelMeter;
            break;
        case fx::ControlKind::ReductionMeter:
            item.kind = PanelItemKind::ReductionMeter;
            break;
        case fx::ControlKind::OverloadLamp:
            item.kind = PanelItemKind::Lamp;
            break;
        case fx::ControlKind::PresetMenu:
            item.kind = PanelItemKind::Menu;
            break;
        }
        spec.items.push_back(item);
    }
    return spec;
}

int backgroundMain(int argc, char** argv, const fx::EffectInfo& info, fx::ParamTable params,
                   const fx::EditorLayout& layout)
{
    // Exactly one argument, the output path; otherwise print usage and return 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <background.png>\n", argc > 0 ? argv[0] : "background");
        return 2;
    }
    const gfx::Surface image = drawBackground(effectBackgroundSpec(info, params, layout));
    std::string error;
    // A failed write returns 1; success prints the path and size and returns 0.
    if (!gfx::savePngFile(image, argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s: %d x %d\n", argv[1], image.width(), image.height());
    return 0;
}

} // namespace bitmapgen
