// The kit's controls: the base every editor control derives from, and the stock
// bitmap, switch, pop-up switch, film-strip knob and text controls.
#pragma once

#include "iplug/igraphics.h"

#include <atomic>
#include <string>

namespace iplug {

class IControl
{
public:
    // paramIdx: the parameter the control shows and sets, or a negative tag of the
    // plug-in's own (no parameter).
    IControl(IPlugBase* plug, const gfx::Rect& rect, int paramIdx = -1);
    virtual ~IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    virtual void OnMouseDown(int x, int y, const IMouseMod& mod) {}
    virtual void OnMouseUp(int x, int y, const IMouseMod& mod) {}
    virtual void OnMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) {}
    virtual void OnMouseWheel(int x, int y, const IMouseMod& mod, double d) {}
    // The button went up where the editor could not see it (a missed release, the
    // window closed): a gesture in progress ends.
    virtual void OnCaptureLost() {}
    virtual void Draw(IGraphics& graphics) = 0;
    virtual void TextFromTextEntry(const std::string& text) {}

    // A value from the plug-in (normalised); shown at the next frame, not sent back.
    virtual void SetValueFromPlug(double value);
    virtual bool IsHit(int x, int y) const { return rect_.contains(x, y); }

    int ParamIdx() const { return paramIdx_; }
    double GetValue() const { return value_; }
    const gfx::Rect& GetRect() const { return rect_; }
    IGraphics* GetGUI() const { return graphics_; }
    IPlugBase* GetPlug() const { return plug_; }

    // Marks the control for redraw at the next frame; any thread.
    void Redraw() { dirty_.store(true); }
    bool TakeDirty() { return dirty_.exchange(false); }
    // The value, kept within 0..1, redrawn; with pushParamToPlug the parameter takes it
    // as a change made by the user (host told, engine updated).
    void SetDirty(bool pushParamToPlug = true);

    // Set by IGraphics::AttachControl.
    void SetGUI(IGraphics* graphics) { graphics_ = graphics; }

protected:
    IPlugBase* plug_;
    IGraphics* graphics_ = nullptr;
    gfx::Rect rect_;
    int paramIdx_;
    double value_ = 0.0;

private:
    std::atomic<bool> dirty_{true};
};

// A bitmap at a position; with a parameter, the frame follows its value.
class IBitmapControl : public IControl
{
public:
    IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap& bitmap);
    IBitmapControl(IPlugBase* plug, int x, int y, const IBitmap& bitmap)
        : IBitmapControl(plug, x, y, -1, bitmap)
    {}
    void Draw(IGraphics& graphics) override;
    const IBitmap& GetBitmap() const { return bitmap_; }

protected:
    // The frame the value selects: the nearest of the bitmap's frames.
    int FrameIndex() const;
    IBitmap bitmap_;
};

// A switch of the bitmap's frames: each click takes the next state, the last wraps
// to the first.
class ISwitchControl : public IBitmapControl
{
public:
    using IBitmapControl::IBitmapControl;
    void OnMouseDown(int x, int y, const IMouseMod& mod) override;
};

// A switch whose click pops up the parameter's display texts to choose from.
class ISwitchPopUpControl : public IBitmapControl
{
public:
    using IBitmapControl::IBitmapControl;
    void OnMouseDown(int x, int y, const IMouseMod& mod) override;
};

// A film-strip knob turned by dragging: the control's height times the gearing of
// vertical travel spans the whole range (ten times finer with Shift or Control).
class IKnobMultiControl : public IBitmapControl
{
public:
    IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap& bitmap,
                      double gearing = 4.0);
    void OnMouseDown(int x, int y, const IMouseMod& mod) override;
    void OnMouseUp(int x, int y, const IMouseMod& mod) override;
    void OnMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) override;
    void OnMouseWheel(int x, int y, const IMouseMod& mod, double d) override;
    void OnCaptureLost() override { EndGesture(); }
    double Gearing() const { return gearing_; }

private:
    void EndGesture();
    double gearing_;
    bool inGesture_ = false;
};

// A fixed text in a box.
class ITextControl : public IControl
{
public:
    ITextControl(IPlugBase* plug, const gfx::Rect& rect, const IText& text, std::string str);
    void Draw(IGraphics& graphics) override;
    void SetTextFromPlug(std::string str);
    const std::string& GetText() const { return str_; }
    const IText& GetStyle() const { return text_; }

private:
    IText text_;
    std::string str_;
};

} // namespace iplug
