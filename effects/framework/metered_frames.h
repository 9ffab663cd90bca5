// Whole process calls four frames at a time for the metered effects whose knobs rest
// with every stage but their gains passing the signal through: the gains, the peak
// meters around them, the bypass crossfade settled at 0 and the hard clip, each lane
// running the operations of the frame road in their order, so each gives its bits.
#pragma once

#include "effects/dsp/meter_bank.h"
#include "effects/framework/frames4.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <limits>

namespace fx::frames4 {

// One peak meter's running maximum of |x| over frames spread across four lanes. Each
// lane keeps what raisePeak keeps (a NaN leaves it as it was) from a start that never
// wins; raiseMeter then raises the meter by the largest lane as raisePeak would have
// raised it by the largest sample, which is the running maximum's own result.
struct PeakLanes {
    __m128 lanes = _mm_set1_ps(-std::numeric_limits<float>::infinity());

    void raise(__m128 x) { lanes = _mm_max_ps(magnitude(x), lanes); }
    // Lane 0 alone: a frame left over after the groups of four.
    void raiseFirst(__m128 x) { lanes = _mm_move_ss(lanes, _mm_max_ss(magnitude(x), lanes)); }
    float largest() const
    {
        alignas(16) float v[4];
        _mm_store_ps(v, lanes);
        float m = v[0];
        for (int i = 1; i < 4; ++i)
            m = v[i] > m ? v[i] : m;
        return m;
    }
    void raiseMeter(dsp::MeterBank& meters, int index) const
    {
        const float m = largest();
        meters.running[index] = m > meters.running[index] ? m : meters.running[index];
    }
};

} // namespace fx::frames4

namespace fx {

// What each frame of a resting call does to each channel c: x scaled by inGain[c] (unless
// the effect has no input gain stage), the input meter, then scaled by outGains[c] in
// order (1 where a stage passes), the effect's own step `between` where it has one, the
// bypass crossfade at rest, the output meter and the hard clip where it is on.
struct PassThrough {
    // false: the input meters read the samples as the host gave them, with no product
    // before them (inGain stays 1). Under the road's flush-to-zero that differs from a
    // product by 1 for a subnormal sample.
    bool inGainStage = true;
    std::array<float, 2> inGain{1.0f, 1.0f};
    std::array<std::array<float, 3>, 2> outGains{{{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}};
    std::array<int, 2> inMeters{};
    std::array<int, 2> outMeters{};
    bool hardClip = true;
};

// One channel's gains of `how` in four lanes: the product before the input meter and
// the products after it, in their order.
struct GainLanes {
    __m128 in;
    __m128 out[3];

