// The signal generator's noise: white noise from a 15-bit generator of its own, and
// pink noise through an economy three-pole filter.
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

    // 0..32767 from the Windows run-time's rand() recurrence, kept in the instance: the
    // run-time's own state is per thread (the audio thread's never sees the creation
    // seed), glibc's rand() is 31 bits wide and takes a lock, and every build must give
    // the same samples. From the state 1 it gives what rand() gives on a fresh thread.
    std::uint32_t state = 1;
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

} // namespace tonesource
