// The detector of the sidechain dynamics effects (compressor, expander, gate): the main
// signal or the sidechain inputs, scaled by a trim gain and high-passed at the low cut;
// its level is the larger magnitude of its two channels.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/state_limit.h"

#include <cmath>

namespace dsp {

struct SidechainDetector {
    BiquadHighPass highPassL;
    BiquadHighPass highPassR;
    // The last frame's high-passed samples: what Listen plays and its input meters show.
    float left = 0.0f;
    float right = 0.0f;

    // mainL/R: the main samples after the input gain; sideL/R: the sidechain inputs,
    // which do not pass the input gain. Returns the level.
    float process(float mainL, float mainR, float sideL, float sideR, bool external, float trim,
                  float cornerHz, float sampleRate)
    {
        return process(
            mainL, mainR, sideL, sideR, external, trim, [cornerHz] { return cornerHz; }, sampleRate);
    }
    // The same with the corner asked for (cornerHz()) only when the sections refresh.
    template <class Corner>
    float process(float mainL, float mainR, float sideL, float sideR, bool external, float trim,
                  Corner&& cornerHz, float sampleRate)
    {
        const float dL = (external ? sideL : mainL) * trim;
        const float dR = (external ? sideR : mainR) * trim;
        // The sections read their frequency term only when they refresh (both together),
        // so the corner and its tangent are formed only then.
        if (highPassL.counter == 0 || highPassR.counter == 0)
            highPassL.c = highPassR.c = frequencyTerm(cornerHz() / (sampleRate * 0.5f));
        left = highPassL.process(dL);
        right = highPassR.process(dR);
        const float aL = std::fabs(left);
        const float aR = std::fabs(right);
        return aL > aR ? aL : aR;
    }

    // Filter state that is not finite or lies beyond kStateLimit (a NaN or a huge input)
    // back to silence.
    void sanitize()
    {
        highPassL.sanitize();
        highPassR.sanitize();
        if (!isUsableState(left))
            left = 0.0f;
        if (!isUsableState(right))
            right = 0.0f;
    }
};

} // namespace dsp
