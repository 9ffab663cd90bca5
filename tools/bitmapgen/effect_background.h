// An effect's background from its own tables: the control table gives the
// positions, the parameter table the host names, the converters the range ends
// and the n-way positions' texts.
#pragma once

#include "art.h"

#include "effects/framework/editor_layout.h"
#include "effects/framework/effect_info.h"

namespace bitmapgen {

BackgroundSpec effectBackgroundSpec(const fx::EffectInfo& info, fx::ParamTable params,
                                    const fx::EditorLayout& layout);

// The entry of an effect's background generator (BackgroundGenerator.cmake):
//     <generator> <out.png>
// draws the background and writes it; 0 on success.
int backgroundMain(int argc, char** argv, const fx::EffectInfo& info, fx::ParamTable params,
                   const fx::EditorLayout& layout);

} // namespace bitmapgen
