// The kit's controls: knob gestures, film-strip frames, buttons, n-way switches,
// value displays, option menus and LED meters.
#include "vstgui/ccontrols.h"

#include "vstgui/cframe.h"

#include "math/fpmath.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vstgui {

namespace {

// Shared by every CKnob in the module, and set from the host through AEffGUIEditor::setKnobMode.
// It is atomic because the host may change it while the editor thread reads it during a drag.
std::atomic<std::int32_t> knobMode{kCircularMode};

bool isType(const char* name, const char* type)
{
    return name && std::strcmp(name, type) == 0;
}

// NaN never compares equal to itself, so without the second test a NaN value would look changed on
// every call and re-notify the listener.
bool sameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Image index kept within 0..n-1 and within the images the strip really holds.
int keepWithinStrip(int index, int images, int imageHeight, const CBitmap* strip)
{
    // Clamps the index to 0..images-1 first, then to the images the bitmap can hold. For example,
    // 5 images of 20 pixels in a 60-pixel strip give 3 available images, so index 4 becomes 2. If
    // the strip is shorter than one image, the result is 0.
    if (images <= 1)
        return 0;
    if (index < 0)
        index = 0;
    if (index > images - 1)
        index = images - 1;
    if (strip && imageHeight > 0) {
        const int available = strip->getHeight() / imageHeight;
        if (index > available - 1)
            index = available > 0 ? available - 1 : 0;
    }
    return index;
}

// The image of n that a position 0..1 shows, rounded to the nearest.
int stripIndex(float position, int images, int imageHeight, const CBitmap* strip)
{
    if (images <= 1)
        return 0;
    // Adding 0.5 before truncation rounds to the nearest image. With 5 images, a position of 0.6
    // gives 0.6 * 4 + 0.5 = 2.9, which becomes image 2. Out-of-range results are clamped by
    // keepWithinStrip.
    const int index = static_cast<int>(position * static_cast<float>(images - 1) + 0.5f);
    return keepWithinStrip(index, images, imageHeight, strip);
}

constexpr float kPi = 3.14159265f;
// Circular knobs: the range starts at the lower left (135 degrees clockwise from
// three o'clock on screen) and turns 270 degrees clockwise to the lower right.
constexpr float kStartDegrees = 135.0f;
// The 90 degrees left over form the dead gap at the bottom, from 270 to 360 on the knob's own
// scale.
constexpr float kSweepDegrees = 270.0f;

} // namespace

// ---- CKnob ----

CKnob::CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background)
    : CControl(size, listener, tag, background)
{}

void CKnob::setKnobMode(std::int32_t mode)
{
    knobMode.store(mode);
}

std::int32_t CKnob::getKnobMode()
{
    return knobMode.load();
}

