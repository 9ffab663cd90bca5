// Sample-rate set-up, reset and recovery of the lookahead limiter.
#include "effects/dsp/limiter.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <cmath>

namespace dsp {

float limiterCoefficient(float timeMs, float sampleRate)
{
    return fpm::pow(0.01f, 1000.0f / (timeMs * sampleRate));
}

void LookaheadLimiter::setSampleRate(float fs)
{
    sampleRate = fs;
    const float samples = fs * 0.0015f;
    if (!(samples > 0.0f)) {
        lookahead = 0;
        attack = 0.0f;
    } else if (samples >= static_cast<float>(kMaxLookahead)) {
        // Above about 682 kHz the lines are shorter than 1.5 ms: the lookahead is what they
        // hold, and the attack reaches 99 % within it so peaks still meet the threshold.
        lookahead = kMaxLookahead;
        attack = fpm::pow(0.01f, 1.0f / static_cast<float>(kMaxLookahead));
    } else {
        lookahead = static_cast<uint32_t>(samples);
        attack = limiterCoefficient(1.5f, fs);
    }
}

void LookaheadLimiter::reset()
{
    envelope = 1.0f;
    heldPeak = 1.0f;
    peakAge = 0;
    writeIndex = 0;
    lineL.fill(0.0f);
    lineR.fill(0.0f);
}

void LookaheadLimiter::sanitize()
{
    // A huge peak would otherwise hold the gain near 0 for many release times.
    if (!isUsableState(envelope))
        envelope = 1.0f;
    if (!isUsableState(heldPeak))
        heldPeak = 1.0f;
}

} // namespace dsp
