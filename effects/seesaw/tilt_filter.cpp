// The tilt filter's coefficients and recovery.
#include "tilt_filter.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <cmath>

namespace seesaw {

// Input and feedback weights always sum to 1; at 44100 Hz and a 1000 Hz split, w is about 8796 and
// they come to about 0.125 and 0.875.
void TiltFilter::formSplit(float fNorm)
{
    const float w = fNorm * 1.4f * 6.2831855f * sampleRate;
    const float d = 1.0f / (w + 3.0f * sampleRate);
    splitInput = 2.0f * w * d;
    splitFeedback = (3.0f * sampleRate - w) * d;
    inputCoeff = flushTiny(splitInput);
    feedbackCoeff = flushTiny(splitFeedback);
    splitNorm = std::bit_cast<std::uint32_t>(fNorm);
    splitRate = std::bit_cast<std::uint32_t>(sampleRate);
}

void TiltFilter::formGains(float tilt)
{
    // 8.65617 is 6/ln 2: a factor 2^(dB/6), close to dB decibels.
    const float dB = tilt * rangeDb;
    // The two gains are reciprocals: tilt 1 with a 12 dB range gives about 4.0 and 0.25.
    lowGain = fpm::exp(dB / 8.65617f);
    highGain = fpm::exp((dB * -1.0f) / 8.65617f);
    gainsTilt = tilt;
    gainsRange = rangeDb;
}

void TiltFilter::sanitize()
{
    if (!dsp::isUsableState(lowState))
        lowState = 0.0f;
    if (!std::isfinite(lowGain) || !std::isfinite(highGain)) {
        // Tilt 0 yields unity gains, so the recorded inputs match the reset gains.
        gainsTilt = gainsRange = 0.0f;
        lowGain = highGain = 1.0f;
    }
}

} // namespace seesaw