float CKnob::angleValue(const CPoint& where) const
{
    // Screen y grows downward, so atan2 angles grow clockwise. Subtracting 135 puts the start of
    // the range at 0. For example, a point to the lower left maps to 0, straight up maps to 135
    // (mid-range), the lower right maps to 270, and straight down maps to 315, which is in the
    // gap.
    const float dx = static_cast<float>(where.x) - (size_.left + size_.right) * 0.5f;
    const float dy = static_cast<float>(where.y) - (size_.top + size_.bottom) * 0.5f;
    float degrees = fpm::atan2(dy, dx) * 180.0f / kPi - kStartDegrees;
    // Wraps the angle into [0, 360). For example, 90 - 135 = -45 becomes 315.
    while (degrees < 0.0f)
        degrees += 360.0f;
    while (degrees >= 360.0f)
        degrees -= 360.0f;
    return degrees;
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (dragging_) // another button pressed during the drag: one gesture still
        return kMouseEventHandled;
    // Opens the host gesture before any value changes; onMouseUp closes it. The dragging_ guard
    // above keeps the brackets balanced.
    beginEdit();
    dragging_ = true;
    firstPoint_ = where;
    entryValue_ = value_;
    // Holds only the Shift bit. Linear mode compares against it to detect a change of speed in the
    // middle of a drag.
    dragModifiers_ = buttons & kShift;
    // Seeds relative mode, which turns the knob by the difference between successive angles rather
    // than by the absolute angle.
    lastAngle_ = angleValue(where);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragging_)
        return kMouseEventNotHandled;
    const float before = value_;
    const float range = max_ - min_;
    const std::int32_t mode = getKnobMode();
    if (mode == kLinearMode) {
        // Shift pressed or released mid-drag: continue from here at the new speed.
        if ((buttons & kShift) != dragModifiers_) {
            dragModifiers_ = buttons & kShift;
            firstPoint_ = where;
            entryValue_ = value_;
        }
        const float pixels = static_cast<float>(kLinearRange) * (dragModifiers_ ? zoomFactor_ : 1.0f);
        // Rightward and upward movement both raise the value. Moving 10 pixels right and 5 up
        // gives moved = 10 + 5 = 15, because y shrinks going up.
        const float moved = static_cast<float>((where.x - firstPoint_.x) + (firstPoint_.y - where.y));
        // The value is computed from the value and point at the start of the drag, not accumulated
        // from each move, so small steps do not build up rounding error.
        value_ = entryValue_ + moved * range / pixels;
    } else if (mode == kRelativCircularMode) {
        const float angle = angleValue(where);
        float turned = angle - lastAngle_;
        // Keeps the turn within (-180, 180] so that crossing the 0/360 seam works. Moving from 350
        // to 10 gives +20, not -340.
        if (turned > 180.0f)
            turned -= 360.0f;
        else if (turned < -180.0f)
            turned += 360.0f;
        lastAngle_ = angle;
        // A full sweep covers the whole range. Turning 27 degrees moves 27 / 270 = 10% of max_ -
        // min_.
        value_ += turned / kSweepDegrees * range;
    } else {
        const float angle = angleValue(where);
        float position;
        // Inside the sweep, the angle maps linearly to a position: 135 gives 0.5. In the gap,
        // angles below the midpoint of 315 snap to the top of the range (300 gives 1) and angles
        // above it snap to the bottom (330 gives 0).
        if (angle <= kSweepDegrees)
            position = angle / kSweepDegrees;
        else // the gap at the bottom: the nearer end
            position = angle < kSweepDegrees + (360.0f - kSweepDegrees) * 0.5f ? 1.0f : 0.0f;
        value_ = min_ + position * range;
    }
    bounceValue();
    // Listeners hear only real changes, measured after bounceValue, so a drag beyond a limit that
    // leaves the value unchanged sends nothing.
    if (!sameValue(before, value_))
        notifyListener();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const CButtonState& buttons)
{
    if (!dragging_)
        return kMouseEventNotHandled;
    // The left button still being down means another button was released, so the gesture stays
    // open.
    if (buttons.isLeftButton()) // another button went up; the drag goes on
        return kMouseEventHandled;
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

void CKnob::stepValue(float delta)
{
    // Each wheel notch or arrow key is a complete gesture of its own. If bounceValue leaves the
    // value unchanged, for example at a limit, no gesture reaches the host.
    const float before = value_;
    value_ += delta;
    bounceValue();
    if (sameValue(before, value_))
        return;
    beginEdit();
    notifyListener();
    endEdit();
}

bool CKnob::onWheel(const CPoint&, float distance, const CButtonState& buttons)
{
    float step = distance * wheelInc_;
    // Control slows wheel steps to a tenth; the arrow keys use Shift for the same purpose.
    if (buttons & kControl)
        step *= 0.1f;
    stepValue(step);
    return true;
}

std::int32_t CKnob::onKeyDown(VstKeyCode& keyCode)
{
    float direction;
    switch (keyCode.virt) {
    case VKEY_UP:
    case VKEY_RIGHT:
        direction = 1.0f;
        break;
    case VKEY_DOWN:
    case VKEY_LEFT:
        direction = -1.0f;
        break;
    default:
        // Keys other than the four arrows return -1, which AEffGUIEditor reports as not handled,
        // so the host can use them.
        return -1;
    }
    float step = direction * wheelInc_;
    if (keyCode.modifier & MODIFIER_SHIFT)
        step *= 0.1f;
    stepValue(step);
    return 1;
}

bool CKnob::isTypeOf(const char* name) const
{
    return isType(name, "CKnob") || CControl::isTypeOf(name);
}

// ---- CAnimKnob ----

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                     int heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background), subPixmaps_(subPixmaps), heightOfOneImage_(heightOfOneImage),
      offset_(offset)
{}

int CAnimKnob::imageIndex() const
{
    return stripIndex(normalizedValue(), subPixmaps_, heightOfOneImage_, background_);
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (!background_)
        return;
    // Images are stacked vertically in the strip. Image 2 of 20-pixel images with an offset y of 0
    // is read from y = 40.
    const CPoint source(offset_.x, offset_.y + imageIndex() * heightOfOneImage_);
    background_->draw(context, size_, source);
}

bool CAnimKnob::isTypeOf(const char* name) const
{
    return isType(name, "CAnimKnob") || CKnob::isTypeOf(name);
}

