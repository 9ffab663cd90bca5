// The kit's stock controls: value handling of the base, bitmaps, switches, the pop-up
// switch, the film-strip knob and fixed text.
#include "iplug/icontrol.h"

#include <algorithm>
#include <cmath>

namespace iplug {

// ---- IControl ----

IControl::IControl(IPlugBase* plug, const gfx::Rect& rect, int paramIdx)
    : plug_(plug), rect_(rect), paramIdx_(paramIdx)
{}

// Redraws only when the value differs, so a host that repeats the same value causes no repaint;
// the value is neither clamped nor sent back to the plug-in.
void IControl::SetValueFromPlug(double value)
{
    if (value != value_) {
        value_ = value;
        Redraw();
    }
}

void IControl::SetDirty(bool pushParamToPlug)
{
    // Written as a negated comparison so a NaN is caught too, since NaN > 0.0 is false: NaN and
    // -0.2 become 0.0, 1.3 becomes 1.0.
    value_ = !(value_ > 0.0) ? 0.0 : (value_ > 1.0 ? 1.0 : value_);
    Redraw();
    // A control without a parameter (negative index) or without a plug-in only redraws.
    if (pushParamToPlug && paramIdx_ >= 0 && plug_ != nullptr)
        plug_->SetParameterFromEditor(paramIdx_, value_);
}

// ---- IBitmapControl ----

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap& bitmap)
    : IControl(plug, gfx::Rect::fromSize(x, y, bitmap.W, bitmap.FrameHeight()), paramIdx), bitmap_(bitmap)
{}

int IBitmapControl::FrameIndex() const
{
    // A single frame, or a frame count of zero or less, always selects frame 0.
    if (bitmap_.N <= 1)
        return 0;
    // Rounds to the nearest frame: with 5 frames a value of 0.6 gives 0.5 + 2.4 = 2.9, so frame 2.
    // The clamp covers values outside 0..1, which SetValueFromPlug does not clamp.
    const int frame = static_cast<int>(0.5 + value_ * (bitmap_.N - 1));
    return std::clamp(frame, 0, bitmap_.N - 1);
}

void IBitmapControl::Draw(IGraphics& graphics)
{
    graphics.DrawBitmap(bitmap_, rect_, FrameIndex());
}

// ---- ISwitchControl ----

void ISwitchControl::OnMouseDown(int, int, const IMouseMod& mod)
{
    // Only a plain left click switches; left and right together are ignored.
    if (!mod.L || mod.R)
        return;
    // Steps one frame's share of the range: with 3 frames the step is 0.5, giving 0, 0.5, 1.0,
    // then 1.5, which wraps to 0. The 1.001 bound keeps a sum that rounds slightly above 1 on the
    // last state. With one frame the step is 1.0, which toggles between 0 and 1.
    value_ += bitmap_.N > 1 ? 1.0 / (bitmap_.N - 1) : 1.0;
    if (value_ > 1.001)
        value_ = 0.0;
    // Begin and End bracket SetDirty so the host sees the click as one gesture.
    if (paramIdx_ >= 0 && plug_ != nullptr)
        plug_->BeginInformHostOfParamChange(paramIdx_);
    SetDirty(true);
    if (paramIdx_ >= 0 && plug_ != nullptr)
        plug_->EndInformHostOfParamChange(paramIdx_);
}

// ---- ISwitchPopUpControl ----

