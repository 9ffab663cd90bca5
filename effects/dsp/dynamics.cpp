// Level conversions, time laws and recovery of the dynamics followers.
#include "effects/dsp/dynamics.h"

#include "platform/math/fpmath.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

float CompressorGain::quietLevel(float thresholdDb)
{
    const double level = fpm::exp((thresholdDb - 0.001) / 20.0 * 2.302585092994046);
    const float rounded = static_cast<float>(level);
    // Down to the float below where the rounding went up (a positive level's next float
    // down is the one with its bits less one).
    return rounded > level ? std::bit_cast<float>(std::bit_cast<std::uint32_t>(rounded) - 1u) : rounded;
}

void CompressorGain::sanitize()
{
    EnvelopeFollower::sanitize();
    if (state > kStateLimitDb)
        reset();
}

} // namespace dsp
