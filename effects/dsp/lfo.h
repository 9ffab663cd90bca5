// The effects' low-frequency oscillator: a phase accumulator in radians with six wave
// shapes, bipolar (-1..1) or unipolar (mapped to min..max), read once per sample.
#pragma once

#include "platform/math/fpmath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace dsp {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

// Any other value of the underlying type is allowed and gives a constant output.
enum class LfoShape : int32_t { Sine = 0, Cosine = 1, Triangle = 2, Square = 3, RampUp = 4, RampDown = 5 };

// The phase step of a rate: rateHz / sampleRate * 2pi, in this order.
inline float lfoIncrement(float rateHz, float sampleRate)
{
    return rateHz / sampleRate * kTwoPi;
}

// The owner writes shape, bipolar, min and max, the increment (lfoIncrement) before each
// step, and phase = 0 to restart the wave. The increment stays below 2pi (rates far below
// the sample rate): the phase wraps once per step.
struct Lfo {
    LfoShape shape = LfoShape::Sine;
    bool bipolar = false;
    float phase = 0.0f; // radians, 0..2pi
    float increment = 0.0f;
    float min = 0.0f; // unipolar output range
    float max = 1.0f;

    // The output at the current phase, then the phase advances. At phase 0: Sine 0,
    // Cosine 1, Triangle -1, Square +1, RampUp -1, RampDown +1 (unipolar 0.5, 1, 0, 1, 0, 1).
    float next()
    {
        const float p = phase;
        float s = 0.0f; // bipolar value
        float u = 0.0f; // unipolar value
        switch (shape) {
        case LfoShape::Sine:
            s = fpm::sin(p);
            u = (s + 1.0f) * 0.5f;
            break;
        case LfoShape::Cosine:
            s = fpm::cos(p);
            u = (s + 1.0f) * 0.5f;
            break;
        case LfoShape::Triangle: {
            float a = p / kPi;
            if (a > 1.0f)
                a = 1.0f - (a - 1.0f);
            u = a;
            s = (a - 0.5f) * 2.0f;
            break;
        }
        case LfoShape::Square:
            // +1 up to and including pi.
            s = p > kPi ? -1.0f : 1.0f;
            u = (s + 1.0f) * 0.5f;
            break;
        case LfoShape::RampUp: {
            const float a = p / kTwoPi;
            u = a;
            s = (a - 0.5f) * 2.0f;
            break;
        }
        case LfoShape::RampDown: {
            const float a = 1.0f - p / kTwoPi;
            u = a;
            s = (a - 0.5f) * 2.0f;
            break;
        }
        }
        const float out = bipolar ? s : (max - min) * u + min;
        skip();
        return out;
    }

    // The phase advances as next() advances it, without the output: for an owner whom
    // the wave's value at this step cannot reach.
    void skip()
    {
        float q = phase + increment;
        if (q >= kTwoPi)
            q -= kTwoPi;
        // A non-finite rate (a NaN parameter, a host's bogus tempo) would leave the phase
        // NaN for good; the wave restarts instead.
        phase = std::fabs(q) <= FLT_MAX ? q : 0.0f;
    }

    // next() `count` times into out. A bipolar sine from a finite phase at a finite step
    // of at most a turn cannot leave the phase non-finite (no such step reaches past
    // FLT_MAX), so its run goes without that check: the phase's chain from one step to
    // the next is then one addition, and the sines of the steps overlap.
    void fill(float* out, int count)
    {
        const float step = increment;
        if (shape != LfoShape::Sine || !bipolar || !(std::fabs(phase) <= FLT_MAX) ||
            !(std::fabs(step) <= kTwoPi)) {
            for (int k = 0; k < count; ++k)
                out[k] = next();
            return;
        }
        float p = phase;
        for (int k = 0; k < count; ++k) {
            out[k] = fpm::sin(p);
            p += step;
            if (p >= kTwoPi)
                p -= kTwoPi;
        }
        phase = p;
    }

    // Restarts the wave at phase 0.
    void reset() { phase = 0.0f; }
    // A non-finite phase (written by an owner) goes back to 0; otherwise no change.
    void sanitize()
    {
        if (!std::isfinite(phase))
            phase = 0.0f;
    }
};

} // namespace dsp
