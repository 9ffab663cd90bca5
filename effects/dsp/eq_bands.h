// Equaliser bands of the channel strips and the parametric equaliser: a bell and two
// shelves, each taking the sample with the band's frequency, shape and gain controls.
#pragma once

#include "effects/dsp/biquad.h"

namespace dsp {

// Scale of a band's contribution from its gain control (0..1, 0.5 flat): -1..1 maps to a
// cut down to a factor 0.25 and a boost up to a factor 4 where the band passes fully.
inline float bandGainScale(float gain)
{
    const float g = 2.0f * (gain - 0.5f);
    return g < 0.0f ? g * 0.75f : g * 3.0f;
}

// Bell: x plus the band-pass at fNorm scaled by the gain; q 0..1 narrows it (damping
// 1.4142135 down to 0.1). fNorm and q are read only on the calls that refresh the
// coefficients (the first, then every 128th).
struct PeakingBand {
    BandSplit split;

    float process(float x, float fNorm, float q, float gain)
    {
        const float G = bandGainScale(gain);
        float K = 0.0f;
        if (split.refreshDue()) {
            K = frequencyTerm(fNorm);
            split.damping = kButterworthDamping - q * 1.3142135f;
        }
        const float band = split.process(x, K);
        return x + band * G;
    }

    void reset() { split.reset(); }
    void sanitize() { split.sanitize(); }
};

// Low shelf: x + (lowPass + h*bandPass)*G with h = 0.5 - 0.5q, so q 0 adds half the
// band-pass at the corner (a bump) and q 1 gives a plain shelf. Butterworth sections.
struct LowShelf {
    ButterworthLowPass low;
    BandSplit split;

    float process(float x, float fNorm, float q, float gain)
    {
        // The sections read the frequency only when they refresh, and they always refresh
        // together, so the tangent is formed only then.
        float K = 1.0f;
        if (low.counter == 0 || split.refreshDue())
            K = frequencyTerm(fNorm);
        const float h = 0.5f - 0.5f * q;
        const float G = bandGainScale(gain);
        const float lowOut = low.process(x, 1.0f / K);
        const float band = split.process(x, K);
        return x + (lowOut + h * band) * G;
    }

    void reset()
    {
        low.reset();
        split.reset();
    }
    void sanitize()
    {
        low.sanitize();
        split.sanitize();
    }
};

// High shelf: as the low shelf with a Butterworth high-pass in place of the low-pass.
struct HighShelf {
    ButterworthHighPass high;
    BandSplit split;

    float process(float x, float fNorm, float q, float gain)
    {
        float K = 1.0f;
        if (high.counter == 0 || split.refreshDue())
            K = frequencyTerm(fNorm);
        const float h = 0.5f - 0.5f * q;
        const float G = bandGainScale(gain);
        const float highOut = high.process(x, K);
        const float band = split.process(x, K);
        return x + (highOut + h * band) * G;
    }

    void reset()
    {
        high.reset();
        split.reset();
    }
    void sanitize()
    {
        high.sanitize();
        split.sanitize();
    }
};

} // namespace dsp
