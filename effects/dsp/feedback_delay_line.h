// Delay line with feedback of the two delay effects: a whole number of samples,
// read-then-write, recirculating its own output.
#pragma once

#include "effects/dsp/state_limit.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace dsp {

// What the delay lines store: values below 1e-20 (which would decay into denormals under
// feedback) and non-finite values (which would recirculate for ever) become 0, and so do
// values beyond kStateLimit, which no audio reaches: stored, they would come out as
// bursts at every pass and overflow the filters after the line.
inline float storableSample(float v)
{
    const float a = v < 0.0f ? -v : v;
    return (a >= 1e-20f && a <= kStateLimit) ? v : 0.0f;
}

// The owner calls init from its constructor and setSampleRate (never from the audio
// thread), then setLength / setLengthMs and process per frame. Fields are written only
// through these calls, except feedback, which the owner writes freely.
struct FeedbackDelayLine {
    float sampleRate = 44100.0f;
    std::vector<float> buffer; // capacity floats
    int32_t capacity = 0;
    int32_t writeIndex = 0; // next read-then-write, below max(length, 1)
    int32_t length = 0;     // the delay in samples, 0..capacity
    float feedback = 0.0f;  // gain of the line's own output added to what is written

    // Releases the old buffer, then allocates trunc(capacityMs*0.001*sampleRate) zeroed floats
    // (single precision); length, writeIndex and feedback to 0. When the size is not a
    // positive finite number or the allocation fails the line has capacity 0 and is silent.
    void init(float sampleRate, float capacityMs);

    // The length becomes n held within 0..capacity. When that differs from the current
    // length the line empties from index 0 to the new length (at least index 0, which a
    // length of 0 uses), and writeIndex restarts at 0 when it is past the new length. When
    // it does not differ nothing happens, so the echoes survive a knob moved by less than
    // a sample, and a request above the capacity clears the line only once.
    void setLength(int32_t n);
    // setLength(trunc(ms*0.001*sampleRate)), the product in double precision; a NaN or
    // negative time gives 0 and a time beyond the capacity the capacity. The time the
    // length was last set from sets nothing new (owners set it at every frame).
    void setLengthMs(float ms)
    {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(ms);
        if (bits == lengthFrom)
            return;
        setLengthFromMs(ms);
        lengthFrom = bits;
    }

    // Returns the sample written `length` calls ago (one call ago for a length of 0 or 1)
    // and writes x plus that sample times feedback.
    float process(float x)
    {
        if (capacity <= 0)
            return 0.0f;
        const float y = buffer[writeIndex];
        buffer[writeIndex] = storableSample(y * feedback + x);
        if (++writeIndex >= length)
            writeIndex = 0;
        return y;
    }

    // Empties the line and restarts writing at 0; capacity, length and feedback stay.
    void reset();
    // Nothing non-finite can be stored (process stores it as 0), so a line needs no
    // recovery; kept so owners treat every block alike.
    void sanitize() {}

private:
    void setLengthFromMs(float ms);

    // The bits of the time the current length was set from by setLengthMs; none (no
    // float has these bits) after init or a setLength of its own.
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32;
    std::uint64_t lengthFrom = kNone;
};

} // namespace dsp
