// Views and controls: a rectangle in the frame that draws itself, takes mouse,
// wheel and key input, and is redrawn at the next idle when it is dirty. A control
// adds a value in min..max, a tag and a listener told of every user change.
#pragma once

#include "vstgui/cgraphics.h"

#include "vst2_abi.h"

#include <cstdint>

namespace vstgui {

class CFrame;
class CControl;

// Style bits shared by the controls.
enum CControlStyle : std::int32_t {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kNoFrame = 1 << 14,
};
class CView : public CReferenceCounter
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Paints the view; the context is clipped to the view and to what needs
    // painting. The frame marks the view clean afterwards.
    virtual void draw(CDrawContext* context);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // distance in wheel notches, positive away from the user. True when used.
    virtual bool onWheel(const CPoint& where, float distance, const CButtonState& buttons);
    // 1 when the key was used, -1 when not.
    virtual std::int32_t onKeyDown(VstKeyCode& keyCode);
    virtual std::int32_t onKeyUp(VstKeyCode& keyCode);

    virtual void setDirty(bool dirty = true) { dirty_ = dirty; }
    virtual bool isDirty() const { return dirty_; }
    // Redraw at the next idle.
    void invalid() { setDirty(true); }

    virtual bool isTypeOf(const char* name) const;
    // A new view like this one (owned by the caller); null when the class has none.
    virtual CView* newCopy() const { return nullptr; }

    virtual void setViewSize(const CRect& size);
    const CRect& getViewSize() const { return size_; }
    int getWidth() const { return size_.width(); }
    int getHeight() const { return size_.height(); }
    virtual bool hitTest(const CPoint& where) const { return size_.pointInside(where); }

    // The bitmap drawn by the view (remembered while set).
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_; }

    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool getMouseEnabled() const { return mouseEnabled_; }

    CFrame* getFrame() const { return frame_; }
    // Called by the frame when the view is added to it and removed from it.
    virtual void attached(CFrame* frame) { frame_ = frame; }
    virtual void removed() { frame_ = nullptr; }

protected:
    CRect size_;
    CFrame* frame_ = nullptr;
    CBitmap* background_ = nullptr;
    bool dirty_ = true;
    bool visible_ = true;
    bool mouseEnabled_ = true;
};

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    // The user changed the control's value.
    virtual void valueChanged(CControl* control) = 0;
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, std::int32_t tag = 0,
             CBitmap* background = nullptr);

    virtual void setValue(float value) { value_ = value; }
    virtual float getValue() const { return value_; }
    void setMin(float v) { min_ = v; }
    void setMax(float v) { max_ = v; }
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    void setDefaultValue(float v) { default_ = v; }
    float getDefaultValue() const { return default_; }
    void setTag(std::int32_t tag) { tag_ = tag; }
    std::int32_t getTag() const { return tag_; }
    void setListener(CControlListener* listener) { listener_ = listener; }
    CControlListener* getListener() const { return listener_; }
    void setWheelInc(float inc) { wheelInc_ = inc; }
    float getWheelInc() const { return wheelInc_; }

    // Keeps the value within min..max (a NaN becomes min).
    void bounceValue();
    // The start and end of a user gesture, passed to the host (begin and end edit
    // of the tag) so it records one automation pass per gesture.
    virtual void beginEdit();
    virtual void endEdit();

    // Dirty also while the value differs from the one last drawn.
    void setDirty(bool dirty = true) override;
    bool isDirty() const override;
    bool isTypeOf(const char* name) const override;

    // The value as a position in 0..1 of min..max, NaN and values outside the
    // range clamped: what bitmap indices are computed from.
    float normalizedValue() const;

protected:
    // Tells the listener, when there is one.
    void notifyListener();

    float value_ = 0.0f;
    float oldValue_ = 0.0f;
    float default_ = 0.5f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float wheelInc_ = 0.1f;
    std::int32_t tag_ = 0;
    CControlListener* listener_ = nullptr;
};

} // namespace vstgui
