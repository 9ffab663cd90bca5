// The tilt equaliser's filter: a one-pole low-pass splits the signal at 1.4 times the set
// frequency, and the low part is raised while the rest is lowered by as many decibels.
#pragma once

namespace seesaw {

struct TiltFilter {
    float sampleRate = 44100.0f;
    float rangeDb = 0.0f; // the tilt's full swing; the owner sets 12 with the rate
    float inputCoeff = 0.0f;
    float feedbackCoeff = 0.0f;
    float lowState = 0.0f;

    // x through the filter at fNorm = f/fs (the set frequency, split at 1.4 times it)
    // with the tilt -1..1: low part +tilt*rangeDb dB, high part -tilt*rangeDb dB.
    float process(float x, float fNorm, float tilt);

    // A state that is not finite or lies beyond dsp::kStateLimit goes back to zero (the
    // coefficients are formed at every call).
    void sanitize();

private:
    // The two gains of the last tilt; the same tilt gives the same gains, so the
    // exponentials are formed only when it changes (while the tilt glides).
    float gainsTilt = 0.0f;
    float gainsRange = 0.0f;
    float lowGain = 1.0f;
    float highGain = 1.0f;
};

} // namespace seesaw
