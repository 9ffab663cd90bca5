// Views and controls: the defaults every view has, values, dirty tracking and the
// gesture brackets of controls.
#include "vstgui/cview.h"

#include "vstgui/cframe.h"

#include <cmath>
#include <cstring>

namespace vstgui {

namespace {

// Equal values, NaN equal to NaN, so a NaN does not keep a view dirty forever.
bool sameValue(float a, float b)
{
    // a == b alone is false when both are NaN.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// ---- CView ----

CView::CView(const CRect& size) : size_(size) {}

// Releases the reference that setBackground took.
CView::~CView()
{
    if (background_)
        background_->forget();
}

void CView::draw(CDrawContext* context)
{
    // The bitmap fills the view's whole rectangle, starting from the image's top-left corner.
    if (background_)
        background_->draw(context, size_);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, float, const CButtonState&)
{
    return false;
}

std::int32_t CView::onKeyDown(VstKeyCode&)
{
    // -1 tells the caller that the key was not used.
    return -1;
}

std::int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

bool CView::isTypeOf(const char* name) const
{
    // A null name matches no type.
    return name && std::strcmp(name, "CView") == 0;
}

void CView::setViewSize(const CRect& size)
{
    size_ = size;
    // setDirty is virtual, so a control's override runs here too.
    setDirty(true);
}

void CView::setBackground(CBitmap* background)
{
    // Setting the same bitmap again returns before remember and forget, so its count stays the
    // same.
    if (background == background_)
        return;
    if (background)
        background->remember();
    if (background_)
        background_->forget();
    background_ = background;
    setDirty(true);
}

void CView::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    // The area must be painted again either way: the frame redraws what lies
    // under a view that disappears.
    dirty_ = true;
    // A view that is not yet attached has no frame, so only its own flag is set.
    if (frame_)
        frame_->invalidRect(size_);
}

// ---- CControl ----

CControl::CControl(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background)
    : CView(size), tag_(tag), listener_(listener)
{
    // This goes through setBackground, so the control holds its own reference and the caller keeps
    // its own.
    if (background)
        setBackground(background);
}

void CControl::bounceValue()
{
    // Any comparison with NaN is false, so NaN is tested first; with min 0 and max 1, 1.5 becomes
    // 1, -0.2 becomes 0 and NaN becomes 0.
    if (std::isnan(value_) || value_ < min_)
        value_ = min_;
    else if (value_ > max_)
        value_ = max_;
}

void CControl::beginEdit()
{
    // A control without a frame sends no gesture brackets.
    if (frame_)
        frame_->beginEdit(tag_);
}

void CControl::endEdit()
{
    if (frame_)
        frame_->endEdit(tag_);
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    // Marking the control clean records the drawn value, so isDirty then reacts only to later
    // changes.
    if (!dirty)
        oldValue_ = value_;
}

bool CControl::isDirty() const
{
    // Drawn at 0.2 and then set to 0.3, the control is dirty even though dirty_ is false.
    return CView::isDirty() || !sameValue(value_, oldValue_);
}

bool CControl::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CControl") == 0) || CView::isTypeOf(name);
}

float CControl::normalizedValue() const
{
    const float range = max_ - min_;
    // A zero, negative or NaN range gives 0 and avoids dividing by zero.
    if (!(range > 0.0f))
        return 0.0f;
    // With min 20, max 120 and value 45, this gives 25 / 100 = 0.25.
    const float v = (value_ - min_) / range;
    if (!(v > 0.0f))
        return 0.0f; // also NaN
    return v < 1.0f ? v : 1.0f;
}

void CControl::notifyListener()
{
    if (listener_)
        listener_->valueChanged(this);
}

} // namespace vstgui
