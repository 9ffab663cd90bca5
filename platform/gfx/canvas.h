// Drawing onto a surface: rectangle fills, anti-aliased shapes with solid or
// gradient paint, bitmap and film-strip blits, and text, all clipped.
#pragma once

#include "gfx/surface.h"
#include "gfx/text.h"

#include <span>
#include <string_view>
#include <vector>

namespace gfx {

// Point and rectangle in pixel units with fractions, for anti-aliased shapes.
// Pixel (x, y) covers the square x..x+1, y..y+1, so its centre is at x + 0.5:
// filling RectF(0, 0, 10, 10) covers exactly 10 x 10 pixels, and a 1-pixel line
// is crisp at y = 4.5.
struct PointF {
    float x = 0, y = 0;
};

struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;

    constexpr RectF() = default;
    constexpr RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr RectF(const Rect& r)
        : left(static_cast<float>(r.left)), top(static_cast<float>(r.top)),
          right(static_cast<float>(r.right)), bottom(static_cast<float>(r.bottom))
    {}
    static constexpr RectF fromSize(float x, float y, float w, float h) { return RectF(x, y, x + w, y + h); }
    constexpr float width() const { return right - left; }
    constexpr float height() const { return bottom - top; }
    constexpr PointF centre() const { return PointF{(left + right) * 0.5f, (top + bottom) * 0.5f}; }
    constexpr RectF inset(float d) const { return RectF(left + d, top + d, right - d, bottom - d); }
};

// A colour stop of a gradient: position 0..1 along it.
struct GradientStop {
    float position = 0;
    Color colour;
};

// What a shape is filled with: one colour, a linear gradient between two points
// (colours constant across the gradient's direction, the end colours held beyond
// its ends) or a radial gradient from a centre out to a radius. Gradients
// interpolate premultiplied colours, so fading to transparent leaves no dark fringe.
class Paint
{
public:
    enum class Kind { Solid, Linear, Radial };

    Paint(Color c) : colour_(c) {}
    static Paint solid(Color c) { return Paint(c); }
    static Paint linear(PointF from, Color fromColour, PointF to, Color toColour);
    static Paint linear(PointF from, PointF to, std::vector<GradientStop> stops);
    static Paint vertical(float top, Color topColour, float bottom, Color bottomColour);
    static Paint horizontal(float left, Color leftColour, float right, Color rightColour);
    static Paint radial(PointF centre, float radius, Color inner, Color outer);
    static Paint radial(PointF centre, float radius, std::vector<GradientStop> stops);

    Kind kind() const { return kind_; }
    Color colour() const { return colour_; }
    // The premultiplied colour at a point, each channel 0..255 as a float.
    void colourAt(float x, float y, float out[4]) const;

private:
    Paint() = default;
    Kind kind_ = Kind::Solid;
    Color colour_;
    PointF a_{}, b_{};
    float radius_ = 0;
    std::vector<GradientStop> stops_;
};

enum class LineCap { Butt, Round, Square };

// A shape made of closed polygon contours, for fillPath. Contours drawn in
// opposite directions cut holes (a ring is an outer circle plus an inner one
// drawn backwards); overlapping contours in the same direction simply add up.
class Path
{
public:
    void moveTo(PointF p);
    void lineTo(PointF p);
    void close();
    // Whole closed shapes as new contours; `reverse` draws them anticlockwise.
    void addRect(RectF r, bool reverse = false);
    void addRoundRect(RectF r, float radius, bool reverse = false);
    void addEllipse(RectF r, bool reverse = false);
    // An arc's outline as points appended to the open contour; angles in degrees,
    // 0 at three o'clock, growing clockwise on screen.
    void arcTo(PointF centre, float radiusX, float radiusY, float startDegrees, float sweepDegrees);

    const std::vector<std::vector<PointF>>& contours() const { return contours_; }
    bool empty() const { return contours_.empty(); }

private:
    std::vector<std::vector<PointF>> contours_;
    bool open_ = false;
};

