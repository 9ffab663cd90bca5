// Level and gain meters of a metered effect: the audio thread accumulates peaks and
// gain minima per block and publishes them; the editor fetches and resets them at idle.
#pragma once

#include <array>
#include <atomic>
#include <cmath>

namespace dsp {

struct MeterBank {
    static constexpr int kCount = 6;

    // Written by the audio thread at the end of a block, read and reset by the editor.
    std::array<std::atomic<float>, kCount> published{};
    // Accumulated during a block on the audio thread only.
    std::array<float, kCount> running{};
    // What a fetched or idle meter shows: 0 for a peak, 1 for a gain.
    std::array<float, kCount> resetValues{};

    // Published values start at zero.
    explicit MeterBank(const std::array<float, kCount>& resets);

    // Audio thread, at the start of a block: accumulation continues from the published values,
    // so a value the editor has not fetched keeps growing over the following blocks.
    void beginBlock();
    // Audio thread, at the end of a block.
    void endBlock();
    // On every parameter reload (resetRunningState, audio thread): published = resetValues.
    void resetPublished();

    // Audio thread: a peak meter takes the running maximum of |sample|, a gain meter the
    // running minimum. A NaN sample or gain leaves the meter as it was.
    // Written as selects rather than conditional stores, so they compile to max/min
    // instructions: on noisy audio a branch here mispredicts at every other sample.
    void raisePeak(int index, float sample)
    {
        const float a = std::fabs(sample);
        running[index] = a > running[index] ? a : running[index];
    }
    void lowerGain(int index, float gain) { running[index] = gain < running[index] ? gain : running[index]; }

    // Editor (getMeter): the published value, or the reset value while bypassed, and the
    // published value goes back to its reset value either way. 0 for an index outside 0..5.
    float fetch(int index, bool bypassed);
};

} // namespace dsp
