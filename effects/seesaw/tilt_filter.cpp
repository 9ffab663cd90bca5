// The tilt filter's step.
#include "tilt_filter.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <cmath>

namespace seesaw {

namespace {

float flushTiny(float v)
{
    return (v < 1e-20f && v > -1e-20f) ? 0.0f : v;
}

} // namespace

float TiltFilter::process(float x, float fNorm, float tilt)
{
    // The bilinear one-pole at the radian split frequency w; the two coefficients sum
    // to 1, so DC passes the low-pass at unity.
    const float w = fNorm * 1.4f * 6.2831855f * sampleRate;
    const float d = 1.0f / (w + 3.0f * sampleRate);
    inputCoeff = 2.0f * w * d;
    feedbackCoeff = (3.0f * sampleRate - w) * d;
    const float low = inputCoeff * x + feedbackCoeff * lowState;
    lowState = low;

    if (tilt != gainsTilt || rangeDb != gainsRange) {
        // 8.65617 is 6/ln 2: a factor 2^(dB/6), close to dB decibels.
        const float dB = tilt * rangeDb;
        lowGain = fpm::exp(dB / 8.65617f);
        highGain = fpm::exp((dB * -1.0f) / 8.65617f);
        gainsTilt = tilt;
        gainsRange = rangeDb;
    }
    const float y = (highGain - 1.0f) * (x - low) + ((lowGain - 1.0f) * low + x);

    inputCoeff = flushTiny(inputCoeff);
    feedbackCoeff = flushTiny(feedbackCoeff);
    lowState = flushTiny(lowState);
    return y;
}

void TiltFilter::sanitize()
{
    if (!dsp::isUsableState(lowState))
        lowState = 0.0f;
    if (!std::isfinite(lowGain) || !std::isfinite(highGain)) {
        gainsTilt = gainsRange = 0.0f;
        lowGain = highGain = 1.0f;
    }
}

} // namespace seesaw
