// Pixel surfaces: an owned buffer of 32-bit premultiplied ARGB pixels, with the
// small geometry and colour types every drawing call takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// One pixel: alpha in bits 24..31, then red, green, blue, each already multiplied
// by alpha. In memory (little-endian) that is B, G, R, A, the layout of GDI's
// 32-bit DIBs and GDI+'s PixelFormat32bppPARGB.
using Pixel = std::uint32_t;

// A colour as callers write it: straight (not premultiplied) red, green, blue, alpha.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {}
    static constexpr Color transparent() { return Color(0, 0, 0, 0); }
    constexpr Color withAlpha(std::uint8_t alpha) const { return Color(r, g, b, alpha); }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// x * y / 255 rounded to nearest, exact for all 8-bit inputs.
constexpr std::uint32_t mulDiv255(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr Pixel makePixel(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr std::uint32_t pixelA(Pixel p)
{
    return p >> 24;
}
constexpr std::uint32_t pixelR(Pixel p)
{
    return (p >> 16) & 0xff;
}
constexpr std::uint32_t pixelG(Pixel p)
{
    return (p >> 8) & 0xff;
}
constexpr std::uint32_t pixelB(Pixel p)
{
    return p & 0xff;
}

// Straight colour to premultiplied pixel, rounded to nearest.
constexpr Pixel premultiply(Color c)
{
    return makePixel(c.a, mulDiv255(c.r, c.a), mulDiv255(c.g, c.a), mulDiv255(c.b, c.a));
}

// Premultiplied pixel back to a straight colour, rounded to nearest; a fully
// transparent pixel gives transparent black. premultiply(unpremultiply(p)) == p
// for every valid pixel (each colour channel <= alpha).
constexpr Color unpremultiply(Pixel p)
{
    std::uint32_t a = pixelA(p);
    if (a == 0)
        return Color::transparent();
    auto channel = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return Color(channel(pixelR(p)), channel(pixelG(p)), channel(pixelB(p)), static_cast<std::uint8_t>(a));
}

// Source-over of a premultiplied pixel onto another.
constexpr Pixel blendOver(Pixel dst, Pixel src)
{
    std::uint32_t inv = 255 - pixelA(src);
    if (inv == 0)
        return src;
    return makePixel(pixelA(src) + mulDiv255(pixelA(dst), inv), pixelR(src) + mulDiv255(pixelR(dst), inv),
                     pixelG(src) + mulDiv255(pixelG(dst), inv), pixelB(src) + mulDiv255(pixelB(dst), inv));
}

// A premultiplied pixel scaled by an 8-bit alpha (0 = gone, 255 = unchanged).
constexpr Pixel scalePixel(Pixel p, std::uint32_t alpha)
{
    return makePixel(mulDiv255(pixelA(p), alpha), mulDiv255(pixelR(p), alpha), mulDiv255(pixelG(p), alpha),
                     mulDiv255(pixelB(p), alpha));
}

struct Point {
    int x = 0, y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Integer rectangle, right and bottom exclusive: (0, 0, 10, 10) covers 10 x 10 pixels.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static constexpr Rect fromSize(int x, int y, int width, int height)
    {
        return Rect(x, y, x + width, y + height);
    }

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr Rect offset(int dx, int dy) const { return Rect(left + dx, top + dy, right + dx, bottom + dy); }
    constexpr Rect inset(int dx, int dy) const { return Rect(left + dx, top + dy, right - dx, bottom - dy); }
    // Overlap of two rectangles; empty (not necessarily 0,0,0,0) when they do not meet.
    constexpr Rect intersect(const Rect& o) const
    {
        return Rect(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                    std::min(bottom, o.bottom));
    }
    // Smallest rectangle holding both; an empty operand does not count.
    constexpr Rect unite(const Rect& o) const
    {
        if (empty())
            return o;
        if (o.empty())
            return *this;
        return Rect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                    std::max(bottom, o.bottom));
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// An owned image. Rows are `stride()` pixels apart (at least the width); new
// surfaces start fully transparent. Copyable (deep copy) and movable.
class Surface
{
public:
    Surface() = default;
    // A transparent surface; sizes <= 0 or beyond maxDimension give an empty one.
    Surface(int width, int height);

    // Largest width or height a surface may have, and the largest pixel count.
    static constexpr int maxDimension = 32768;
    static constexpr std::int64_t maxPixels = std::int64_t(1) << 26;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    Rect bounds() const { return Rect(0, 0, width_, height_); }

    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }
    Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Pixel p) { row(y)[x] = p; }

    // Every pixel set to one value (no blending).
    void fill(Pixel p);
    // A copy of a region (clipped to the surface); empty when nothing is left.
    Surface copyRect(Rect r) const;
    // Replaces a region's pixels with those of another surface, without blending.
    void copyFrom(const Surface& src, Rect srcRect, Point dst);

    friend bool operator==(const Surface& a, const Surface& b);

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<Pixel> pixels_;
};

// The frame of a film strip whose frames are stacked vertically: frame height is
// the strip's height divided by frameCount (truncated); index is clamped to the
// frames that exist.
Rect filmStripFrame(const Surface& strip, int frameCount, int index);

} // namespace gfx