// Draws on a surface. Coordinates are relative to an origin that translate()
// moves; every operation is clipped to the clip rectangle, which starts as the
// whole surface and only shrinks (save/restore bring the previous state back).
// Blending is source-over of premultiplied colours unless a call says otherwise.
class Canvas
{
public:
    explicit Canvas(Surface& target);

    Surface& target() { return *target_; }
    void save();
    void restore();
    void translate(int dx, int dy);
    void clipTo(Rect r);
    // The clip in the caller's coordinates.
    Rect clip() const;
    Point origin() const { return origin_; }

    // ---- pixel-aligned rectangles ----
    void fillRect(Rect r, Color c);
    // Sets the pixels of a rectangle to a colour without blending (copy mode).
    void setRect(Rect r, Color c);
    void clear(Color c = Color::transparent()) { setRect(clip(), c); }
    // An outline of `width` pixels inside the rectangle.
    void frameRect(Rect r, Color c, int width = 1);
    void fillRect(Rect r, const Paint& paint) { fillRect(RectF(r), paint); }

    // ---- anti-aliased shapes (exact area coverage) ----
    void fillRect(RectF r, const Paint& paint);
    void strokeRect(RectF r, float width, const Paint& paint);
    void fillRoundRect(RectF r, float radius, const Paint& paint);
    // A stroke centred on the rectangle's edge.
    void strokeRoundRect(RectF r, float radius, float width, const Paint& paint);
    void fillEllipse(RectF r, const Paint& paint);
    void strokeEllipse(RectF r, float width, const Paint& paint);
    void fillCircle(PointF centre, float radius, const Paint& paint);
    void strokeCircle(PointF centre, float radius, float width, const Paint& paint);
    // An arc of a circle stroked with the given width; angles in degrees, 0 at
    // three o'clock, growing clockwise on screen.
    void strokeArc(PointF centre, float radius, float startDegrees, float sweepDegrees, float width,
                   const Paint& paint, LineCap cap = LineCap::Butt);
    // A pie slice (centre to arc).
    void fillPie(PointF centre, float radius, float startDegrees, float sweepDegrees, const Paint& paint);
    void drawLine(PointF from, PointF to, float width, const Paint& paint, LineCap cap = LineCap::Butt);
    void fillPolygon(std::span<const PointF> points, const Paint& paint);
    void fillPath(const Path& path, const Paint& paint);

    // ---- bitmaps ----
    // Source-over blit of a region of a premultiplied surface, with an extra
    // opacity (255 = as it is).
    void drawSurface(const Surface& src, Rect srcRect, Point dst, std::uint8_t alpha = 255);
    void drawSurface(const Surface& src, Point dst, std::uint8_t alpha = 255)
    {
        drawSurface(src, src.bounds(), dst, alpha);
    }
    // Copies pixels without blending.
    void copySurface(const Surface& src, Rect srcRect, Point dst);
    // One frame of a vertical film strip (see filmStripFrame).
    void drawFilmStripFrame(const Surface& strip, int frameCount, int index, Point dst,
                            std::uint8_t alpha = 255);

    // ---- text ----
    // One line of UTF-8 text aligned in a box and clipped to it.
    void drawText(std::string_view utf8, Rect box, const Font& font, Color colour,
                  HAlign hAlign = HAlign::Left, VAlign vAlign = VAlign::Middle);

private:
    struct State {
        Point origin;
        Rect clip; // device coordinates
    };
    Rect toDevice(Rect r) const { return r.offset(origin_.x, origin_.y); }
    void fillContours(const std::vector<std::vector<PointF>>& contours, const Paint& paint);

    Surface* target_;
    Point origin_{};
    Rect clip_;
    std::vector<State> stack_;
    std::vector<float> coverage_; // scratch of the rasterizer, kept between calls
};

} // namespace gfx
