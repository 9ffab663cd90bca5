// An editor bitmap: the module's PNG resource of that name, pre-scaled by the
// editor's scaling factor once when the window opens.
#pragma once

#include "vstgui/cgraphics.h"

namespace fx {

class Bitmap : public vstgui::CBitmap
{
public:
    // Loads the "DATA" resource (names compare without regard to case) and
    // replaces the image by a copy of int(w*scale) x int(h*scale) pixels, at scale
    // 1 too. A name that is not found leaves an empty bitmap; a scaling that fails
    // leaves the image as loaded.
    Bitmap(const char* name, float scale);
};

} // namespace fx
