// The one-pole smoother of continuous parameters and of every effect's bypass
// crossfade, the crossfade itself, and the bank that holds an effect's smoothers.
#pragma once

#include "platform/math/fpmath.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fx {

// Held by value in the effect, one per smoothed parameter plus one for the bypass.
// Only the audio thread steps it; applyAllParameters may ask it to jump from the
// user-interface thread, hence the atomic flag.
struct ParamSmoother {
    float timeMs = 40.0f;
    float value = 0.0f;
    float coeff = fpm::exp(-0.0035618963f); // 40 ms at 44100 Hz
    float coeffComplement = 1.0f - coeff;
    std::atomic<bool> jump{true}; // the next step takes the target at once

    // New coefficients for the rate; the state restarts and the next step jumps.
    // The time in samples is divided by 1000 rather than multiplied by 0.001f, whose
    // rounding would move the pole: 44100 Hz gives exactly 1764 samples.
    void setSampleRate(float sampleRate)
    {
        coeff = fpm::exp(-6.2831855f / (sampleRate * timeMs / 1000.0f));
        coeffComplement = 1.0f - coeff;
        value = 0.0f;
        jump.store(true, std::memory_order_relaxed);
    }

    void requestJump() { jump.store(true, std::memory_order_relaxed); }

    float process(float target)
    {
        // A glide's step is a function of the value and the target alone: once a step
        // toward a target has left the value as it was, every further step toward that
        // same target would too, so the value rests there without stepping.
        const std::uint32_t targetBits = std::bit_cast<std::uint32_t>(target);
        const bool jumpNow = jump.load(std::memory_order_relaxed);
        if (targetBits == restingTarget && !jumpNow)
            return value;
        const std::uint32_t before = std::bit_cast<std::uint32_t>(value);
        if (jumpNow) {
            value = target;
            jump.store(false, std::memory_order_relaxed);
        } else {
            value = coeff * value + coeffComplement * target;
        }
        // Denormal guard: a state that has all but died out becomes exactly 0.
        if (std::fabs(value) < 1e-20f)
            value = 0.0f;
        restingTarget = !jumpNow && std::bit_cast<std::uint32_t>(value) == before ? targetBits : kNotResting;
        return value;
    }

private:
    // No float has these bits; a jump (or a new rate, which also jumps) always steps.
    static constexpr std::uint64_t kNotResting = std::uint64_t{1} << 32;
    std::uint64_t restingTarget = kNotResting; // the target whose step leaves the value as it is
};

// The bypass crossfade, the last step of every effect's processSample before the
// framework's hard clip: the wet signal in left/right is mixed with the dry samples
// (as they entered processSample) by the smoothed switch. Any bypass value other
// than 0, NaN included, counts as on.
inline void crossfadeBypass(ParamSmoother& bypass, float bypassValue, float dryLeft, float dryRight,
                            float* left, float* right)
{
    const float m = bypass.process(bypassValue != 0.0f ? 1.0f : 0.0f);
    *left = (1.0f - m) * *left + m * dryLeft;
    *right = (1.0f - m) * *right + m * dryRight;
}

// Every smoother of an effect, the bypass's first, indexed by the effect's own enum:
//
//   enum Smoother { kSmoothBypass, kSmoothGain, kNumSmoothers };
//   fx::SmootherBank<kNumSmoothers> smoothers;
//   setSampleRate:      smoothers.setSampleRate(sampleRate);
//   applyAllParameters: smoothers.jumpAllButBypass();
//   processSample:      g = smoothers.process(kSmoothGain, law(...)); ...
//                       smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
//   endBlock:           smoothers.restoreNonFinite();
template <std::size_t N> struct SmootherBank {
    static_assert(N >= 1, "the bypass smoother comes first");

    std::array<ParamSmoother, N> smoothers;

    ParamSmoother& operator[](std::size_t i) { return smoothers[i]; }
    const ParamSmoother& operator[](std::size_t i) const { return smoothers[i]; }
    float process(std::size_t i, float target) { return smoothers[i].process(target); }

    // Every smoother restarts at the rate and takes its next target at once.
    void setSampleRate(float sampleRate)
    {
        for (ParamSmoother& s : smoothers)
            s.setSampleRate(sampleRate);
    }

    // On every parameter reload the values jump to their new targets; only the bypass
    // keeps gliding, so a program change never clicks in or out of the effect.
    void jumpAllButBypass()
    {
        for (std::size_t i = 1; i < N; ++i)
            smoothers[i].requestJump();
    }

    // At the end of a block: a smoother that a non-finite target made non-finite
    // starts again from its next target instead of staying poisoned.
    void restoreNonFinite()
    {
        for (ParamSmoother& s : smoothers)
            if (!std::isfinite(s.value)) {
                s.value = 0.0f;
                s.requestJump();
            }
    }

    void crossfadeBypass(float bypassValue, float dryLeft, float dryRight, float* left, float* right)
    {
        fx::crossfadeBypass(smoothers[0], bypassValue, dryLeft, dryRight, left, right);
    }
};

} // namespace fx
