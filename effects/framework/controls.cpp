// The framework's controls.
#include "effects/framework/controls.h"

#include "effects/framework/editor_base.h"
#include "effects/framework/effect_info.h"

#include "math/fpmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fx {

using namespace vstgui;

// ---- ParamKnob ----

ParamKnob::ParamKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* strip,
                     float value, float defaultValue)
    : CAnimKnob(size, listener, tag, kFrames, size.width(), strip, CPoint(0, 0))
{
    setValue(value);
    setDefaultValue(defaultValue);
    setZoomFactor(20.0f);
    // A wheel step of 0.025 crosses the whole 0..1 range in 40 notches.
    setWheelInc(0.025f);
}

ControlEditor* ParamKnob::editor() const
{
    // The cast yields null when the listener is not a ControlEditor, so every caller checks
    // editor() before using it.
    return dynamic_cast<ControlEditor*>(listener_);
}

CMouseEventResult ParamKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only an exact left double-click resets, not one with a modifier. The reset sits between
    // beginEdit and endEdit so the host sees one gesture, and the listener hears of it only if the
    // value changed.
    if (buttons.state == (kLButton | kDoubleClick)) {
        beginEdit();
        const float before = value_;
        value_ = default_;
        if (before != value_)
            notifyListener();
        endEdit();
    }
    const std::int32_t b = buttons.state;
    // These are exact matches again: any other button or modifier combination is passed on without
    // highlighting.
    highlighting_ = b == kLButton || b == kRButton || b == (kLButton | kShift) || b == (kLButton | kAlt);
    if (highlighting_ && editor())
        editor()->setActiveControl(this, true);
    // The kit's knob still receives every press, including the double-click that just reset the
    // value.
    const CMouseEventResult result = CAnimKnob::onMouseDown(where, buttons);
    // A press that only highlights still wants its release, which ends the highlight.
    return highlighting_ && result == kMouseEventNotHandled ? kMouseEventHandled : result;
}

CMouseEventResult ParamKnob::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    highlighting_ = false;
    if (editor())
        editor()->setActiveControl(this, false);
    const CMouseEventResult result = CAnimKnob::onMouseUp(where, buttons);
    // The release always counts as handled, whether or not the kit's knob used it.
    return result == kMouseEventNotHandled ? kMouseEventHandled : result;
}

CMouseEventResult ParamKnob::onMouseExited(CPoint&, const CButtonState&)
{
    if (editor())
        editor()->clearActiveControl();
    return kMouseEventHandled;
}

bool ParamKnob::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    if (editor())
        editor()->setActiveControl(this, true);
    return CAnimKnob::onWheel(where, distance, buttons);
}

std::int32_t ParamKnob::onKeyDown(VstKeyCode& keyCode)
{
    // Only keys whose code lies from VKEY_LEFT to VKEY_DOWN mark the knob active; every key still
    // goes to the kit.
    if (keyCode.virt >= VKEY_LEFT && keyCode.virt <= VKEY_DOWN && editor())
        editor()->setActiveControl(this, true);
    return CAnimKnob::onKeyDown(keyCode);
}

// ---- ParamDisplay ----

ParamDisplay::ParamDisplay(const CRect& size, const DisplayStyle* style, float value, float defaultValue)
    : CParamDisplay(size, nullptr, kHorizontal)
{
    setDefaultValue(defaultValue);
    // A null style takes DisplayStyle's defaults: 12-point Arial, white on dark grey, with a black
    // frame.
    DisplayStyle s = style ? *style : DisplayStyle{};
    fontColour_ = s.fontColour;
    backColour_ = s.backColour;
    frameColour_ = s.frameColour;
    if (!s.fontName.empty()) {
        auto* font = new CFontDesc(s.fontName.c_str(), static_cast<float>(s.fontSize), s.fontStyle);
        setFont(font);
        // forget drops the reference taken by new, leaving the one setFont keeps.
        font->forget();
    }
    // The default is set first because setValue's lawInput falls back to it for a non-finite
    // value.
    setValue(value);
    setDisplayHighlight(false);
}

void ParamDisplay::setValue(float value)
{
    CParamDisplay::setValue(lawInput(value, getDefaultValue()));
}

void ParamDisplay::setDisplayHighlight(bool on)
{
    setFontColor(on ? fontColour_ : kHiddenColour);
    setBackColor(on ? backColour_ : kHiddenColour);
    setFrameColor(on ? frameColour_ : kHiddenColour);
}