// ---- COnOffButton ----

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag,
                           CBitmap* background, std::int32_t style)
    : CControl(size, listener, tag, background), style_(style)
{}

void COnOffButton::draw(CDrawContext* context)
{
    // The bitmap holds the off image on top and the on image directly below it, one control height
    // down.
    if (background_)
        background_->draw(context, size_, CPoint(0, isOn() ? size_.height() : 0));
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // Jumps to the other end of the range, and the whole change is bracketed as one gesture right
    // here.
    value_ = isOn() ? min_ : max_;
    beginEdit();
    notifyListener();
    endEdit();
    // The click is already complete, so no move or up events are requested.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(const char* name) const
{
    return isType(name, "COnOffButton") || CControl::isTypeOf(name);
}

// ---- CVerticalSwitch ----

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag,
                                 std::int32_t subPixmaps, int heightOfOneImage, std::int32_t maxPositions,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), subPixmaps_(subPixmaps), heightOfOneImage_(heightOfOneImage),
      maxPositions_(maxPositions), offset_(offset)
{}

int CVerticalSwitch::position() const
{
    if (maxPositions_ <= 1)
        return 0;
    // Rounds to the nearest position. With 3 positions, a normalized value of 0.5 gives 0.5 * 2 +
    // 0.5 = 1.5, which becomes position 1. The result is then clamped to 0..maxPositions_-1.
    int p = static_cast<int>(normalizedValue() * static_cast<float>(maxPositions_ - 1) + 0.5f);
    return p < 0 ? 0 : p > maxPositions_ - 1 ? maxPositions_ - 1 : p;
}

void CVerticalSwitch::draw(CDrawContext* context)
{
    if (!background_)
        return;
    // The position is also clamped to the images the bitmap really holds, since subPixmaps_ and
    // maxPositions_ are separate counts.
    const int image = keepWithinStrip(position(), subPixmaps_, heightOfOneImage_, background_);
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + image * heightOfOneImage_));
}

void CVerticalSwitch::choose(const CPoint& where)
{
    // Guards the two divisions below against a zero height or zero positions.
    if (maxPositions_ < 1 || size_.height() <= 0)
        return;
    // Splits the height into equal rows. With a 60-pixel height, 3 positions, and a click 25
    // pixels below the top, 25 * 3 / 60 = 1 selects the middle row. With a range of 0..1, that row
    // maps to 0.5.
    int cell = (where.y - size_.top) * maxPositions_ / size_.height();
    cell = cell < 0 ? 0 : cell > maxPositions_ - 1 ? maxPositions_ - 1 : cell;
    const float before = value_;
    value_ = maxPositions_ > 1
                 ? min_ + static_cast<float>(cell) * (max_ - min_) / static_cast<float>(maxPositions_ - 1)
                 : min_;
    if (!sameValue(before, value_))
        notifyListener();
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // A second button pressed during a drag must not open a second gesture.
    if (dragging_)
        return kMouseEventHandled;
    beginEdit();
    dragging_ = true;
    choose(where);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragging_)
        return kMouseEventNotHandled;
    if (buttons.isLeftButton())
        choose(where);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint&, const CButtonState& buttons)
{
    // Not dragging means the event is not handled. A left button still down means another button
    // was released, so the drag continues.
    if (!dragging_ || buttons.isLeftButton())
        return dragging_ ? kMouseEventHandled : kMouseEventNotHandled;
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

bool CVerticalSwitch::isTypeOf(const char* name) const
{
    return isType(name, "CVerticalSwitch") || CControl::isTypeOf(name);
}

// ---- CParamDisplay ----

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, std::int32_t style)
    : CControl(size, nullptr, 0, background), style_(style)
{}

// Releases the reference taken in setFont.
CParamDisplay::~CParamDisplay()
{
    if (font_)
        font_->forget();
}

void CParamDisplay::setStringConvert(CStringConvert convert)
{
    convert_ = convert;
    // Only one converter is ever active; setting either kind clears the other, so convertValue
    // cannot call a stale one.
    convertWithUserData_ = nullptr;
    userData_ = nullptr;
    setDirty(true);
}

void CParamDisplay::setStringConvert(CStringConvertWithUserData convert, void* userData)
{
    convertWithUserData_ = convert;
    userData_ = userData;
    convert_ = nullptr;
    setDirty(true);
}

