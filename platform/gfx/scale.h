// Resizing surfaces: the effects pre-scale their bitmaps by the user's scaling
// factor (1.0 to 2.0) once when the editor opens.
#pragma once

#include "gfx/surface.h"

namespace gfx {

// The scaled length of an edge as the effects compute it: the product in single
// precision, truncated (int(w * factor)).
inline int scaledLength(int length, float factor)
{
    return static_cast<int>(static_cast<float>(length) * factor);
}

// The whole source drawn into width x height pixels: GDI+ high-quality bicubic
// on Windows, scaleSurfaceSmooth elsewhere. Equal sizes give an exact copy. An
// empty source or a size outside 1..Surface::maxDimension gives an empty surface.
Surface scaleSurface(const Surface& src, int width, int height);
// The same with the size rule of scaledLength for both edges.
Surface scaleSurface(const Surface& src, float factor);

// The portable scaler: bilinear (pixel centres aligned, edges clamped) when
// enlarging an edge, exact area averaging when shrinking it; on premultiplied
// pixels, so transparent areas do not darken their neighbours.
Surface scaleSurfaceSmooth(const Surface& src, int width, int height);

} // namespace gfx