bool ParamDisplay::isHighlighted() const
{
    // The frame colour is not consulted: a display counts as highlighted when its background or
    // font colour is not the hidden one.
    return !(getBackColor() == kHiddenColour) || !(getFontColor() == kHiddenColour);
}

// ---- ChoiceSwitch ----

ChoiceSwitch::ChoiceSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, int positions,
                           int heightOfOneImage, CBitmap* strip, ChoiceOf choice, float defaultValue)
    : CVerticalSwitch(size, listener, tag, positions, heightOfOneImage, positions, strip), choice_(choice),
      positions_(positions)
{
    setDefaultValue(defaultValue);
}

int ChoiceSwitch::position() const
{
    if (!choice_)
        return CVerticalSwitch::position();
    const int p = choice_(lawInput(value_, getDefaultValue()));
    // The clamp keeps a decoder's result inside the strip: with 3 positions a result of 5 draws
    // position 2, and a switch with no positions draws 0.
    return std::clamp(p, 0, positions_ > 0 ? positions_ - 1 : 0);
}

// ---- LevelMeter ----

LevelMeter::LevelMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, float decay)
    : CVuMeter(size, onBitmap, offBitmap, 48, kVertical)
{
    setDecreaseStepValue(decay);
}

void LevelMeter::setValue(float peak)
{
    // 10^(-48/20): below it the meter shows its floor.
    const float threshold = fpm::exp(-5.526204f);
    // 8.685889 is 20/ln 10, turning a natural log into dB: peak 0.5 gives -6.02 dB and a meter
    // value of 0.875. A NaN peak fails the comparison and shows the floor.
    const float db = peak > threshold ? fpm::log(peak) * 8.685889f : kFloorDb;
    CVuMeter::setValue((48.0f + db) / 48.0f);
}

// ---- GRMeter ----

GRMeter::GRMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, float decay)
    : LevelMeter(size, onBitmap, offBitmap, decay)
{
    // The value and the displayed value both start at 1.0, so the first draw shows no reduction.
    CVuMeter::setValue(1.0f);
    setDisplayedValue(1.0f);
}

void GRMeter::draw(CDrawContext* context)
{
    // Reduction shows at once; recovery rises by the step per redraw.
    const float v = meterInput();
    // With step 0.1 and shown 0.5, a target of 0.9 draws 0.6, while a target of 0.3 is not above
    // 0.6 and draws 0.3 at once.
    float shown = getDisplayedValue() + getDecreaseStepValue();
    if (!(shown < v))
        shown = v;
    setDisplayedValue(shown);
    drawSplit(context, segmentBoundary(shown));
}

bool GRMeter::isDirty() const
{
    if (CControl::isDirty())
        return true;
    const float v = meterInput();
    const float shown = getDisplayedValue();
    // A redraw is needed while more reduction is pending, or while recovery is pending and a
    // positive step can still move the bar.
    return shown != v && (shown > v || getDecreaseStepValue() > 0.0f);
}

// ---- OverloadDisplay ----

OverloadDisplay::OverloadDisplay(const CRect& size, CControlListener* listener, std::int32_t tag)
    : CControl(size, listener, tag)
{}

void OverloadDisplay::draw(CDrawContext* context)
{
    context->setFillColor(value_ != 0.0f ? onColour : offColour);
    context->fillRect(size_);
}

bool OverloadDisplay::isTypeOf(const char* name) const
{
    return name && (std::strcmp(name, "OverloadDisplay") == 0 || std::strcmp(name, "CControl") == 0 ||
                    std::strcmp(name, "CView") == 0);
}

CView* OverloadDisplay::newCopy() const
{
    auto* copy = new OverloadDisplay(size_, listener_, tag_);
    copy->setValue(value_);
    copy->onColour = onColour;
    copy->offColour = offColour;
    return copy;
}

// ---- ActionMenu ----

ActionMenu::ActionMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* logo)
    : COptionMenu(size, listener, tag, logo, nullptr, 0)
{
    addEntry("Save Preset...");
    addEntry("Load Preset...");
    addSeparator();
    addEntry("Initialize");
    addSeparator();
    addEntry("About");
}

void ActionMenu::draw(CDrawContext* context)
{
    drawText(context, nullptr, background_);
}

} // namespace fx
