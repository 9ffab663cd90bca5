// Stereo three-band Linkwitz-Riley splitter of the de-esser and the DJ equaliser. The low
// band passes an all-pass at the upper crossover, so low + mid + high is an all-pass.
#pragma once

#include "effects/dsp/biquad.h"

#include <array>
#include <cstdint>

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
    // The last frames that ran in lanes found the flush at work: the next run steps exactly.
    bool lanesFlushing = false;

    // The two crossovers in either order, each normalised to half the sample rate. The
    // sections take them at their next refresh (at most 127 frames later), all together.
    void setFrequencies(float f1, float f2)
    {
        freqLo = f2 > f1 ? f1 : f2;
        freqHi = f1 > f2 ? f1 : f2;
    }

    void process(CrossoverBands& bands);

    // Whether the next `frames` calls of process at the frequencies now set may run in
    // lanes instead (CrossoverLanes): every section in the float form, all in step, and
    // every refresh among those calls keeping the coefficients as they are.
    bool runsInLanes(int frames);
    // After `frames` frames ran in lanes: the counters, and the frequency terms a refresh
    // among them would have written, as those calls of process leave them.
    void countLaneFrames(int frames);

    void reset();
    void sanitize();

private:
    void refresh();
    // Each section's c and damping from the two frequency terms.
    void setTerms(float kLo, float kHi);

    // The frequencies whose refresh was last found to keep every section as it is, while
    // no refresh has run since (a frequency's bits, or kNone), and their terms.
    static constexpr uint64_t kNone = uint64_t{1} << 32;
    uint64_t keptLo = kNone, keptHi = kNone;
    float keptTermLo = 0.0f, keptTermHi = 0.0f;
};

} // namespace dsp
