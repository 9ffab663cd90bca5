// Scaling without GDI+: the portable resampler.
#include "gfx/scale.h"
#include "gfx/backend.h"

namespace gfx::backend {

void scale(const Surface& src, Surface& dst)
{
    dst = scaleSurfaceSmooth(src, dst.width(), dst.height());
}

} // namespace gfx::backend
