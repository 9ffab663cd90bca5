// Laying out the editor: the skin bitmaps (a user's file, else the built-in image)
// and every control of the layout table in drawing order.
#include "synth/editor/editor_controls.h"
#include "synth/editor/editor_layout.h"
#include "synth/halvorik.h"

namespace synth {

namespace {

const iplug::IText kVersionStyle{"Arial",
                                 14,
                                 {64, 0, 0, 0},
                                 {255, 255, 255, 255},
                                 {255, 0, 0, 0},
                                 gfx::kFontNormal,
                                 iplug::IText::Align::Far};
const iplug::IText kProgramStyle{
    "OCR A Extended",         15, {255, 64, 96, 192}, {255, 255, 255, 255}, {255, 0, 0, 0}, gfx::kFontNormal,
    iplug::IText::Align::Near};

} // namespace

void Halvorik::LoadSkinBitmap(iplug::IBitmap& out, int32_t index, int32_t id, const char* name,
                              int32_t frames)
{
    // `name` is where the built-in image comes from in the sources; the library holds
    // it as resource `id`.
    (void)name;
    iplug::IBitmap bitmap;
    // The transparent bitmap has no skin key: it is always the built-in one.
    if (index >= 0 && index < kSkinBitmapCount && index != kBitmapTransparent)
        bitmap = editor->LoadPngFile(skinPaths[static_cast<std::size_t>(index)], frames);
    if (bitmap.Empty())
        bitmap = editor->LoadPngResource(id, frames);
    out = std::move(bitmap);
}

void Halvorik::BuildEditor()
{
    if (editor == nullptr)
        return;
    // The images first and without the lock: skin files come from disk.
    for (int32_t i = 0; i < kSkinBitmapCount; ++i) {
        const SkinBitmap& b = kSkinBitmapTable[i];
        LoadSkinBitmap(bitmaps[static_cast<std::size_t>(i)], i, b.resourceId, b.fileName, b.frames);
    }
    {
        // The program display is marked for redraw by whichever thread changes the
        // program, under the lock; it is replaced under the lock as well.
        os::ScopedLock hold(Lock());
        presetMenuControl = nullptr;
        editor->Resize(kEditorWidth, kEditorHeight);
        for (const EditorControl& row : kEditorControls) {
            const int x = row.rect.left;
            const int y = row.rect.top;
            const iplug::IBitmap& bitmap =
                row.bitmap >= 0 ? bitmaps[static_cast<std::size_t>(row.bitmap)] : bitmaps[kBitmapTransparent];
            iplug::IControl* control = nullptr;
            switch (row.kind) {
            case EditorControlKind::Background:
                control = new iplug::IBitmapControl(this, x, y, bitmap);
                break;
            case EditorControlKind::PresetMenu:
                control = new ITWPresetMenu(this, kProgramNumberBox, kProgramNameBox, kProgramStyle);
                presetMenuControl = control;
                break;
            case EditorControlKind::Kick:
                control = new ITWUtilityKick(this, row.rect, row.param);
                break;
            case EditorControlKind::OptionMenu:
                control = new ITWOptionMenu(this, row.rect);
                break;
            case EditorControlKind::VersionText:
                control = new iplug::ITextControl(this, row.rect, kVersionStyle, kVersionText);
                break;
            case EditorControlKind::SettingsMenu:
                control = new ITWSettingsControl(this, row.rect);
                break;
            case EditorControlKind::SwitchPopUp:
                control = new iplug::ISwitchPopUpControl(this, x, y, row.param, bitmap);
                break;
            case EditorControlKind::Knob:
                control = new iplug::IKnobMultiControl(this, x, y, row.param, bitmap, row.gearing);
                break;
            case EditorControlKind::Switch:
                control = new iplug::ISwitchControl(this, x, y, row.param, bitmap);
                break;
            }
            editor->AttachControl(control);
        }
    }
    RedrawParameterControls();
}

} // namespace synth