    GainLanes(const PassThrough& how, std::size_t channel)
        : in(_mm_set1_ps(how.inGain[channel])), out{_mm_set1_ps(how.outGains[channel][0]),
                                                    _mm_set1_ps(how.outGains[channel][1]),
                                                    _mm_set1_ps(how.outGains[channel][2])}
    {}
    __m128 before(__m128 x) const { return _mm_mul_ps(x, in); }
    __m128 after(__m128 v) const
    {
        for (const __m128 g : out)
            v = _mm_mul_ps(v, g);
        return v;
    }
};

namespace detail {

// Out of line: inlined into an effect's flattened frame road, the loops lose registers
// to it.
template <bool Clip, class T, class Between>
[[gnu::noinline]] void meteredFrames(T** inputs, T** outputs, int frames, const PassThrough& how,
                                     dsp::MeterBank& meters, Between& between)
{
    using namespace frames4;
    const T* inL = inputs[0];
    const T* inR = inputs[1];
    T* outL = outputs[0];
    T* outR = outputs[1];
    const GainLanes gainsL(how, 0), gainsR(how, 1);
    PeakLanes inPeakL, inPeakR, outPeakL, outPeakR;
    struct Pair {
        __m128 L, R;
    };
    const auto group = [&]<bool Full>(__m128 xL, __m128 xR, int first) {
        __m128 L = xL, R = xR;
        if (how.inGainStage) {
            L = gainsL.before(xL);
            R = gainsR.before(xR);
        }
        if constexpr (Full) {
            inPeakL.raise(L);
            inPeakR.raise(R);
        } else {
            inPeakL.raiseFirst(L);
            inPeakR.raiseFirst(R);
        }
        L = gainsL.after(L);
        R = gainsR.after(R);
        between(L, R, first, Full ? 4 : 1);
        L = mixBypassAtRest(L, xL);
        R = mixBypassAtRest(R, xR);
        if constexpr (Full) {
            outPeakL.raise(L);
            outPeakR.raise(R);
        } else {
            outPeakL.raiseFirst(L);
            outPeakR.raiseFirst(R);
        }
        if constexpr (Clip) {
            L = hardClip(L);
            R = hardClip(R);
        }
        return Pair{L, R};
    };
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        const auto [L, R] = group.template operator()<true>(load(inL + i), load(inR + i), i);
        store(outL + i, L);
        store(outR + i, R);
    }
    for (; i < frames; ++i) {
        const auto [L, R] = group.template operator()<false>(loadFirst(inL + i), loadFirst(inR + i), i);
        storeFirst(outL + i, L);
        storeFirst(outR + i, R);
    }
    inPeakL.raiseMeter(meters, how.inMeters[0]);
    inPeakR.raiseMeter(meters, how.inMeters[1]);
    outPeakL.raiseMeter(meters, how.outMeters[0]);
    outPeakR.raiseMeter(meters, how.outMeters[1]);
}

} // namespace detail

// The frames of a call through `how`, straight from the input buffers to the output
// buffers (which may be the same: every input of a group is read before its outputs are
// written). between(L, R, first, count) steps the effect's own state between the gains
// and the bypass crossfade for `count` frames from frame `first` of the call, in lane 0
// alone when count is 1; it leaves the other lanes as they are.
template <class T, class Between>
void meteredFrames(T** inputs, T** outputs, int frames, const PassThrough& how, dsp::MeterBank& meters,
                   Between&& between)
{
    if (how.hardClip)
        detail::meteredFrames<true>(inputs, outputs, frames, how, meters, between);
    else
        detail::meteredFrames<false>(inputs, outputs, frames, how, meters, between);
}

namespace detail {

// One channel's largest magnitude of the samples as given and the sum of their copies
// over frames copied four lanes at a time (from 0, which a peak meter never lies below).
// While the sum is finite no lane held a NaN, which the maximum would not pass over. The
// magnitude's mask takes another port than the products and comparisons, which set the
// loop's pace.
struct CopyLanes {
    __m128 largest = _mm_setzero_ps();
    __m128 sum = _mm_setzero_ps();

    void take(__m128 given, __m128 copy)
    {
        largest = _mm_max_ps(largest, frames4::magnitude(given));
        sum = _mm_add_ps(sum, copy);
    }
    void takeFirst(__m128 given, __m128 copy)
    {
        largest = _mm_max_ss(largest, frames4::magnitude(given));
        sum = _mm_add_ss(sum, copy);
    }
    void merge(const CopyLanes& other)
    {
        largest = _mm_max_ps(largest, other.largest);
        sum = _mm_add_ps(sum, other.sum);
    }
    // s - s is 0 in every lane exactly when every lane is finite.
    bool finite() const
    {
        return _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(sum, sum), _mm_setzero_ps())) == 0xf;
    }
    // The peak of the samples as given.
    frames4::PeakLanes peak() const
    {
        frames4::PeakLanes p;
        p.raise(largest);
        return p;
    }
    // The peak of their copies: the largest magnitude times the copies' 1, which the mode
    // flushes where it flushed the copies (a subnormal peak in the road's mode).
    frames4::PeakLanes peakOfCopies(__m128 one) const
    {
        frames4::PeakLanes p;
        p.raise(_mm_mul_ps(largest, one));
        return p;
    }
};

