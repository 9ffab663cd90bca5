// Ladder filter set-up and coefficient refresh; the per-sample step is inline.
#include "synth/engine/ladder_filter.h"

namespace synth {

void LadderFilter::ClearState()
{
    // Not zero: the filter starts from this state after a reset or a mode change.
    s1 = 1.0;
    s2 = 0.0;
    s3 = -1.0;
    s4 = 0.0;
    g4 = g = a = norm = 0.0;
    cachedIndex = kNoIndex;
}

void LadderFilter::Reset(float sampleRate)
{
    ClearState();
    if (cutoffs != nullptr)
        cutoffs->Rebuild(sampleRate);
}

} // namespace synth