void CParamDisplay::setFont(CFontDesc* font)
{
    // Equal pointers return early, and a new font is remembered before the old one is forgotten,
    // so the swap never drops the last reference to a font that is still in use.
    if (font == font_)
        return;
    if (font)
        font->remember();
    if (font_)
        font_->forget();
    font_ = font;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& c)
{
    if (!(c == fontColor_)) {
        fontColor_ = c;
        setDirty(true);
    }
}

void CParamDisplay::setBackColor(const CColor& c)
{
    if (!(c == backColor_)) {
        backColor_ = c;
        setDirty(true);
    }
}

void CParamDisplay::setFrameColor(const CColor& c)
{
    if (!(c == frameColor_)) {
        frameColor_ = c;
        setDirty(true);
    }
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign_ = align;
    setDirty(true);
}

void CParamDisplay::setStyle(std::int32_t style)
{
    style_ = style;
    setDirty(true);
}

void CParamDisplay::convertValue(float value, char* text) const
{
    // Starting empty means a converter that writes nothing yields an empty text.
    text[0] = 0;
    if (convertWithUserData_)
        convertWithUserData_(value, text, userData_);
    else if (convert_)
        convert_(value, text);
    else
        std::snprintf(text, kDisplayTextSize, "%2.2f", static_cast<double>(value));
    // Forces a terminator whatever the converter wrote within the buffer.
    text[kDisplayTextSize - 1] = 0;
}

std::string CParamDisplay::getText() const
{
    char text[kDisplayTextSize] = {};
    convertValue(value_, text);
    return text;
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* background)
{
    // A background bitmap replaces both the fill and the frame.
    if (background) {
        background->draw(context, size_);
    } else {
        context->setFillColor(backColor_);
        context->fillRect(size_);
        if (!(style_ & kNoFrame)) {
            context->setFrameColor(frameColor_);
            context->drawRect(size_);
        }
    }
    // A null text draws only the background. COptionMenu uses this for separators and for having
    // no selection.
    if (text && !(style_ & kNoTextStyle)) {
        context->setFont(font_);
        context->setFontColor(fontColor_);
        context->drawString(text, size_, horiAlign_);
    }
}

void CParamDisplay::draw(CDrawContext* context)
{
    if (style_ & kNoDrawStyle)
        return;
    char text[kDisplayTextSize] = {};
    convertValue(value_, text);
    drawText(context, text, background_);
}

bool CParamDisplay::isTypeOf(const char* name) const
{
    return isType(name, "CParamDisplay") || CControl::isTypeOf(name);
}

// ---- COptionMenu ----

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                         CBitmap* bgWhenClick, std::int32_t style)
    : CParamDisplay(size, background, style), bgWhenClick_(bgWhenClick)
{
    // CParamDisplay's constructor passes no listener and tag 0, so both are set here.
    setListener(listener);
    setTag(tag);
    // Held until the destructor, which releases it.
    if (bgWhenClick_)
        bgWhenClick_->remember();
}

COptionMenu::~COptionMenu()
{
    if (bgWhenClick_)
        bgWhenClick_->forget();
}

bool COptionMenu::addEntry(const char* text)
{
    // A null text is stored as an empty entry. The call always succeeds.
    entries_.emplace_back(text ? text : "");
    return true;
}

const char* COptionMenu::getEntry(std::int32_t index) const
{
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return entries_[static_cast<std::size_t>(index)].c_str();
}

std::int32_t COptionMenu::getCurrentIndex() const
{
    // The negated test also rejects NaN. With 3 entries, a value of 2.7 truncates to index 2,
    // while 3.0 gives -1.
    if (!(value_ >= 0.0f) || value_ >= static_cast<float>(getNbEntries()))
        return -1;
    return static_cast<std::int32_t>(value_);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton() && !buttons.isRightButton())
        return kMouseEventNotHandled;
    // Without a window there is nowhere to show the menu, so the click is consumed without a
    // change.
    gfx::Window* window = frame_ ? frame_->getWindow() : nullptr;
    if (!window)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    gfx::Menu menu;
    for (const std::string& entry : entries_) {
        // An entry of "-" becomes a separator; every other entry becomes a selectable item.
        if (entry == "-")
            menu.addSeparator();
        else
            menu.addItem(entry);
    }
    const gfx::MenuChoice choice = window->popupMenu(menu, gfx::Point{size_.left, size_.bottom});
    // Any choice that is not exactly one index, such as a dismissed menu, leaves the value
    // unchanged.
    if (choice.path.size() != 1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int index = choice.path.front();
    // The chosen index is used directly as an index into entries_. A choice that is out of range
    // or names a separator is ignored.
    if (index < 0 || index >= getNbEntries() || entries_[static_cast<std::size_t>(index)] == "-")
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    value_ = static_cast<float>(index);
    setDirty(true);
    // The listener may run a menu action that closes the editor and deletes this
    // menu: nothing of it is touched afterwards.
    notifyListener();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::draw(CDrawContext* context)
{
    // An out-of-range value gives a null entry. Both that case and a separator draw no text.
    const char* text = getEntry(getCurrentIndex());
    drawText(context, text && std::strcmp(text, "-") != 0 ? text : nullptr, background_);
}

bool COptionMenu::isTypeOf(const char* name) const
{
    return isType(name, "COptionMenu") || CParamDisplay::isTypeOf(name);
}

// ---- CVuMeter ----

CVuMeter::CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, std::int32_t nbLed,
                   std::int32_t style)
    : CControl(size), onBitmap_(onBitmap), offBitmap_(offBitmap), nbLed_(nbLed), style_(style)
{
    // Both bitmaps are held for the meter's lifetime and released in the destructor.
    if (onBitmap_)
        onBitmap_->remember();
    if (offBitmap_)
        offBitmap_->remember();
}

