// The reverberator of Hallway: a figure-of-eight plate tank behind a predelay and four
// input diffusers, two multi-tap early-reflection lines, oversampled state-variable
// low-passes at the input and in the tank, and density and width controls. All its
// memory is inside the record; it always runs at its own 44100 Hz.
#pragma once

#include "effects/dsp/lanes.h"

#include <array>
#include <cstdint>

namespace hallway {

// Every line holds this many floats (a little over 2 s at the core's rate).
inline constexpr int32_t kLineSize = 96000;
using LineBuffer = std::array<float, kLineSize>;

// A length in frames, truncated toward zero and held within 0..kLineSize (a NaN gives 0).
inline int32_t lineFrames(float x)
{
    return x > 0.0f ? (x < static_cast<float>(kLineSize) ? static_cast<int32_t>(x) : kLineSize) : 0;
}

// Indices advance together and wrap to 0 at the line's length, so a shortened line
// wraps at once; every index stays below kLineSize.
inline void advance(int32_t& index, int32_t length)
{
    if (++index >= length)
        index = 0;
}

// All-pass (z^-L - g)/(1 - g z^-L) of the input diffusion.
struct DiffuserAllpass {
    LineBuffer buffer{};
    int32_t index = 0;
    int32_t length = 0;
    float gain = 0.0f;

    float process(float x)
    {
        const float v = buffer[index];
        const float y = v - gain * x;
        buffer[index] = x + gain * y;
        advance(index, length);
        return y;
    }
};

// The tank's all-pass, with the write index and three tap indices.
struct TankAllpass {
    LineBuffer buffer{};
    alignas(16) std::array<int32_t, 4> index{};
    int32_t length = 0;
    float gain = 0.0f;

    float process(float x)
    {
        const float v = buffer[index[0]];
        const float y = v - gain * x;
        buffer[index[0]] = x + gain * y;
        dsp::lanes::advance4(index.data(), length);
        return y;
    }
    float tap(int t) const { return buffer[index[t]]; }
};

// A plain delay of length frames (one frame for a length of 0 or 1).
struct PredelayLine {
    LineBuffer buffer{};
    int32_t index = 0;
    int32_t length = 0;

    float process(float x)
    {
        const float y = buffer[index];
        buffer[index] = x;
        advance(index, length);
        return y;
    }
};

// The tank's delay, with the write index and three tap indices.
struct TankDelay {
    LineBuffer buffer{};
    alignas(16) std::array<int32_t, 4> index{};
    int32_t length = 0;

    float process(float x)
    {
        const float y = buffer[index[0]];
        buffer[index[0]] = x;
        dsp::lanes::advance4(index.data(), length);
        return y;
    }
    float tap(int t) const { return buffer[index[t]]; }
};

// An early-reflection line: the write index and six tap indices (and an eighth that only
// rounds the indices up to two groups of four: it advances with them and is never read).
struct MultiTapDelay {
    LineBuffer buffer{};
    alignas(16) std::array<int32_t, 8> index{};
    int32_t length = 0;

    float process(float x)
    {
        const float y = buffer[index[0]];
        buffer[index[0]] = x;
        dsp::lanes::advance4(index.data(), length);
        dsp::lanes::advance4(index.data() + 4, length);
        return y;
    }
    float tap(int t) const { return buffer[index[t]]; }
};

// The four Chamberlin state-variable filters of the reverberator, run four times per
// sample side by side in the lanes of one register: lane 0 the left input, 1 the right
// input, 2 the tank's first half, 3 its second half. The low-pass outputs. The lanes
// never mix; each runs the single filter's operations in its order.
struct OversampledSvfLanes {
    static constexpr int kLanes = 4;
    static constexpr int kInputLeft = 0, kInputRight = 1, kTankFirst = 2, kTankSecond = 3;

    alignas(16) float rate[kLanes] = {176400.0f, 176400.0f, 176400.0f, 176400.0f};
    alignas(16) float cutoff[kLanes] = {1000.0f, 1000.0f, 1000.0f, 1000.0f};
    alignas(16) float damping[kLanes] = {2.0f, 2.0f, 2.0f, 2.0f};
    alignas(16) float coefficient[kLanes] = {};
    alignas(16) float low[kLanes] = {};
    alignas(16) float high[kLanes] = {};
    alignas(16) float band[kLanes] = {};
    alignas(16) float notch[kLanes] = {};

