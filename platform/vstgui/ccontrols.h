// The kit's controls: knobs (with the module-wide knob mode), film-strip knobs,
// on/off buttons, vertical n-way switches, parameter displays with a value-to-text
// converter, option menus and LED meters.
#pragma once

#include "vstgui/cview.h"

#include <string>
#include <vector>

namespace vstgui {

// How a knob follows the mouse (set for the whole module, also by the host).
enum CKnobMode : std::int32_t {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

// A knob without a look of its own: dragging, wheel and arrow keys.
//   Linear mode: rightward and upward movement added together; kLinearRange
//   pixels cover the whole range, zoomFactor times as many while Shift is held.
//   Circular mode: the value follows the pointer's angle around the centre over
//   the 270 degrees from lower left to lower right; relative circular mode moves
//   the value by the angle the pointer turns.
class CKnob : public CControl
{
public:
    static constexpr int kLinearRange = 200;

    CKnob(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background = nullptr);

    static void setKnobMode(std::int32_t mode);
    static std::int32_t getKnobMode();

    void setZoomFactor(float factor) { zoomFactor_ = factor; }
    float getZoomFactor() const { return zoomFactor_; }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // One notch moves the value by the wheel increment (a tenth of it with Control).
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    // Up and right raise the value by the wheel increment, down and left lower it
    // (a tenth of it with Shift); other keys are not used.
    std::int32_t onKeyDown(VstKeyCode& keyCode) override;
    bool isTypeOf(const char* name) const override;

    bool isDragging() const { return dragging_; }

protected:
    // Moves the value by delta as one gesture and tells the listener if it changed.
    void stepValue(float delta);
    float angleValue(const CPoint& where) const;

    float zoomFactor_ = 20.0f;
    bool dragging_ = false;
    CPoint firstPoint_;
    float entryValue_ = 0.0f;
    std::int32_t dragModifiers_ = 0;
    float lastAngle_ = 0.0f;
};

// A knob drawn from a vertical film strip: subPixmaps images of heightOfOneImage
// pixels; the image shown is the value's position in min..max rounded to the
// nearest image (values outside the range and NaN show the end images).
class CAnimKnob : public CKnob
{
public:
    CAnimKnob(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
              int heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

    std::int32_t getNumSubPixmaps() const { return subPixmaps_; }
    int getHeightOfOneImage() const { return heightOfOneImage_; }
    // The strip image the current value shows.
    int imageIndex() const;

protected:
    std::int32_t subPixmaps_;
    int heightOfOneImage_;
    CPoint offset_;
};

// A two-state button: the bitmap holds the off image above the on image, each the
// control's height. A left click toggles between min and max; a value above min
// shows as on.
class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                 std::int32_t style = 0);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* name) const override;

    bool isOn() const { return value_ > min_; }
    std::int32_t getStyle() const { return style_; }

private:
    std::int32_t style_;
};

// An n-way switch stacked top to bottom: the control is divided into
// maxPositions equal cells, and clicking or dragging over a cell chooses it
// (value min + cell*(max-min)/(maxPositions-1)). The bitmap holds one image of
// heightOfOneImage pixels per position.
class CVerticalSwitch : public CControl
{
public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
                    int heightOfOneImage, std::int32_t maxPositions, CBitmap* background,
                    const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* name) const override;

    std::int32_t getNumSubPixmaps() const { return subPixmaps_; }
    int getHeightOfOneImage() const { return heightOfOneImage_; }
    // The position the value shows (and draw() draws), rounded and kept within
    // 0..maxPositions-1; a subclass may decode the value its own way.
    virtual int position() const;

private:
    void choose(const CPoint& where);

    std::int32_t subPixmaps_;
    int heightOfOneImage_;
    std::int32_t maxPositions_;
    CPoint offset_;
    bool dragging_ = false;
};

// Converters from a value to the text a display shows. The text buffer holds
// kDisplayTextSize characters; the kit terminates it after the call whatever the
// converter wrote.
using CStringConvert = void (*)(float value, char* text);
using CStringConvertWithUserData = void (*)(float value, char* text, void* userData);
inline constexpr int kDisplayTextSize = 256;

