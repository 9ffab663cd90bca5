// Recovery of the ladder low-pass after a non-finite input.
#include "ladder_low_pass.h"

#include <cmath>

namespace wobblebox {

namespace {

void sanitizeChannel(float& prev, std::array<float, 4>& s)
{
    bool finite = std::isfinite(prev);
    for (float v : s)
        finite = finite && std::isfinite(v);
    if (!finite) {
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