    // x's four lanes in, the four filters' outputs out.
    __m128 process(__m128 x)
    {
        __m128 lo = _mm_load_ps(low), hi = _mm_load_ps(high), bd = _mm_load_ps(band);
        step(x, _mm_load_ps(coefficient), _mm_load_ps(damping), lo, hi, bd);
        _mm_store_ps(low, lo);
        _mm_store_ps(high, hi);
        _mm_store_ps(band, bd);
        _mm_store_ps(notch, _mm_add_ps(hi, lo));
        return lo;
    }
    // The four sub-steps of one sample on the states lo, hi and bd, with the coefficients
    // c and the dampings d; lo is the output.
    static void step(__m128 x, __m128 c, __m128 d, __m128& lo, __m128& hi, __m128& bd)
    {
        // The offset keeps the state, and every line it feeds, clear of denormals.
        const __m128 tiny = _mm_set1_ps(1e-25f);
        for (int i = 0; i < 4; ++i) {
            lo = _mm_add_ps(_mm_add_ps(lo, _mm_mul_ps(c, bd)), tiny);
            hi = _mm_sub_ps(_mm_sub_ps(x, lo), _mm_mul_ps(d, bd));
            bd = _mm_add_ps(bd, _mm_mul_ps(c, hi));
        }
    }
    // The coefficients for the current cutoffs.
    void refresh();
    // The input's two filters to one cutoff, the tank's two to another, and refresh.
    void retune(float inputHz, float tankHz);
    void clearState();
};

struct PlateReverb {
    std::array<DiffuserAllpass, 4> diffusers;
    std::array<TankAllpass, 4> tankAllpasses; // 0, 1: first half of the tank; 2, 3: second
    OversampledSvfLanes filters;              // the input's two, then the tank's two
    PredelayLine predelay;
    std::array<TankDelay, 4> tankDelays; // 0, 1: first half; 2, 3: second
    MultiTapDelay earlyLeft, earlyRight;

    float sampleRate = 44100.0f;     // the core's own; the host's never reaches it
    float tankCutoffControl = 1.0f;  // tank filters aim at 100 + 18400*c Hz
    float inputCutoffControl = 1.0f; // input filters likewise
    float predelayMs = 0.0f;         // written by the effect once per block
    float decayControl = 0.5f;       // 1 - Damping, written once per block
    float width = 0.5f;              // 0..0.5, written every frame
    float density = 0.5f;            // 0 early reflections .. 1 tank, written every frame
    float roomScale = 1.0f;          // 0.05..1, from setRoomSize
    float diffusion1 = 0.5f;         // gain of tank all-passes 0 and 2
    float diffusion2 = 0.5f;         // gain of tank all-passes 1 and 3, set every frame
    float inputCutoff = 0.0f;        // the four ramps and their per-frame steps
    float tankCutoff = 0.0f;
    float predelaySamples = 0.0f;
    float feedback = 0.0f;
    float inputCutoffStep = 0.0f;
    float tankCutoffStep = 0.0f;
    float predelayStep = 0.0f;
    float feedbackStep = 0.0f;
    float feedbackIntoSecondHalf = 0.0f; // the cross-feed of the frame before
    float feedbackIntoFirstHalf = 0.0f;
    int32_t updateInterval = 44; // frames between two filter refreshes
    float updateCounter = 0.0f;
    float lastRoomSize = -1.0f;

    // Every line silent, the control fields at their initial values, then reset.
    void init();
    // Filters to their start (1000 Hz, refreshed at the 45th frame), every line
    // emptied with its lengths and taps, the Roomsize forgotten.
    void reset();
    // A Roomsize x (0..1) other than the last one applied empties the tank and gives
    // it the lengths and taps of roomScale = 0.05 + 0.95x; the same x does nothing.
    void setRoomSize(float x);
    // Ramps from the current values to the targets over the n frames of a block.
    void beginBlock(int n);
    // One stereo frame in place. A non-finite input counts as silence: once inside, it
    // would circulate in the tank for ever. So does an input beyond dsp::kStateLimit,
    // which no audio reaches and which would ring out of the tank for seconds.
    void process(float& left, float& right);

private:
    void setTankLengths();
    void clearTank();
};

} // namespace hallway
