// Allocation, reset and recovery of the modulated delay.
#include "effects/dsp/modulated_delay.h"

#include "effects/dsp/state_limit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dsp {

// Clears every field first, so an early return or a failed allocation leaves a silent line of
// capacity 0; the LFO phase is not touched.
void ModulatedDelay::init(float rate, float maxDelayMs)
{
    buffer = std::vector<float>();
    capacity = 0;
    sampleRate = lfoSampleRate = rate;
    writeIndex = 0;
    delaySamples = 0.0f;
    readIndex = 0;
    frac = 0.0f;
    fracComplement = 1.0f;
    lastRead = 0.0f;
    lastOut = 0.0f;
    feedback = 0.0f;

    // Twice the longest delay, in single precision and in this order: 10 ms at 44100 Hz asks for
    // about 882 floats.
    const float samples = maxDelayMs * 2.0f * 0.001f * rate;
    // The negated test also rejects a NaN size, and the upper bound keeps the conversion to
    // int32_t in range.
    if (!(samples >= 1.0f && samples < 2147483520.0f))
        return;
    const auto n = static_cast<int32_t>(samples);
    try {
        buffer.assign(static_cast<std::size_t>(n), 0.0f);
        // Set only once assign has succeeded, so a bad_alloc leaves capacity at 0.
        capacity = n;
    } catch (const std::bad_alloc&) {
        buffer = std::vector<float>();
    }
}

void ModulatedDelay::reset()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    readIndex = 0;
    delaySamples = 0.0f;
    frac = 0.0f;
    fracComplement = 1.0f;
    lastRead = 0.0f;
    lastOut = 0.0f;
    // Unlike init, reset restarts the LFO at phase 0.
    lfo.reset();
}

void ModulatedDelay::sanitize()
{
    lfo.sanitize();
    // Both go back together, since lastOut is derived from lastRead.
    if (!isUsableState(lastRead) || !isUsableState(lastOut)) {
        lastRead = 0.0f;
        lastOut = 0.0f;
    }
}

} // namespace dsp
