// Recovery of the ladder low-pass after a non-finite or huge input.
#include "ladder_low_pass.h"

#include "effects/dsp/state_limit.h"

namespace wobblebox {

namespace {

void sanitizeChannel(float& prev, std::array<float, 4>& s)
{
    bool usable = dsp::isUsableState(prev);
    for (float v : s)
        usable = usable && dsp::isUsableState(v);
    if (!usable) {
        prev = 0.0f;
        s.fill(0.0f);
    }
}

} // namespace

void LadderLowPass::sanitize()
{
    sanitizeChannel(prevInL, stateL);
    sanitizeChannel(prevInR, stateR);
}

} // namespace wobblebox
