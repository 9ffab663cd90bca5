// Owned pixel buffers: allocation within the size limits, copies and film-strip frames.
#include "gfx/surface.h"

#include <cstring>

namespace gfx {

Surface::Surface(int width, int height)
{
    // The product is taken in 64 bits to avoid overflow. A rejected size leaves the zeroed fields,
    // so the surface is empty.
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension ||
        std::int64_t(width) * height > maxPixels)
        return;
    width_ = width;
    height_ = height;
    // A new surface has no row padding, but row() always steps by stride.
    stride_ = width;
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
}

void Surface::fill(Pixel p)
{
    for (int y = 0; y < height_; ++y)
        std::fill_n(row(y), width_, p);
}

Surface Surface::copyRect(Rect r) const
{
    r = r.intersect(bounds());
    if (r.empty())
        return {};
    Surface out(r.width(), r.height());
    out.copyFrom(*this, r, Point{0, 0});
    return out;
}

void Surface::copyFrom(const Surface& src, Rect srcRect, Point dst)
{
    srcRect = srcRect.intersect(src.bounds());
    // sx and sy move the source origin by however much the destination was clipped. For example,
    // dst.x = -3 clips target.left to 0, so copying starts 3 pixels into srcRect.
    Rect target = Rect::fromSize(dst.x, dst.y, srcRect.width(), srcRect.height()).intersect(bounds());
    if (target.empty())
        return;
    int sx = srcRect.left + (target.left - dst.x);
    int sy = srcRect.top + (target.top - dst.y);
    for (int y = 0; y < target.height(); ++y)
        std::memmove(row(target.top + y) + target.left, src.row(sy + y) + sx,
                     static_cast<std::size_t>(target.width()) * sizeof(Pixel));
}

bool operator==(const Surface& a, const Surface& b)
{
    // Only the visible pixels are compared, row by row, so any stride padding is ignored.
    if (a.width_ != b.width_ || a.height_ != b.height_)
        return false;
    for (int y = 0; y < a.height_; ++y)
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width_) * sizeof(Pixel)) != 0)
            return false;
    return true;
}

Rect filmStripFrame(const Surface& strip, int frameCount, int index)
{
    if (frameCount < 1)
        frameCount = 1;
    // For example, a 100-pixel strip with 3 frames gives 33-pixel frames. Index 5 is clamped to 2,
    // which gives a top of 66.
    int frameHeight = strip.height() / frameCount;
    index = std::clamp(index, 0, frameCount - 1);
    return Rect::fromSize(0, index * frameHeight, strip.width(), frameHeight);
}

} // namespace gfx
