// Loading and pre-scaling of the editor's bitmaps.
#include "effects/framework/bitmap.h"

#include "gfx/scale.h"

namespace fx {

// A name that was not found leaves the bitmap empty and unscaled.
Bitmap::Bitmap(const char* name, float scale) : vstgui::CBitmap(name)
{
    if (!isLoaded())
        return;
    const int width = gfx::scaledLength(getWidth(), scale);
    const int height = gfx::scaledLength(getHeight(), scale);
    gfx::Surface scaled = gfx::scaleSurface(surface(), width, height);
    // An empty result means the scaling failed, so the image stays as loaded.
    if (!scaled.empty())
        setSurface(std::move(scaled));
}

} // namespace fx