// With every gain exactly 1 a finite sample passes through the gains and the bypass
// crossfade as its first product by 1 leaves it (x * 1 is x, but 0 for a subnormal x,
// which the road's floating-point mode flushes; x + 0 * x is x), so both meters of a
// channel take the peak of the copies (the input meter that of the samples as given
// where there is no input gain stage), and below the clip level the clip too leaves it
// as it is.
// The frames times 1 are copied while the largest magnitude and a sum are gathered (the
// sum is finite only if every sample is); answers false, the meters untouched, if some sample
// was not finite or lay beyond the clip, and then the outputs hold the inputs as the
// frame road rounds them, times 1.
template <class T>
[[gnu::noinline]] bool copyUnityFrames(T** inputs, T** outputs, int frames, const PassThrough& how,
                                       dsp::MeterBank& meters)
{
    using namespace frames4;
    const T* inL = inputs[0];
    const T* inR = inputs[1];
    T* outL = outputs[0];
    T* outR = outputs[1];
    // Two sets of lanes, so that no op waits on the one before it.
    CopyLanes left[2], right[2];
    // Hidden from the compiler, which would otherwise take x * 1 for x.
    __m128 one = _mm_set1_ps(1.0f);
    __asm__("" : "+x"(one));
    const auto group = [&](int i, int set) {
        const __m128 xL = load(inL + i), xR = load(inR + i);
        const __m128 L = _mm_mul_ps(xL, one);
        const __m128 R = _mm_mul_ps(xR, one);
        left[set].take(xL, L);
        right[set].take(xR, R);
        store(outL + i, L);
        store(outR + i, R);
    };
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        group(i, 0);
        group(i + 4, 1);
    }
    if (i + 4 <= frames) {
        group(i, 0);
        i += 4;
    }
    for (; i < frames; ++i) {
        const __m128 xL = loadFirst(inL + i), xR = loadFirst(inR + i);
        const __m128 L = _mm_mul_ps(xL, one);
        const __m128 R = _mm_mul_ps(xR, one);
        left[0].takeFirst(xL, L);
        right[0].takeFirst(xR, R);
        storeFirst(outL + i, L);
        storeFirst(outR + i, R);
    }
    left[0].merge(left[1]);
    right[0].merge(right[1]);
    if (!left[0].finite() || !right[0].finite())
        return false;
    const PeakLanes peakL = left[0].peakOfCopies(one), peakR = right[0].peakOfCopies(one);
    if (how.hardClip && !(peakL.largest() <= 1.41254f && peakR.largest() <= 1.41254f))
        return false;
    (how.inGainStage ? peakL : left[0].peak()).raiseMeter(meters, how.inMeters[0]);
    peakL.raiseMeter(meters, how.outMeters[0]);
    (how.inGainStage ? peakR : right[0].peak()).raiseMeter(meters, how.inMeters[1]);
    peakR.raiseMeter(meters, how.outMeters[1]);
    return true;
}

inline bool unityGains(const PassThrough& how)
{
    for (std::size_t c = 0; c < 2; ++c) {
        if (how.inGain[c] != 1.0f)
            return false;
        for (float g : how.outGains[c])
            if (g != 1.0f)
                return false;
    }
    return true;
}

} // namespace detail

// The frames of a call through `how` with nothing between the gains and the bypass
// crossfade. A copy while every gain is 1 and every sample stays finite (and within
// the clip); the copied frames go through the whole chain in place otherwise.
template <class T>
void passThroughFrames(T** inputs, T** outputs, int frames, const PassThrough& how, dsp::MeterBank& meters)
{
    const auto nothing = [](__m128&, __m128&, int, int) {};
    if (detail::unityGains(how)) {
        if (detail::copyUnityFrames(inputs, outputs, frames, how, meters))
            return;
        meteredFrames(outputs, outputs, frames, how, meters, nothing);
        return;
    }
    meteredFrames(inputs, outputs, frames, how, meters, nothing);
}

} // namespace fx
