// The flanger's and the chorus's delay: one channel's line whose delay a bipolar sine LFO
// sweeps around a base delay, read with linear interpolation, with feedback.
#pragma once

#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/lanes.h"
#include "effects/dsp/lfo.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace dsp {

// The owner calls init from its constructor and setSampleRate (never from the audio
// thread); per frame it writes lfo.increment (lfoIncrement with lfoSampleRate), baseDelay
// (samples), range and feedback, then calls process. buffer, capacity and the indices
// are written only by init, process, tick and reset.
struct ModulatedDelay {
    int32_t capacity = 0;      // floats in buffer: trunc(maxDelayMs*2*0.001*sampleRate)
    std::vector<float> buffer; // zeroed when allocated
    int32_t writeIndex = 0;    // next write, 0..capacity-1
    int32_t readIndex = 0;     // integer part of the current read position
    float lastRead = 0.0f;     // the interpolated value read at the current sample
    float lastOut = 0.0f;      // that value as fed back (0 below 1e-20)
    float feedback = 0.0f;     // gain of lastOut added to what is written
    float delaySamples = 0.0f; // the delay of the current sample
    float frac = 0.0f;         // fractional part of the read position
    float fracComplement = 1.0f;
    Lfo lfo{.shape = LfoShape::Sine, .bipolar = true};
    float lfoSampleRate = 44100.0f;
    float sampleRate = 44100.0f;
    float baseDelay = 0.0f; // samples
    float range = 0.0f;     // share of baseDelay the LFO sweeps: delay = (1 + lfo*range)*baseDelay

    // Releases the old buffer, then allocates capacity zeroed floats (the product in single
    // precision, in this order) and clears the read state and the feedback; stores the rate
    // as sampleRate and lfoSampleRate. The LFO phase stays. A size that is not a positive
    // finite number or a failed allocation leaves capacity 0: process then returns x/2.
    void init(float sampleRate, float maxDelayMs);

    // The longest delay read: capacity - 1 samples. A longer one would interpolate between
    // the oldest sample and the one just written.
    float maxDelaySamples() const { return capacity > 1 ? static_cast<float>(capacity - 1) : 0.0f; }

    // Steps the LFO, sets the read position delaySamples behind the write (the delay held
    // within 0..maxDelaySamples, a NaN delay as 0), runs tick and returns the average of the
    // input and the delayed signal.
    float process(float x)
    {
        const float l = lfo.next();
        float d = (l * range + 1.0f) * baseDelay;
        const float longest = maxDelaySamples();
        d = d > 0.0f ? (d < longest ? d : longest) : 0.0f;
        delaySamples = d;

        float pos = static_cast<float>(writeIndex) - d;
        if (pos < 0.0f)
            pos += static_cast<float>(capacity);
        readIndex = static_cast<int32_t>(pos);
        frac = pos - static_cast<float>(readIndex);
        fracComplement = 1.0f - frac;
        if (readIndex >= capacity)
            readIndex = 0;

        const float v = tick(x);
        return (v - x) * 0.5f + x;
    }

    // Writes x plus the fed-back output, then reads between readIndex and the next slot
    // (after the write, so a delay of 0 returns x) and moves the read on by one.
    float tick(float x)
    {
        if (capacity <= 0) {
            lastRead = lastOut = 0.0f;
            return 0.0f;
        }
        buffer[writeIndex] = storableSample(feedback * lastOut + x);
        if (++writeIndex >= capacity)
            writeIndex = 0;
        int32_t n = readIndex + 1;
        if (n >= capacity)
            n = 0;
        lastRead = buffer[readIndex] * fracComplement + buffer[n] * frac;
        if (++readIndex >= capacity)
            readIndex = 0;
        lastOut = (lastRead < 1e-20f && lastRead > -1e-20f) ? 0.0f : lastRead;
        return lastRead;
    }

    // Empties the line, clears the read state and restarts the LFO at phase 0; the
    // settings (rates, baseDelay, range, feedback) stay.
    void reset();
    // A non-finite LFO phase, or a read value that is not finite or lies beyond
    // kStateLimit, goes back to its reset value; otherwise no change. The buffer never
    // holds such a value (it is stored as 0).
    void sanitize();
};

