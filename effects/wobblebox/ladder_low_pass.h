// The auto-filter's four-pole ladder low-pass, stereo: four trapezoidal one-pole
// stages in a loop with resonance feedback, solved for the last stage in one step,
// with a soft saturation applied as a gain on the input.
#pragma once

#include <array>

namespace wobblebox {

struct LadderLowPass {
    float g = 0.0f;    // tan(pi*fc/fs), the integrators' gain (the owner forms it)
    float k = 0.0f;    // resonance feedback, 0..4.4444447
    float gain = 1.0f; // output gain
    float prevInL = 0.0f, prevInR = 0.0f;
    std::array<float, 4> stateL{}; // integrator states s1..s4
    std::array<float, 4> stateR{};

    // One stereo frame in place; the channels do not interact.
    void process(float& left, float& right)
    {
        left = channel(left, prevInL, stateL);
        right = channel(right, prevInR, stateR);
    }

    // A channel whose states are not finite or lie beyond dsp::kStateLimit goes back to
    // zero; a healthy filter is left as it is.
    void sanitize();

private:
    float channel(float x, float& prev, std::array<float, 4>& s) const
    {
        // The saturation is estimated from the half-sample average input and the last
        // stage's state: tanh(z)/z by its Pade ratio.
        const float z = 0.5f * (x + prev) - k * s[3];
        prev = x;
        const float w = z * z;
        const float sat = ((w + 105.0f) * w + 945.0f) / ((15.0f * w + 420.0f) * w + 945.0f);

        const float b = 1.0f / (1.0f + g);
        const float gb = g * b;
        const float gb2 = gb * gb;
        const float gb3 = gb2 * gb;
        const float gb4 = gb3 * gb;
        const float y4 = (s[3] * b + s[2] * gb * b + s[1] * gb2 * b + s[0] * gb3 * b + x * sat * gb4) /
                         (1.0f + k * sat * gb4);
        const float u = (x - k * y4) * sat;
        const float g2 = 2.0f * g;
        const float y1 = (g * u + s[0]) * b;
        s[0] = flushTiny(s[0] + g2 * (u - y1));
        const float y2 = (g * y1 + s[1]) * b;
        s[1] = flushTiny(s[1] + g2 * (y1 - y2));
        const float y3 = (g * y2 + s[2]) * b;
        s[2] = flushTiny(s[2] + g2 * (y2 - y3));
        s[3] = flushTiny(s[3] + g2 * (y3 - y4));
        return y4 * gain;
    }

    // Denormal guard: a state that has all but died out becomes exactly 0.
    static float flushTiny(float v) { return (v < 1e-20f && v > -1e-20f) ? 0.0f : v; }
};

} // namespace wobblebox