void ISwitchPopUpControl::OnMouseDown(int, int, const IMouseMod&)
{
    // graphics_ is set only once the control is attached; before that nothing can pop up.
    if (plug_ == nullptr || graphics_ == nullptr)
        return;
    gfx::Menu menu;
    std::vector<int> numbers;
    {
        // The parameter's texts are copied under the plug-in's lock, so the lock is not held while
        // the menu blocks.
        os::ScopedLock hold(plug_->Lock());
        const Parameter* p = plug_->GetParam(paramIdx_);
        if (p == nullptr || !p->HasDisplayTexts())
            return;
        // The value is truncated to an int, and the item whose number equals it is shown checked.
        const int current = static_cast<int>(p->value);
        for (const auto& [number, text] : p->displayTexts) {
            menu.addItem(text, true, number == current);
            numbers.push_back(number);
        }
    }
    const gfx::MenuChoice choice = graphics_->CreatePopupMenu(menu, rect_);
    // path[0] is the position of the item in the order added, which indexes numbers; a dismissed
    // menu or an out-of-range index changes nothing.
    if (!choice.chosen() || choice.path[0] < 0 || choice.path[0] >= static_cast<int>(numbers.size()))
        return;
    {
        os::ScopedLock hold(plug_->Lock());
        // The lock was released while the menu was open, so the parameter is fetched again.
        const Parameter* p = plug_->GetParam(paramIdx_);
        if (p == nullptr)
            return;
        value_ = p->ToNormalized(numbers[static_cast<std::size_t>(choice.path[0])]);
    }
    plug_->BeginInformHostOfParamChange(paramIdx_);
    SetDirty(true);
    plug_->EndInformHostOfParamChange(paramIdx_);
}

// ---- IKnobMultiControl ----

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap& bitmap,
                                     double gearing)
    : IBitmapControl(plug, x, y, paramIdx, bitmap), gearing_(gearing > 0.0 ? gearing : 1.0)
{}

void IKnobMultiControl::OnMouseDown(int, int, const IMouseMod& mod)
{
    // A drag gesture starts only on a plain left press, and only with a parameter and a plug-in.
    if (!mod.L || mod.R || paramIdx_ < 0 || plug_ == nullptr)
        return;
    // A gesture left open by a missed release is ended first, so every Begin sent to the host is
    // matched by one End.
    EndGesture();
    plug_->BeginInformHostOfParamChange(paramIdx_);
    inGesture_ = true;
}

void IKnobMultiControl::OnMouseUp(int, int, const IMouseMod&)
{
    EndGesture();
}

void IKnobMultiControl::EndGesture()
{
    // Mouse up and capture loss both land here; the flag makes End go out at most once per Begin.
    if (!inGesture_)
        return;
    inGesture_ = false;
    plug_->EndInformHostOfParamChange(paramIdx_);
}

void IKnobMultiControl::OnMouseDrag(int, int, int, int dY, const IMouseMod& mod)
{
    // Drags outside a gesture are ignored, and a zero height would divide by zero.
    if (!inGesture_ || rect_.height() <= 0)
        return;
    // Shift or Control multiplies the gearing by ten: a height of 40 with gearing 4 and an upward
    // drag of 16 pixels (dY = -16) adds 0.1 normally, or 0.01 with a modifier.
    const double gearing = (mod.S || mod.C) ? gearing_ * 10.0 : gearing_;
    // Upwards is more: one control height times the gearing spans the range.
    value_ -= static_cast<double>(dY) / rect_.height() / gearing;
    SetDirty(true);
}

void IKnobMultiControl::OnMouseWheel(int, int, const IMouseMod& mod, double d)
{
    if (paramIdx_ < 0 || plug_ == nullptr)
        return;
    // A wheel turn during a drag rides on the drag's gesture; otherwise it wraps itself in its own
    // Begin and End.
    const bool own = !inGesture_;
    if (own)
        plug_->BeginInformHostOfParamChange(paramIdx_);
    // Each notch moves 0.01, or 0.001 with Shift or Control; d may be fractional or negative.
    value_ += ((mod.S || mod.C) ? 0.001 : 0.01) * d;
    SetDirty(true);
    if (own)
        plug_->EndInformHostOfParamChange(paramIdx_);
}

// ---- ITextControl ----

ITextControl::ITextControl(IPlugBase* plug, const gfx::Rect& rect, const IText& text, std::string str)
    : IControl(plug, rect), text_(text), str_(std::move(str))
{}

void ITextControl::Draw(IGraphics& graphics)
{
    graphics.DrawIText(text_, str_, rect_);
}

void ITextControl::SetTextFromPlug(std::string str)
{
    // An unchanged text causes no redraw.
    if (str != str_) {
        str_ = std::move(str);
        Redraw();
    }
}

} // namespace iplug
