// The tilt equaliser's filter: a one-pole low-pass splits the signal at 1.4 times the set
// frequency, and the low part is raised while the rest is lowered by as many decibels.
#pragma once

#include <bit>
#include <cstdint>

namespace seesaw {

struct TiltFilter {
    float sampleRate = 44100.0f;
    float rangeDb = 0.0f; // the tilt's full swing; the owner sets 12 with the rate
    float inputCoeff = 0.0f;
    float feedbackCoeff = 0.0f;
    float lowState = 0.0f;

    // x through the filter at fNorm = f/fs (the set frequency, split at 1.4 times it)
    // with the tilt -1..1: low part +tilt*rangeDb dB, high part -tilt*rangeDb dB.
    float process(float x, float fNorm, float tilt)
    {
        // The split's coefficients are the same for the same frequency and rate.
        if (std::bit_cast<std::uint32_t>(fNorm) != splitNorm ||
            std::bit_cast<std::uint32_t>(sampleRate) != splitRate)
            formSplit(fNorm);
        const float low = splitInput * x + splitFeedback * lowState;
        lowState = low;
        if (tilt != gainsTilt || rangeDb != gainsRange)
            formGains(tilt);
        const float y = (highGain - 1.0f) * (x - low) + ((lowGain - 1.0f) * low + x);
        lowState = flushTiny(lowState);
        return y;
    }

    // A state that is not finite or lies beyond dsp::kStateLimit goes back to zero.
    void sanitize();

private:
    // The bilinear one-pole at the radian split frequency; its two coefficients sum to
    // 1, so DC passes the low-pass at unity.
    void formSplit(float fNorm);
    // The two gains of a tilt.
    void formGains(float tilt);

    static float flushTiny(float v) { return (v < 1e-20f && v > -1e-20f) ? 0.0f : v; }

    // The split's coefficients as the step uses them (inputCoeff and feedbackCoeff hold
    // them flushed of values below 1e-20), and the frequency and rate they were formed
    // for: none at first (no float has these bits).
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32;
    std::uint64_t splitNorm = kNone;
    std::uint64_t splitRate = kNone;
    float splitInput = 0.0f;
    float splitFeedback = 0.0f;
    // The two gains of the last tilt; the same tilt gives the same gains, so the
    // exponentials are formed only when it changes (while the tilt glides).
    float gainsTilt = 0.0f;
    float gainsRange = 0.0f;
    float lowGain = 1.0f;
    float highGain = 1.0f;
};

} // namespace seesaw
