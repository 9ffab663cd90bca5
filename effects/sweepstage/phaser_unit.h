// One channel of the phaser: a chain of up to twelve first-order all-pass stages with
// feedback, whose common corner frequency sweeps exponentially between 100 Hz and a
// ceiling, mixed with the dry input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sweepstage {

struct PhaserUnit {
    static constexpr int32_t kMaxStages = 12;
    // pi * 100 Hz: the sweep floor as a position w = pi*f/fs is this over the rate.
    static constexpr float kFloorTerm = 314.15927f;

    float sampleRate = 44100.0f;
    float range = 2.0f;    // ceiling / floor, 2..20
    float feedback = 0.0f; // gain of the chain's last output added to the input
    float mix = 0.0f;      // share of the chain in the output
    float position = kFloorTerm / 44100.0f;
    float floor = kFloorTerm / 44100.0f;
    float ceiling = 2.0f * kFloorTerm / 44100.0f;
    float rate = 0.0f;       // Hz, one whole up-and-down cycle per 1/rate seconds
    float stepFactor = 1.0f; // applied to position every sample
    float upFactor = 1.0f;   // the climbing factor; stepFactor is it or its reciprocal
    float downFactor = 1.0f;
    bool descending = false;
    int32_t stages = 2;
    float lastOut = 0.0f; // output of the last stage in use at the previous sample
    std::array<float, kMaxStages> inState{};
    std::array<float, kMaxStages> outState{};

    // Clears every stage and restarts the sweep at the floor (the direction stays).
    void setSampleRate(float fs);
    // After rate, range or the sample rate changed: the ceiling, the step factors for
    // a period of 1/rate, and the position brought back inside floor..ceiling.
    void updateSweep();
    // The sweep starts again at 100 Hz; the stages keep their states.
    void restartSweep() { position = floor; }

    float process(float x)
    {
        const float a = (1.0f - position) / (1.0f + position);
        float v = x + feedback * lastOut;
        const std::size_t n = stagesInUse();
        for (std::size_t k = 0; k < n; ++k) {
            const float y = (v + outState[k]) * a - inState[k];
            inState[k] = v;
            outState[k] = y;
            v = y;
        }
        lastOut = v;

        // At either end the sweep turns. The position stops at the end it crossed, so
        // the sweep runs the same whatever the host's block size (the block-rate
        // updateSweep would otherwise trim the overshoot only when a block starts).
        position *= stepFactor;
        if (position < floor || position > ceiling) {
            position = position < floor ? floor : ceiling;
            descending = !descending;
            stepFactor = descending ? downFactor : upFactor;
        }

        const float out = (1.0f - mix) * x + mix * lastOut;
        // Denormal guard on every stage in use, after the output is taken.
        for (std::size_t k = 0; k < n; ++k) {
            inState[k] = flushTiny(inState[k]);
            outState[k] = flushTiny(outState[k]);
        }
        lastOut = flushTiny(lastOut);
        return out;
    }

    // Stage states that are not finite or lie beyond dsp::kStateLimit (a NaN, infinite or
    // huge input) go back to zero, a non-finite position to the floor; a healthy unit is
    // left as it is.
    void sanitize();

    // The stage count, held to the size of the state arrays.
    std::size_t stagesInUse() const
    {
        return static_cast<std::size_t>(stages < 0 ? 0 : stages < kMaxStages ? stages : kMaxStages);
    }

    static float flushTiny(float v) { return (v < 1e-20f && v > -1e-20f) ? 0.0f : v; }
};

} // namespace sweepstage
