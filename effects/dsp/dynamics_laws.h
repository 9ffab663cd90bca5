// The knob laws of the dynamics effects (limiter, compressor, expander, gate): what a
// parameter value in 0..1 means as a gain, a level in dB, a time or a frequency.
#pragma once

#include "platform/math/fpmath.h"

namespace dsp {

// -20..+20 dB, 0 dB at 0.5: 2^((v-0.5)*2*log2(10)).
inline float knobGain(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

// -40..0 dB; the top of the knob is exactly 0 dB rather than a hair below it.
inline float thresholdDb(float v)
{
    const float dB = (1.0f - v) * -40.0f;
    return dB > -0.001f ? 0.0f : dB;
}

// 1/ratio along a cube-root knob: 1 (1:1) at 0, 0.1 (10:1) at 1. The expander takes
// the same value as its floor gain.
inline float ratioSlope(float v)
{
    return (1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f;
}

// -40..0 dB below the middle, 0..+3 dB above it.
inline float clipDb(float v)
{
    return v < 0.5f ? (0.5f - v) * -80.0f : (v - 0.5f) * 6.0f;
}

inline float attackMs(float v)
{
    return v * v * 199.9f + 0.1f;
}

inline float holdMs(float v)
{
    return v * v * 1000.0f;
}

inline float releaseMs(float v)
{
    return v * v * 950.0f + 50.0f;
}

// The detector's high-pass corner, 10..2000 Hz.
inline float lowCutHz(float v)
{
    return v * v * 1990.0f + 10.0f;
}

} // namespace dsp
