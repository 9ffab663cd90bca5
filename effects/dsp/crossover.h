// Stereo three-band Linkwitz-Riley splitter of the de-esser and the DJ equaliser. The low
// band passes an all-pass at the upper crossover, so low + mid + high is an all-pass.
#pragma once

#include "effects/dsp/biquad.h"

#include <array>

namespace dsp {

// One stereo frame: the input goes into lowL / lowR, process fills all six with the bands.
struct CrossoverBands {
    float lowL = 0.0f, lowR = 0.0f;
    float midL = 0.0f, midR = 0.0f;
    float highL = 0.0f, highR = 0.0f;
};

struct ThreeBandCrossover {
    // Each filter is a cascade of two Butterworth sections (fourth-order Linkwitz-Riley);
    // index [channel][stage]. All 24 sections step together and so refresh together.
    using HighPassPair = std::array<std::array<BiquadHighPass, 2>, 2>;
    using LowPassPair = std::array<std::array<BiquadLowPass, 2>, 2>;

    HighPassPair lowerHigh;   // above the lower crossover
    LowPassPair lowerLow;     // low band before its all-pass
    HighPassPair upperHigh;   // high band
    LowPassPair upperLow;     // mid band
    HighPassPair allPassHigh; // high-pass half of the low band's all-pass
    LowPassPair allPassLow;   // low-pass half of the low band's all-pass
    float freqLo = 0.0f;      // lower crossover, f/(fs/2)
    float freqHi = 1.0f;      // upper crossover, f/(fs/2)

    // The two crossovers in either order, each normalised to half the sample rate. The
    // sections take them at their next refresh (at most 127 frames later), all together.
    void setFrequencies(float f1, float f2)
    {
        freqLo = f2 > f1 ? f1 : f2;
        freqHi = f1 > f2 ? f1 : f2;
    }

    void process(CrossoverBands& bands);

    void reset();
    void sanitize();

private:
    void refresh();
};

} // namespace dsp
