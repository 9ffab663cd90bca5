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
#include <initializer_list>
#include <utility>

namespace fx {

// Held by value in the effect, one per smoothed parameter plus one for the bypass.
// Only the audio thread steps it and asks it to jump (a reload's resetRunningState runs
// there); the flag and the resting input stay atomic so that a request made while no
// audio runs is seen by the next block whatever thread made it.
struct ParamSmoother {
    float timeMs = 40.0f;
    float value = 0.0f;
    float coeff = fpm::exp(-0.0035618963f); // 40 ms at 44100 Hz
    float coeffComplement = 1.0f - coeff;
    std::atomic<bool> jump{true}; // the next step takes the target at once

    // New coefficients for the rate; the state restarts and the next step jumps.
    // The time in samples is divided by 1000 rather than multiplied by 0.001f, whose
    // rounding would move the pole: 44100 Hz gives exactly 1764 samples. A law that
    // follow keeps is formed again (it may depend on the rate).
    void setSampleRate(float sampleRate)
    {
        coeff = fpm::exp(-6.2831855f / (sampleRate * timeMs / 1000.0f));
        coeffComplement = 1.0f - coeff;
        value = 0.0f;
        lawFrom = kNone;
        requestJump();
    }

    // The flag first, then no input rests any more: follow then steps and sees it.
    void requestJump()
    {
        jump.store(true);
        restingInput.store(kNone);
    }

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
        restingTarget = !jumpNow && std::bit_cast<std::uint32_t>(value) == before ? targetBits : kNone;
        restingInput.store(kNone, std::memory_order_relaxed);
        return value;
    }

    // One step toward law(input), the law formed only when the input's bits change: a
    // parameter's value as it is stored, whose law (with the sample rate) gives the
    // target. At rest toward the law of the same input it only answers the value: a
    // jump request takes the rest away, so the flag need not be read here.
    template <class Law> float follow(float input, Law&& law)
    {
        const std::uint32_t inputBits = std::bit_cast<std::uint32_t>(input);
        if (inputBits == restingInput.load(std::memory_order_relaxed)) [[likely]]
            return value;
        if (inputBits != lawFrom) {
            lawTarget = law(input);
            lawFrom = inputBits;
        }
        process(lawTarget);
        if (restingTarget != kNone) {
            // Coming to rest. A jump requested meanwhile may have taken the rest away
            // before this store: read the flag after it (both in one order with the
            // request's two stores) and take the rest away again if it is set.
            restingInput.store(inputBits);
            if (jump.load())
                restingInput.store(kNone);
        }
        return value;
    }

    // Whether follow(input, law) would answer the value as it is, without a step: at
    // rest toward the law of this same input. A whole-call path that reads its inputs
    // once may then take the value for every frame of the call.
    bool restsAt(float input) const
    {
        return std::bit_cast<std::uint32_t>(input) == restingInput.load(std::memory_order_relaxed);
    }

    // Whether process(target) would answer the value as it is, without a step: at rest
    // toward this same target, no jump requested.
    bool restsToward(float target) const
    {
        return std::bit_cast<std::uint32_t>(target) == restingTarget && !jump.load(std::memory_order_relaxed);
    }

private:
    // No float has these bits: nothing rests and no law is kept. A jump (or a new rate,
    // which also jumps) always steps.
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32;
    std::uint64_t restingTarget = kNone;            // the target whose step leaves the value as it is
    std::atomic<std::uint64_t> restingInput{kNone}; // the input of follow whose law is that target
    std::uint64_t lawFrom = kNone;                  // the input whose law lawTarget holds
    float lawTarget = 0.0f;
};

// The bypass crossfade's mix: the wet signal in left/right mixed with the dry samples
// by the dry share m, (1 - m) * wet + m * dry.
inline void mixBypass(float m, float dryLeft, float dryRight, float* left, float* right)
{
    if (std::bit_cast<std::uint32_t>(m) == 0) {
        // Off and settled at +0: (1 - 0) * wet is wet (the addition quiets a signalling
        // NaN as the product would), and 0 * dry still brings a NaN, an infinity's NaN
        // and the sign of a zero in as the full mix does.
        *left = *left + 0.0f * dryLeft;
        *right = *right + 0.0f * dryRight;
        return;
    }
    *left = (1.0f - m) * *left + m * dryLeft;
    *right = (1.0f - m) * *right + m * dryRight;
}

// The bypass crossfade, the last step of every effect's processSample before the
// framework's hard clip: the wet signal in left/right is mixed with the dry samples
// (as they entered processSample) by the smoothed switch. Any bypass value other
// than 0, NaN included, counts as on.
inline void crossfadeBypass(ParamSmoother& bypass, float bypassValue, float dryLeft, float dryRight,
                            float* left, float* right)
{
    mixBypass(bypass.follow(bypassValue, [](float v) { return v != 0.0f ? 1.0f : 0.0f; }), dryLeft, dryRight,
              left, right);
}

// Every smoother of an effect, the bypass's first, indexed by the effect's own enum:
//
//   enum Smoother { kSmoothBypass, kSmoothGain, kNumSmoothers };
//   fx::SmootherBank<kNumSmoothers> smoothers;
//   setSampleRate:      smoothers.setSampleRate(sampleRate);
//   resetRunningState:  smoothers.jumpAllButBypass();
//   processSample:      g = smoothers.follow(kSmoothGain, *this, kGain, law); ...
//                       smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
//   endBlock:           smoothers.restoreNonFinite();
template <std::size_t N> struct SmootherBank {
    static_assert(N >= 1, "the bypass smoother comes first");

    std::array<ParamSmoother, N> smoothers;

    ParamSmoother& operator[](std::size_t i) { return smoothers[i]; }
    const ParamSmoother& operator[](std::size_t i) const { return smoothers[i]; }
    float process(std::size_t i, float target) { return smoothers[i].process(target); }
    // Smoother i toward law(lawValue) of parameter `index` of the plug-in, the law formed
    // again only when the parameter's value changes (or the rate):
    //   const float mix = smoothers.follow(kSmoothMix, *this, kMix, [](float v) { return v * v; });
    template <class Plugin, class Law> float follow(std::size_t i, const Plugin& plugin, int index, Law&& law)
    {
        return smoothers[i].follow(plugin.param(index),
                                   [&](float value) { return law(plugin.lawValueOf(index, value)); });
    }

    // Whether smoother i rests at the law of parameter `index`'s value as it is stored
    // (follow would answer smoothers[i].value unchanged).
    template <class Plugin> bool restsAt(std::size_t i, const Plugin& plugin, int index) const
    {
        return smoothers[i].restsAt(plugin.param(index));
    }
    // Whether every smoother of the pairs {smoother, parameter} rests so: the knobs of a
    // whole-call path.
    template <class Plugin>
    bool allRestAt(const Plugin& plugin, std::initializer_list<std::pair<std::size_t, int>> knobs) const
    {
        for (const auto& [i, index] : knobs)
            if (!restsAt(i, plugin, index))
                return false;
        return true;
    }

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

    // Whether crossfadeBypass at this bypass value rests with the effect fully in, a dry
    // share of +0: the crossfade then only adds 0 * dry.
    bool bypassRestsIn(float bypassValue) const
    {
        return smoothers[0].restsAt(bypassValue) && std::bit_cast<std::uint32_t>(smoothers[0].value) == 0;
    }
};

} // namespace fx
