// The filter's notch section: the band split's two halves at one frequency, returning
// their sum, the notch (s*s + 1)/(s*s + d*s + 1) that is zero at the frequency.
#pragma once

#include "effects/dsp/biquad.h"

namespace sieve {

// Same record, refresh rule and shared input history as dsp::BandSplit; the owner
// writes the damping, and K (dsp::frequencyTerm) is read only by a call that refreshes.
struct BandStopSection {
    dsp::BandSplit split;

    float process(float x, float K) { return split.processNotch(x, K); }
    bool refreshDue() const { return split.refreshDue(); }
    void reset() { split.reset(); }
    void sanitize() { split.sanitize(); }
};

} // namespace sieve
