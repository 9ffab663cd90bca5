// Level conversions, time laws and recovery of the dynamics followers.
#include "effects/dsp/dynamics.h"

#include "platform/math/fpmath.h"

#include <cmath>

namespace dsp {

float dbToLinear(float dB)
{
    return fpm::exp(dB * kNepersPerDb);
}

float linearToDb(float linear)
{
    return fpm::log(linear) * kDbPerNeper;
}

float timeCoefficient(float timeMs, float sampleRate)
{
    return fpm::exp(-1000.0f / (timeMs * sampleRate));
}

void EnvelopeFollower::reset()
{
    holdCounter = 0.0f;
    state = kFollowerOffset;
}

void EnvelopeFollower::sanitize()
{
    if (!std::isfinite(state))
        state = kFollowerOffset;
    if (!std::isfinite(holdCounter))
        holdCounter = 0.0f;
}

void CompressorGain::sanitize()
{
    EnvelopeFollower::sanitize();
    if (state > kStateLimitDb)
        reset();
}

} // namespace dsp