CVuMeter::~CVuMeter()
{
    if (onBitmap_)
        onBitmap_->forget();
    if (offBitmap_)
        offBitmap_->forget();
}

float CVuMeter::meterInput() const
{
    // A NaN input reads as silence, so the comparisons in draw and isDirty behave predictably.
    return std::isnan(value_) ? 0.0f : value_;
}

int CVuMeter::segmentBoundary(float shown) const
{
    // Clamps to 0..1; negative input shows an empty meter.
    float d = shown > 0.0f ? (shown < 1.0f ? shown : 1.0f) : 0.0f;
    const bool vertical = !(style_ & kHorizontal);
    const int length = vertical ? size_.height() : size_.width();
    const float part = vertical ? 1.0f - d : d;
    // With no LED count, the boundary falls on any pixel in proportion to the value.
    if (nbLed_ <= 0)
        return static_cast<int>(part * static_cast<float>(length));
    // Vertical meters count the dark segments from the top, horizontal ones the
    // lit segments from the left; whole pixels in integers, so 48 segments of a
    // 192-pixel bitmap are exactly 4 pixels each.
    const int segments = static_cast<int>(static_cast<float>(nbLed_) * part + 0.5f);
    return static_cast<int>(static_cast<long long>(segments) * length / nbLed_);
}

void CVuMeter::drawSplit(CDrawContext* context, int boundary)
{
    if (!(style_ & kHorizontal)) {
        // The vertical layout has the dark part on top and the lit part below. The on bitmap is
        // read from y = boundary, so each part shows its own pixels and not a shifted copy.
        const CRect dark(size_.left, size_.top, size_.right, size_.top + boundary);
        const CRect lit(size_.left, size_.top + boundary, size_.right, size_.bottom);
        if (offBitmap_)
            offBitmap_->draw(context, dark, CPoint(0, 0));
        if (onBitmap_)
            onBitmap_->draw(context, lit, CPoint(0, boundary));
    } else {
        const CRect lit(size_.left, size_.top, size_.left + boundary, size_.bottom);
        const CRect dark(size_.left + boundary, size_.top, size_.right, size_.bottom);
        if (onBitmap_)
            onBitmap_->draw(context, lit, CPoint(0, 0));
        if (offBitmap_)
            offBitmap_->draw(context, dark, CPoint(boundary, 0));
    }
}

void CVuMeter::draw(CDrawContext* context)
{
    const float v = meterInput();
    // The meter rises at once but falls by decreaseValue_ per draw and never below the input. With
    // a displayed value of 0.8, a decrease of 0.1 and an input of 0.5, successive draws show 0.7,
    // 0.6, then 0.5. A NaN displayed value fails the test and restarts at the input.
    float shown = displayedValue_ - decreaseValue_;
    if (!(shown > v))
        shown = v;
    displayedValue_ = shown;
    drawSplit(context, segmentBoundary(shown));
}

bool CVuMeter::isDirty() const
{
    if (CControl::isDirty())
        return true;
    const float v = meterInput();
    // The meter stays dirty while it must rise or still decay toward the input. With
    // decreaseValue_ at 0, a displayed value above the input holds until something else marks the
    // control dirty.
    return !sameValue(displayedValue_, v) && (displayedValue_ < v || decreaseValue_ > 0.0f);
}

bool CVuMeter::isTypeOf(const char* name) const
{
    return isType(name, "CVuMeter") || CControl::isTypeOf(name);
}

} // namespace vstgui
