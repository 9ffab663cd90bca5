// Gain computers of the gates, the expander, the compressors and the de-esser: one
// attack / hold / release follower, with a gate target or a compressor's dB overshoot.
#pragma once

#include "effects/dsp/state_limit.h"

#include <bit>
#include <cstdint>

namespace dsp {

// The followers' states carry this offset so that a state settling on a target of 0
// stays a normal float instead of decaying through the denormal range.
inline constexpr float kFollowerOffset = 1e-25f;

// Level conversions of the effects: exp(dB*ln10/20) and ln(x)*20/ln10, with these factors.
inline constexpr float kNepersPerDb = 0.115129255f;
inline constexpr float kDbPerNeper = 8.685889f;
float dbToLinear(float dB);
float linearToDb(float linear);

// One-pole coefficient for a time constant of timeMs: exp(-1000/(timeMs*sampleRate)).
float timeCoefficient(float timeMs, float sampleRate);
// Hold length in samples, kept with its fraction: holdMs*0.001*sampleRate.
inline float holdLength(float holdMs, float sampleRate)
{
    return holdMs * 0.001f * sampleRate;
}

// Attack / hold / release follower. The owner writes sampleRate and the three time
// values (attack and release from timeCoefficient, holdSamples from holdLength); the
// block never forms them itself. With attack and release 0 the state jumps to each
// target; with holdSamples 0 no hold runs.
struct EnvelopeFollower {
    float sampleRate = 44100.0f;
    float holdCounter = 0.0f;
    float attack = 0.0f;
    float holdSamples = 0.0f;
    float release = 0.0f;
    float state = kFollowerOffset;

    // Rises with the attack (restarting the hold), then holds for holdSamples calls
    // (a fractional length holds one call more than its integer part), then releases.
    void follow(float target)
    {
        if (target > state) {
            state = target + (state - target) * attack;
            holdCounter = 0.0f;
        } else if (holdCounter < holdSamples) {
            holdCounter = holdCounter + 1.0f;
        } else {
            state = target + (state - target) * release;
        }
    }

    // Whether follow(target) would leave the follower exactly as it is, releasing toward
    // a target it already holds: then so would any number of such steps.
    bool restsAt(float target) const
    {
        return !(target > state) && !(holdCounter < holdSamples) &&
               std::bit_cast<std::uint32_t>(target + (state - target) * release) ==
                   std::bit_cast<std::uint32_t>(state);
    }

    // State back to its start (no gain change, hold not running).
    void reset();
    // Returns a non-finite state or hold counter to its reset value; otherwise no change.
    void sanitize();
};

// Gate and expander gain: the gain glides to 1 while the level is above the threshold
// and to the floor (0 for a gate) while it is at or below it.
struct GateEnvelope : EnvelopeFollower {
    // L and R are scaled in place by the followed gain; returns the new L. threshold and
    // level are linear amplitudes.
    float process(float& L, float& R, float threshold, float floor, float level)
    {
        const float target = (level > threshold ? 1.0f : floor) + kFollowerOffset;
        follow(target);
        const float gain = state - kFollowerOffset;
        L = L * gain;
        R = R * gain;
        return L;
    }
};

// Compressor gain: the state follows by how many dB the level exceeds the threshold
// (the attack governs rising reduction, hold and release falling reduction), and the
// gain reduces by state*(1 - slope) dB.
struct CompressorGain : EnvelopeFollower {
    // thresholdDb is 0 or negative; slope = 1/ratio (1: no compression); level is a
    // linear amplitude. L and R are scaled in place; returns the gain applied.
    float process(float& L, float& R, float thresholdDb, float slope, float level)
    {
        const float gain = gainFor(thresholdDb, slope, level);
        L = L * gain;
        R = R * gain;
        return gain;
    }

    // process without the samples: the follower's step and the gain.
    float gainFor(float thresholdDb, float slope, float level)
    {
        const float over = linearToDb(level + kFollowerOffset) - thresholdDb;
        // A NaN level counts as no overshoot.
        const float target = (over > 0.0f ? over : 0.0f) + kFollowerOffset;
        follow(target);
        return dbToLinear((state - kFollowerOffset) * (slope - 1.0f));
    }

    // The greatest level (the offset added) that sets no overshoot over the threshold,
    // found without a logarithm: the level 0.001 dB under it, rounded down. fpm::log lies
    // within 0.501 ulp of the logarithm, so linearToDb of a level lies within 2e-7 of its
    // decibels (within 0.0002 dB even at the largest float's 770 dB), and every level up
    // to this one lies under the threshold in linearToDb too.
    static float quietLevel(float thresholdDb);

    // As the follower's, and an overshoot beyond kStateLimitDb, which only a level no audio
    // reaches gives (3e38 gives 770 dB), goes back to the start too: kept, it would hold the
    // gain near 0 for many release times.
    void sanitize();
};

} // namespace dsp
