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

void LadderFilter::UpdateCoefficients(int32_t index)
{
    cachedIndex = index;
    const double w = cutoffs->entries[static_cast<std::size_t>(index)];
    const double r = 1.0 / (w + 2.0);
    a = (w - 2.0) * r;
    g = mode == kHighpass ? 2.0 * r : w * r;
    k = 4.2 * resonance;
    g4 = (g * g) * (g * g);
    norm = 1.0 / (1.0 + k * g4);
}

} // namespace synth
