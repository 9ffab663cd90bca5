// The effects' control kit in one include: records, bitmaps, views, controls,
// the frame and the plug-in editor.
#pragma once

#include "vstgui/aeffguieditor.h"
#include "vstgui/ccontrols.h"
#include "vstgui/cframe.h"
#include "vstgui/cgraphics.h"
#include "vstgui/cview.h"
