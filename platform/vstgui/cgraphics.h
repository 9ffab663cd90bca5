// The kit's small records (points, rectangles, colours, mouse button sets), its
// reference-counted resources (bitmaps from named "DATA" resources, font
// descriptions) and the draw context every view paints through.
#pragma once

#include "gfx/canvas.h"
#include "gfx/surface.h"

#include <cstdint>
#include <string>

namespace vstgui {

struct CPoint {
    int x = 0;
    int y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int x, int y) : x(x), y(y) {}
    constexpr CPoint& offset(int dx, int dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

// Right and bottom are exclusive: (0, 0, 64, 64) is 64 x 64 pixels.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {}
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {}

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr int getWidth() const { return width(); }
    constexpr int getHeight() const { return height(); }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr CRect& offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr CRect& moveTo(int x, int y) { return offset(x - left, y - top); }
    constexpr bool rectOverlap(const CRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    constexpr CRect intersection(const CRect& o) const
    {
        return CRect(left > o.left ? left : o.left, top > o.top ? top : o.top,
                     right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
    }
    // The smallest rectangle holding both; an empty one does not count.
    constexpr CRect united(const CRect& o) const
    {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        return CRect(left < o.left ? left : o.left, top < o.top ? top : o.top,
                     right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom);
    }
    constexpr gfx::Rect toGfx() const { return gfx::Rect(left, top, right, bottom); }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

// Straight (not premultiplied) red, green, blue, alpha.
struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    constexpr gfx::Color toGfx() const { return gfx::Color(red, green, blue, alpha); }
    friend constexpr bool operator==(const CColor&, const CColor&) = default;
};

inline constexpr CColor kTransparentCColor{0, 0, 0, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};

// Mouse buttons and modifiers as one bit set, as every mouse call receives them.
enum CButton : std::int32_t {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kDoubleClick = 1 << 10,
};

struct CButtonState {
    std::int32_t state = 0;

    constexpr CButtonState() = default;
    constexpr CButtonState(std::int32_t state) : state(state) {}
    constexpr operator std::int32_t() const { return state; }
    constexpr bool isLeftButton() const { return (state & kLButton) != 0; }
    constexpr bool isRightButton() const { return (state & kRButton) != 0; }
    constexpr bool isDoubleClick() const { return (state & kDoubleClick) != 0; }
    constexpr std::int32_t getModifierState() const { return state & (kShift | kControl | kAlt); }
};

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    // The view took the click and wants no moves or release for it.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

enum CTxtFace : std::int32_t {
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
};

// Objects shared by several owners: each owner calls remember() when it keeps a
// pointer and forget() when it drops it; the creator holds the first reference.
class CReferenceCounter
{
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember() { ++references_; }
    void forget()
    {
        if (--references_ <= 0)
            delete this;
    }
    int getNbReference() const { return references_; }

private:
    int references_ = 1;
};

// A font by family name, pixel size and face bits.
class CFontDesc : public CReferenceCounter
{
public:
    CFontDesc(const char* name = "Arial", float size = 12.0f, std::int32_t style = kNormalFace);

    const std::string& getName() const { return name_; }
    float getSize() const { return size_; }
    std::int32_t getStyle() const { return style_; }
    gfx::Font toGfx() const;

private:
    std::string name_;
    float size_;
    std::int32_t style_;
};

class CDrawContext;

// An image in premultiplied ARGB. Loaded from the module's PNG resource of type
// "DATA" with the given name (names compare without regard to case); a name that
// is not found or does not decode leaves an empty bitmap, which draws nothing.
class CBitmap : public CReferenceCounter
{
public:
    CBitmap() = default;
    explicit CBitmap(const char* resourceName);
    CBitmap(int width, int height);
    explicit CBitmap(gfx::Surface image);

    int getWidth() const { return image_.width(); }
    int getHeight() const { return image_.height(); }
    bool isLoaded() const { return !image_.empty(); }
    const std::string& getResourceName() const { return resourceName_; }

    gfx::Surface& surface() { return image_; }
    const gfx::Surface& surface() const { return image_; }
    // Replaces the image (and with it width and height).
    void setSurface(gfx::Surface image) { image_ = std::move(image); }

    // Draws the part of the image starting at `offset` into `dest` (as much of it
    // as the image has), blended over what is there.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint()) const;

private:
    std::string resourceName_;
    gfx::Surface image_;
};

// What views draw with: a canvas on the frame's surface plus the current colours,
// font and text colour.
class CDrawContext
{
public:
    explicit CDrawContext(gfx::Canvas& canvas) : canvas_(canvas) {}

    gfx::Canvas& canvas() { return canvas_; }

    void setFillColor(const CColor& c) { fillColor_ = c; }
    void setFrameColor(const CColor& c) { frameColor_ = c; }
    void setFontColor(const CColor& c) { fontColor_ = c; }
    void setFont(const CFontDesc* font);
    void setLineWidth(int width) { lineWidth_ = width; }
    const CColor& getFillColor() const { return fillColor_; }
    const CColor& getFrameColor() const { return frameColor_; }
    const CColor& getFontColor() const { return fontColor_; }

    // A rectangle filled with the fill colour.
    void fillRect(const CRect& r);
    // A rectangle's outline, lineWidth pixels inside it, in the frame colour.
    void drawRect(const CRect& r);
    // One line of text in the font colour, centred vertically.
    void drawString(const char* text, const CRect& r, CHoriTxtAlign align = kCenterText);
    // Restricts drawing to a rectangle (intersected with the current clip) until
    // the matching restoreClip.
    void saveClip(const CRect& r);
    void restoreClip();

private:
    gfx::Canvas& canvas_;
    CColor fillColor_ = kWhiteCColor;
    CColor frameColor_ = kBlackCColor;
    CColor fontColor_ = kWhiteCColor;
    gfx::Font font_;
    int lineWidth_ = 1;
};

} // namespace vstgui
