// The signal generator's noise: white noise from a 15-bit generator that every
// instance on a thread shares, and pink noise through an economy three-pole filter.
#pragma once

#include <cmath>
#include <cstdint>

namespace tonesource {

struct NoiseSource {
    int bits = 15; // the generator's width
    float maxValue = 32767.0f;
    float third = 10923.0f;
    float scale = 1.0f / 32767.0f;
    float pink0 = 0.0f;
    float pink1 = 0.0f;
    float pink2 = 0.0f;

    // 0..32767 from the Windows run-time's rand() recurrence, with a state per thread
    // as the run-time keeps it (the audio thread's never sees the creation seed): every
    // instance that renders on a thread draws from that thread's sequence, so two of
    // them never play the same noise. Our own recurrence, because glibc's rand() is 31
    // bits wide and takes a lock, and every build must give the same samples. From the
    // start state it gives what rand() gives on a fresh thread.
    static constexpr std::uint32_t kStartState = 1;
    // The working copy of the thread's state while a block renders: taken with
    // threadNoiseState() before the block, given back with setThreadNoiseState() after.
    std::uint32_t state = kStartState;
    int draw()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }

    // White noise in -0.99997..1.00009, one value per call; pink noise filters it.
    // The pink states move only while pink noise is drawn.
    float next(bool pink)
    {
        const float r = static_cast<float>(draw());
        const float w = (r * (1.0f / 32768.0f) * 3.0f * third * 2.0f - (third - 1.0f) * 3.0f) * scale;
        if (!pink)
            return w;
        pink0 = pink0 * 0.99765f + w * 0.099046f;
        pink1 = w * 0.296516f + pink1 * 0.963f;
        pink2 = pink2 * 0.57f + w * 1.05269f;
        return (pink1 + pink0 + pink2 + w * 0.1848f) * 0.16f;
    }

    void reset() { pink0 = pink1 = pink2 = 0.0f; }
    void sanitize()
    {
        if (!std::isfinite(pink0) || !std::isfinite(pink1) || !std::isfinite(pink2))
            reset();
    }
};

// The generator state of the calling thread (kStartState on a thread that never drew)
// and its replacement. No allocation, no lock.
std::uint32_t threadNoiseState();
void setThreadNoiseState(std::uint32_t state);

} // namespace tonesource
