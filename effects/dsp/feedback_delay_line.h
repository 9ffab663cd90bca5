// Delay line with feedback of the two delay effects: a whole number of samples,
// read-then-write, recirculating its own output.
#pragma once

#include "effects/dsp/lanes.h"
#include "effects/dsp/state_limit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp {

// What the delay lines store: values below 1e-20 (which would decay into denormals under
// feedback) and non-finite values (which would recirculate for ever) become 0, and so do
// values beyond kStateLimit, which no audio reaches: stored, they would come out as
// bursts at every pass and overflow the filters after the line.
// Both bounds are tested at once (no branch: half of all noise samples would mispredict one).
inline float storableSample(float v)
{
    const float a = std::fabs(v);
    return ((a >= 1e-20f) & (a <= kStateLimit)) ? v : 0.0f;
}

// storableSample in each lane.
inline __m128 storableSamples(__m128 v)
{
    const __m128 a = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const __m128 keep =
        _mm_and_ps(_mm_cmpge_ps(a, _mm_set1_ps(1e-20f)), _mm_cmple_ps(a, _mm_set1_ps(kStateLimit)));
    return _mm_and_ps(v, keep);
}

// The length in samples of a time at a rate, held within 0..capacity: trunc(ms*0.001*rate)
// in double precision; a NaN or negative time gives 0.
int32_t delayLengthFromMs(float ms, float sampleRate, int32_t capacity);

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

// Two feedback delay lines of one capacity, lane 0 and lane 1, each with its own length,
// write position and feedback and each giving exactly the samples of a FeedbackDelayLine,
// stepped together in one SSE2 register. The lanes' samples are interleaved in one buffer
// (lane k's slot j at 2j + k), so where both write positions agree one load and one store
// serve both. The owner calls init from its constructor and setSampleRate (never from the
// audio thread), then per frame setLength / setLengthMs of each lane, and process, or
// read and then write when one lane's input depends on what the other lane gives.
struct FeedbackDelayPair {
    float sampleRate = 44100.0f;
    std::vector<float> buffer = std::vector<float>(2, 0.0f); // 2*capacity floats, at least 2
    int32_t capacity = 0;
    int32_t writeIndex[2] = {0, 0}; // each below max(length, 1)
    int32_t length[2] = {0, 0};     // 0..capacity
    float feedback[2] = {0.0f, 0.0f};

    // As FeedbackDelayLine::init, for both lanes. Without memory both lanes are silent.
    void init(float sampleRate, float capacityMs);

    // As FeedbackDelayLine::setLength and setLengthMs, for one lane (0 or 1): a change
    // empties that lane's first slots only.
    void setLength(int lane, int32_t n);
    void setLengthMs(int lane, float ms)
    {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(ms);
        if (bits == lengthFrom[lane])
            return;
        setLength(lane, delayLengthFromMs(ms, sampleRate, capacity));
        lengthFrom[lane] = bits;
    }

    // The sample each lane returns at this step (lanes 0 and 1).
    __m128 read() const
    {
        const float* p = buffer.data();
        if (writeIndex[0] == writeIndex[1])
            return dsp::lanes::load(p + 2 * writeIndex[0]);
        return dsp::lanes::pair(p[2 * writeIndex[0]], p[2 * writeIndex[1] + 1]);
    }
    // Completes the step: each lane stores x plus the sample read times its feedback, and
    // moves on. `due` is what read gave at this step.
    void write(__m128 due, __m128 x)
    {
        if (capacity <= 0)
            return;
        // The feedback is loaded lane by lane: owners write it per frame, lane by lane, and
        // one wide load of two fresh narrow stores would stall.
        const __m128 v =
            storableSamples(_mm_add_ps(_mm_mul_ps(due, dsp::lanes::pair(feedback[0], feedback[1])), x));
        float* p = buffer.data();
        if (writeIndex[0] == writeIndex[1]) {
            dsp::lanes::store(p + 2 * writeIndex[0], v);
        } else {
            p[2 * writeIndex[0]] = dsp::lanes::first(v);
            p[2 * writeIndex[1] + 1] = dsp::lanes::second(v);
        }
        for (int k = 0; k < 2; ++k)
            if (++writeIndex[k] >= length[k])
                writeIndex[k] = 0;
    }
    // One step of both lanes: lane 0 takes x0 and gives y0, lane 1 x1 and y1. Lanes in
    // step share one load and one store; lanes apart step one after the other, which
    // costs fewer shuffles than gathering them into one register.
    void process(float x0, float x1, float& y0, float& y1)
    {
        if (writeIndex[0] == writeIndex[1]) {
            const __m128 due = read();
            write(due, dsp::lanes::pair(x0, x1));
            y0 = dsp::lanes::first(due);
            y1 = dsp::lanes::second(due);
        } else {
            y0 = stepApart(0, x0);
            y1 = stepApart(1, x1);
        }
    }

    // For an owner that runs a number of steps at once, each lane's reads before its writes:
    // steps that visit no slot twice, at most this many (the shorter length; a length of
    // 0 or 1 revisits its one slot at every step).
    int32_t stepsApart() const { return std::max(std::min(length[0], length[1]), int32_t{1}); }
    // What `count` steps (1..stepsApart()) read, in pairs (lane 0, lane 1) of each step.
    void readSteps(float* due, int count) const;
    // Completes those steps: stores what they store, in pairs as readSteps gives them (for
    // write's samples, storableSamples of due times the feedback plus the input), and moves
    // each lane on by `count`. The lanes have memory (capacity > 0).
    void writeSteps(const float* stored, int count);

    // What a test or an editor reads of one lane.
    struct Lane {
        int32_t capacity, length, writeIndex;
    };
    Lane lane(int k) const { return {capacity, length[k], writeIndex[k]}; }

private:
    float stepApart(int lane, float x)
    {
        float* slot = buffer.data() + 2 * writeIndex[lane] + lane;
        const float y = *slot;
        if (capacity > 0)
            *slot = storableSample(y * feedback[lane] + x);
        if (++writeIndex[lane] >= length[lane])
            writeIndex[lane] = 0;
        return y;
    }

    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32;
    std::uint64_t lengthFrom[2] = {kNone, kNone};
};

} // namespace dsp