// One step of two lines at once (the flanger's and the chorus's left and right), lane 0 of
// x into `left` and lane 1 into `right`: the same samples and the same state as
// left.process and right.process, with the arithmetic of both in one SSE2 register. The
// lines share the write position (built alike and stepped together); lines that do not
// (another size, no memory) take the scalar steps.
inline __m128 processBoth(ModulatedDelay& left, ModulatedDelay& right, __m128 x)
{
    using namespace dsp::lanes;
    const int32_t capacity = left.capacity;
    const int32_t w = left.writeIndex;
    if (capacity <= 0 || right.capacity != capacity || right.writeIndex != w)
        return pair(left.process(first(x)), right.process(second(x)));

    const __m128 l = pair(left.lfo.next(), right.lfo.next());
    __m128 d = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(l, pair(left.range, right.range)), _mm_set1_ps(1.0f)),
                          pair(left.baseDelay, right.baseDelay));
    // Held within 0..maxDelaySamples, a NaN as 0 (min keeps the bound for a NaN).
    d = _mm_and_ps(_mm_min_ps(d, _mm_set1_ps(left.maxDelaySamples())), _mm_cmpgt_ps(d, _mm_setzero_ps()));
    const __m128 size = _mm_set1_ps(static_cast<float>(capacity));
    __m128 pos = _mm_sub_ps(_mm_set1_ps(static_cast<float>(w)), d);
    const __m128 behind = _mm_cmplt_ps(pos, _mm_setzero_ps());
    pos = _mm_or_ps(_mm_and_ps(behind, _mm_add_ps(pos, size)), _mm_andnot_ps(behind, pos));
    __m128i read = _mm_cvttps_epi32(pos);
    const __m128 frac = _mm_sub_ps(pos, _mm_cvtepi32_ps(read));
    const __m128 complement = _mm_sub_ps(_mm_set1_ps(1.0f), frac);
    const __m128i sizes = _mm_set1_epi32(capacity);
    read = _mm_and_si128(read, _mm_cmpgt_epi32(sizes, read));

    // The write comes before the reads, so a delay of 0 returns x.
    const __m128 stored = storableSamples(
        _mm_add_ps(_mm_mul_ps(pair(left.feedback, right.feedback), pair(left.lastOut, right.lastOut)), x));
    left.buffer[static_cast<std::size_t>(w)] = first(stored);
    right.buffer[static_cast<std::size_t>(w)] = second(stored);
    left.writeIndex = right.writeIndex = w + 1 < capacity ? w + 1 : 0;

    __m128i next = _mm_add_epi32(read, _mm_set1_epi32(1));
    next = _mm_and_si128(next, _mm_cmpgt_epi32(sizes, next));
    const int32_t readL = _mm_cvtsi128_si32(read), readR = _mm_cvtsi128_si32(_mm_shuffle_epi32(read, 1));
    const int32_t nextL = _mm_cvtsi128_si32(next), nextR = _mm_cvtsi128_si32(_mm_shuffle_epi32(next, 1));
    const __m128 here =
        pair(left.buffer[static_cast<std::size_t>(readL)], right.buffer[static_cast<std::size_t>(readR)]);
    const __m128 after =
        pair(left.buffer[static_cast<std::size_t>(nextL)], right.buffer[static_cast<std::size_t>(nextR)]);
    const __m128 v = _mm_add_ps(_mm_mul_ps(here, complement), _mm_mul_ps(after, frac));
    const __m128 kept = flushTiny(v);

    left.delaySamples = first(d);
    right.delaySamples = second(d);
    left.frac = first(frac);
    right.frac = second(frac);
    left.fracComplement = first(complement);
    right.fracComplement = second(complement);
    left.readIndex = nextL;
    right.readIndex = nextR;
    left.lastRead = first(v);
    right.lastRead = second(v);
    left.lastOut = first(kept);
    right.lastOut = second(kept);
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, x), _mm_set1_ps(0.5f)), x);
}

// The LFO increments of the flanger's and the chorus's two lines at one rate, the left
// line's at 0.707 of it, formed again only when the rate or the lines' rate changes.
class PairedLfoSteps
{
public:
    void set(ModulatedDelay& left, ModulatedDelay& right, float rateHz)
    {
        const std::array<std::uint32_t, 3> key{std::bit_cast<std::uint32_t>(rateHz),
                                               std::bit_cast<std::uint32_t>(left.lfoSampleRate),
                                               std::bit_cast<std::uint32_t>(right.lfoSampleRate)};
        if (!formed || key != formedFor) {
            leftStep = lfoIncrement(rateHz * 0.707f, left.lfoSampleRate);
            rightStep = lfoIncrement(rateHz, right.lfoSampleRate);
            formedFor = key;
            formed = true;
        }
        left.lfo.increment = leftStep;
        right.lfo.increment = rightStep;
    }

private:
    std::array<std::uint32_t, 3> formedFor{};
    bool formed = false;
    float leftStep = 0.0f, rightStep = 0.0f;
};

} // namespace dsp
