// The framework's controls on the kit: the knob with highlight, wheel step and
// double-click to default; the value display that shows its text only while its
// knob is in use; the n-way switch that shows its effect's decoded choice; level
// and gain-reduction meters on a -48..0 dB scale; the overload lamp; the preset
// menu on the logo.
#pragma once

#include "effects/framework/stepped_choice.h"
#include "vstgui/ccontrols.h"

#include <string>

namespace fx {

class ControlEditor;

// Font and colours of every value display while it is highlighted.
struct DisplayStyle {
    std::string fontName = "Arial";
    int fontSize = 12;
    std::int32_t fontStyle = 0;
    vstgui::CColor fontColour{255, 255, 255, 255};
    vstgui::CColor backColour{64, 64, 64, 255};
    vstgui::CColor frameColour{0, 0, 0, 255};
};

inline constexpr vstgui::CColor kHiddenColour{0, 0, 0, 0};

// 101 images of a square film strip, zoom factor 20, wheel step 0.025. Reports to
// its listener, an editor (ControlEditor), which display is in use.
class ParamKnob : public vstgui::CAnimKnob
{
public:
    static constexpr int kFrames = 101;

    ParamKnob(const vstgui::CRect& size, vstgui::CControlListener* listener, std::int32_t tag,
              vstgui::CBitmap* strip, float value, float defaultValue);
    ~ParamKnob() override = default;

    // A left double-click (exactly) returns to the default value as one gesture;
    // left, right, Shift+left and Alt+left highlight the display. Then the kit's
    // knob takes the press (a left press drags).
    vstgui::CMouseEventResult onMouseDown(vstgui::CPoint& where,
                                          const vstgui::CButtonState& buttons) override;
    vstgui::CMouseEventResult onMouseUp(vstgui::CPoint& where, const vstgui::CButtonState& buttons) override;
    vstgui::CMouseEventResult onMouseExited(vstgui::CPoint& where,
                                            const vstgui::CButtonState& buttons) override;
    bool onWheel(const vstgui::CPoint& where, float distance, const vstgui::CButtonState& buttons) override;
    std::int32_t onKeyDown(VstKeyCode& keyCode) override;

private:
    ControlEditor* editor() const;
    bool highlighting_ = false;
};

// The value display under a knob: no bitmap, the kit's style 1, the style's font;
// hidden (every colour transparent) until the editor's idle highlights it. It holds
// the law's input of every value it is given (lawInput: limited to 0..1, the
// parameter's default when not finite), so its text says what the effect uses.
class ParamDisplay : public vstgui::CParamDisplay
{
public:
    ParamDisplay(const vstgui::CRect& size, const DisplayStyle* style, float value, float defaultValue);
    ~ParamDisplay() override = default;

    void setValue(float value) override;
    void setDisplayHighlight(bool on);
    bool isHighlighted() const;

private:
    vstgui::CColor fontColour_;
    vstgui::CColor backColour_;
    vstgui::CColor frameColour_;
};

// An n-way switch that draws the position its effect decodes from the value, through
// the effect's own decoder (applied to the law's input, as the processing does), so
// a value between two positions shows what runs, not the nearest position. A click
// still writes the position's own value, position/(n-1), which decodes to it.
class ChoiceSwitch : public vstgui::CVerticalSwitch
{
public:
    ChoiceSwitch(const vstgui::CRect& size, vstgui::CControlListener* listener, std::int32_t tag,
                 int positions, int heightOfOneImage, vstgui::CBitmap* strip, ChoiceOf choice,
                 float defaultValue);
    ~ChoiceSwitch() override = default;

    int position() const override;

private:
    ChoiceOf choice_;
    int positions_;
};

// 48 LEDs, vertical; the value is a linear peak (1.0 = full scale) shown in dB.
class LevelMeter : public vstgui::CVuMeter
{
public:
    static constexpr float kFloorDb = -48.0f;
    LevelMeter(const vstgui::CRect& size, vstgui::CBitmap* onBitmap, vstgui::CBitmap* offBitmap, float decay);
    ~LevelMeter() override = default;

    // (48 + dB) / 48 of the peak: 0 at -48 dB and below (and for NaN), 1 at full
    // scale, above 1 for peaks over it.
    void setValue(float peak) override;
};

// A gain meter whose bar hangs from the top: the kit's "on" bitmap is the dark
// one and "off" the lit one. It shows more reduction at once and recovers by the
// decay step per redraw. Starts at 1.0, no reduction.
class GRMeter : public LevelMeter
{
public:
    GRMeter(const vstgui::CRect& size, vstgui::CBitmap* onBitmap, vstgui::CBitmap* offBitmap, float decay);
    ~GRMeter() override = default;

    void draw(vstgui::CDrawContext* context) override;
    bool isDirty() const override;
};

// A lamp filled red while its value is not 0, else black.
class OverloadDisplay : public vstgui::CControl
{
public:
    OverloadDisplay(const vstgui::CRect& size, vstgui::CControlListener* listener, std::int32_t tag);
    ~OverloadDisplay() override = default;

    void draw(vstgui::CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;
    vstgui::CView* newCopy() const override;

    vstgui::CColor onColour{255, 0, 0, 255};
    vstgui::CColor offColour{0, 0, 0, 255};
};

// The preset menu: "Save Preset...", "Load Preset...", "Initialize", "About" with
// separators, so the chosen index is the menu action code (0, 1, 3, 5). Draws only
// the logo, never the chosen item's name.
class ActionMenu : public vstgui::COptionMenu
{
public:
    ActionMenu(const vstgui::CRect& size, vstgui::CControlListener* listener, std::int32_t tag,
               vstgui::CBitmap* logo);

    void draw(vstgui::CDrawContext* context) override;
};

} // namespace fx