// A value shown as text: the background bitmap, or else the back colour with a
// frame (unless the style says kNoFrame), and the converted value centred in the
// font colour.
// Without a converter the value shows with two decimals.
class CParamDisplay : public CControl
{
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, std::int32_t style = 0);
    ~CParamDisplay() override;

    void setStringConvert(CStringConvert convert);
    void setStringConvert(CStringConvertWithUserData convert, void* userData);

    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font_; }
    void setFontColor(const CColor& c);
    void setBackColor(const CColor& c);
    void setFrameColor(const CColor& c);
    const CColor& getFontColor() const { return fontColor_; }
    const CColor& getBackColor() const { return backColor_; }
    const CColor& getFrameColor() const { return frameColor_; }
    void setHoriAlign(CHoriTxtAlign align);
    void setStyle(std::int32_t style);
    std::int32_t getStyle() const { return style_; }

    // The text the display shows for its value now.
    std::string getText() const;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    // Background, frame and text as draw() paints them; a null text draws no text
    // and a null bitmap draws the back colour.
    void drawText(CDrawContext* context, const char* text, CBitmap* background);
    void convertValue(float value, char* text) const;

    CStringConvert convert_ = nullptr;
    CStringConvertWithUserData convertWithUserData_ = nullptr;
    void* userData_ = nullptr;
    CFontDesc* font_ = nullptr;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CColor frameColor_ = kBlackCColor;
    CHoriTxtAlign horiAlign_ = kCenterText;
    std::int32_t style_;
};

// A popup menu on a display. Entries are added in order; an entry whose text is
// "-" is a separator. Every entry, separators included, has the index of its
// position, and choosing one sets the value to that index and tells the listener.
// A left or right click opens the menu below the control.
class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, CControlListener* listener, std::int32_t tag,
                CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, std::int32_t style = 0);
    ~COptionMenu() override;

    bool addEntry(const char* text);
    bool addSeparator() { return addEntry("-"); }
    std::int32_t getNbEntries() const { return static_cast<std::int32_t>(entries_.size()); }
    // The entry's text, or null for an index outside the menu.
    const char* getEntry(std::int32_t index) const;
    std::int32_t getCurrentIndex() const;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // The chosen entry's text over the background.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    std::vector<std::string> entries_;
    CBitmap* bgWhenClick_ = nullptr;
};

// An LED meter: nbLed segments, the lit bitmap ("on") where the level reaches and
// the dark one ("off") elsewhere. The shown level jumps up to a rising value and
// falls by the decrease step per redraw; drawing rounds it to whole segments.
// Values outside 0..1 and NaN draw as the nearest end.
class CVuMeter : public CControl
{
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, std::int32_t nbLed,
             std::int32_t style = kVertical);
    ~CVuMeter() override;

    void setDecreaseStepValue(float step) { decreaseValue_ = step; }
    float getDecreaseStepValue() const { return decreaseValue_; }
    // The level drawn last (before rounding to segments).
    float getDisplayedValue() const { return displayedValue_; }
    void setDisplayedValue(float v) { displayedValue_ = v; }
    std::int32_t getNbLed() const { return nbLed_; }
    CBitmap* getOnBitmap() const { return onBitmap_; }
    CBitmap* getOffBitmap() const { return offBitmap_; }

    void draw(CDrawContext* context) override;
    // Also dirty while the shown level has not reached the value.
    bool isDirty() const override;
    bool isTypeOf(const char* name) const override;

protected:
    // Paints the off bitmap over the top `boundary` pixels (vertical) or from
    // `boundary` to the right (horizontal) and the on bitmap over the rest.
    void drawSplit(CDrawContext* context, int boundary);
    // Rounds a shown level to whole segments: the boundary in pixels.
    int segmentBoundary(float shown) const;
    // The value the meter follows, a NaN read as silence.
    float meterInput() const;

    CBitmap* onBitmap_;
    CBitmap* offBitmap_;
    std::int32_t nbLed_;
    std::int32_t style_;
    float decreaseValue_ = 0.1f;
    float displayedValue_ = 0.0f;
};

} // namespace vstgui
