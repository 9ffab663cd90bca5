// The plate reverberator four frames at a time, for the effect's whole process calls:
// every line steps the four frames with one load and one store of four lanes (the frames
// side by side), and the filters' chain of sub-steps runs frame after frame with its
// states in registers. Each lane runs the operations PlateReverb::process runs for its
// frame, in its order, so the samples and the states come out as the frames give them.
//
// The filters' chain is the longest wait of a frame, and the rest of the frame needs
// its outputs: so the filters of a group run one group ahead, each of their frames
// beside a quarter of the rest of the group before, and neither waits for the other.
#pragma once

#include "plate_reverb.h"

#include "effects/dsp/state_limit.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace hallway {

class PlateFours
{
public:
    // Whether the core's lines let groups of four frames step at once: every line at
    // least kShortestLine frames long with its indices inside it, and every tap far
    // enough from the write index that no write of a group lands where a tap reads for
    // an earlier frame of it (a tap read after the step lies at most length - 5 places
    // ahead, one read before it at most length - 4). Every room of setRoomSize gives
    // such lines; the predelay may be anything.
    static bool fits(const PlateReverb& core);

    // The core's states for a run of groups; store puts them back.
    explicit PlateFours(PlateReverb& core);

    // The first group of a run: its four frames' left and right inputs, in frame order
    // in the lanes, through the filters; the rest of its steps come with the next step
    // or end.
    void begin(__m128 left, __m128 right) { go<true, false>(left, right); }
    // The next group's inputs in, the outputs of the group before out, in place.
    void step(__m128& left, __m128& right) { go<true, true>(left, right); }
    // The outputs of the last group of the run.
    void end(__m128& left, __m128& right) { go<false, true>(left, right); }

    // The states into the core, as the frames of the run (after end) leave them.
    void store();

    // A group reads the next group's tank inputs four to seven places on from its own
    // start, past the four places it writes.
    static constexpr int32_t kShortestLine = 8;

private:
    // The farthest place from the waiting group's start that a step reads or writes.
    static constexpr int32_t kReach = 7;

    // The four floats that frames 0..3 of a group find at a line's index plus `at`,
    // and the four they leave at the index. Unwrapped, the places lie short of the
    // line's end; wrapped, they may run past it once (by at most kReach).
    template <bool Wrapped> struct Places {
        int32_t offset; // frames stepped since the indices were last advanced

        static std::size_t wrap(int32_t p, int32_t length)
        {
            return static_cast<std::size_t>(p < length ? p : p - length);
        }
        __m128 load(const LineBuffer& b, int32_t index, int32_t length, int32_t at = 0) const
        {
            const int32_t p = index + offset + at;
            if (!Wrapped || p + 3 < length)
                return _mm_loadu_ps(b.data() + p);
            return _mm_setr_ps(b[wrap(p, length)], b[wrap(p + 1, length)], b[wrap(p + 2, length)],
                               b[wrap(p + 3, length)]);
        }
        void store(LineBuffer& b, int32_t index, int32_t length, __m128 v) const
        {
            const int32_t p = index + offset;
            if (!Wrapped || p + 3 < length) {
                _mm_storeu_ps(b.data() + p, v);
                return;
            }
            alignas(16) float f[4];
            _mm_store_ps(f, v);
            for (int32_t j = 0; j < 4; ++j)
                b[wrap(p + j, length)] = f[j];
        }
    };

    // Filters: a new group's inputs through the ramps and the filters, the group then
    // waiting; Rest: the rest of the waiting group before, its outputs in left and right.
    template <bool Filters, bool Rest> void go(__m128& left, __m128& right)
    {
        if (offset + kReach < room) [[likely]] {
            run<false, Filters, Rest>(left, right);
        } else {
            run<true, Filters, Rest>(left, right);
            if (Rest)
                rebase();
        }
    }
    template <bool Wrapped, bool Filters, bool Rest> void run(__m128& left, __m128& right);
    // The predelay's four frames, each at its own length.
    __m128 predelayFour(__m128 x, const int32_t (&lengths)[4]);
    // The filters' coefficients for the cutoffs the ramps have reached.
    void refresh()
    {
        core.filters.retune(inputCutoff, tankCutoff);
        coefficient = _mm_load_ps(core.filters.coefficient);
    }
    // Every index advanced by the frames stepped, and the frames left before the next
    // index reaches its line's end.
    void rebase();

    static __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
    static __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    static __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
    static __m128 all(float v) { return _mm_set1_ps(v); }
    // [last's lane 3, v's lanes 0..2]: what each frame finds of the frame before.
    static __m128 shiftIn(__m128 last, __m128 v)
    {
        const __m128 t = _mm_shuffle_ps(last, v, _MM_SHUFFLE(0, 0, 3, 3));
        return _mm_shuffle_ps(t, v, _MM_SHUFFLE(2, 1, 2, 0));
    }

    PlateReverb& core;
    __m128 coefficient, damping, low, high, band;
    float predelaySamples, inputCutoff, tankCutoff, feedback;
    float predelayStep, inputCutoffStep, tankCutoffStep, feedbackStep;
    float updateCounter, updateInterval;
    // The waiting group: its filters' outputs (the input's two, the tank's two), its
    // frames' feedback and predelay lengths.
    __m128 waitingLeft, waitingRight, waitingFirst, waitingSecond, waitingFeedback;
    int32_t waitingLengths[4] = {};
    // Lane 3: the cross-feed products of the last frame, the next frame's inputs.
    __m128 intoFirstHalf, intoSecondHalf;
    float diffusion2;
    int32_t predelayIndex, predelayLength;
    int32_t offset = 0; // frames from the last advance of the indices to the waiting group
    int32_t room = 0;   // frames from the last advance until the first index reaches its end
    bool stepped = false;
};

template <bool Wrapped, bool Filters, bool Rest> void PlateFours::run(__m128& left, __m128& right)
{
    const Places<Wrapped> at{offset};
    TankAllpass& a0 = core.tankAllpasses[0];
    TankAllpass& a1 = core.tankAllpasses[1];
    TankAllpass& a2 = core.tankAllpasses[2];
    TankAllpass& a3 = core.tankAllpasses[3];
    TankDelay& d0 = core.tankDelays[0];
    TankDelay& d1 = core.tankDelays[1];
    TankDelay& d2 = core.tankDelays[2];
    TankDelay& d3 = core.tankDelays[3];

    // The new group's ramps and filter inputs: the input's two filters on the input (an
    // input that is not finite or lies beyond the state limit counts as silence), the
    // tank's two on what the first delay of each half gives. The waiting group writes
    // four places before those it reads.
    __m128 frames[4], coefficients[4], filtered[4];
    float feedbacks[4];
    int32_t lengths[4];
    __m128 lo, hi, bd;
    if constexpr (Filters) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            predelaySamples += predelayStep;
            inputCutoff += inputCutoffStep;
            tankCutoff += tankCutoffStep;
            feedback += feedbackStep;
            if (updateCounter >= updateInterval) [[unlikely]] {
                updateCounter = 0.0f;
                refresh();
            }
            lengths[j] = lineFrames(predelaySamples);
            updateCounter += 1.0f;
            feedbacks[j] = feedback;
            coefficients[j] = coefficient;
        }
        // The states in locals from here on, past the refresh's call: they stay in
        // registers from one sub-step to the next.
        lo = low;
        hi = high;
        bd = band;
        const auto usable = [](__m128 x) {
            return _mm_and_ps(x, _mm_and_ps(_mm_cmpge_ps(x, all(-dsp::kStateLimit)),
                                            _mm_cmple_ps(x, all(dsp::kStateLimit))));
        };
        constexpr int32_t ahead = Rest ? 4 : 0;
        frames[0] = usable(left);
        frames[1] = usable(right);
        frames[2] = at.load(d0.buffer, d0.index[0], d0.length, ahead);
        frames[3] = at.load(d2.buffer, d2.index[0], d2.length, ahead);
        _MM_TRANSPOSE4_PS(frames[0], frames[1], frames[2], frames[3]);
    }
    const auto filter = [&](int j) {
        if constexpr (Filters) {
            OversampledSvfLanes::step(frames[j], coefficients[j], damping, lo, hi, bd);
            filtered[j] = lo;
        }
    };

    filter(0);

    // The tank's reads, every one before the waiting group's writes to its line; the
    // output taps are those after the step, one place further on.
    __m128 h1, h2, v0, v1, v2, v3, tankLeft, tankRight, firstProducts, secondProducts;
    if constexpr (Rest) {
        h1 = at.load(d1.buffer, d1.index[0], d1.length);
        h2 = at.load(d3.buffer, d3.index[0], d3.length);
        v0 = at.load(a0.buffer, a0.index[0], a0.length);
        v1 = at.load(a1.buffer, a1.index[0], a1.length);
        v2 = at.load(a2.buffer, a2.index[0], a2.length);
        v3 = at.load(a3.buffer, a3.index[0], a3.length);
        const auto tap = [&at](const auto& line, int t) {
            return at.load(line.buffer, line.index[static_cast<std::size_t>(t)], line.length, 1);
        };
        const __m128 k = all(0.6f);
        tankLeft = add(mul(k, tap(d2, 2)), mul(k, tap(d2, 1)));
        tankLeft = sub(tankLeft, mul(k, tap(a3, 1)));
        tankLeft = add(tankLeft, mul(k, tap(d3, 1)));
        tankLeft = sub(tankLeft, mul(k, tap(d0, 1)));
        tankLeft = sub(tankLeft, mul(k, tap(a1, 1)));
        tankLeft = sub(tankLeft, mul(k, tap(d1, 1)));
        tankRight = add(mul(k, tap(d0, 3)), mul(k, tap(d0, 2)));
        tankRight = sub(tankRight, mul(k, tap(a1, 2)));
        tankRight = add(tankRight, mul(k, tap(d1, 2)));
        tankRight = sub(tankRight, mul(k, tap(d2, 3)));
        tankRight = sub(tankRight, mul(k, tap(a3, 2)));
        tankRight = sub(tankRight, mul(k, tap(d3, 2)));
        // Each half's output of a frame enters the other half in the next.
        firstProducts = mul(h2, waitingFeedback);
        secondProducts = mul(waitingFeedback, h1);
    }

    filter(1);

    // Early reflections: the taps are read before the lines step.
    __m128 earlyLeft, earlyRight;
    if constexpr (Rest) {
        const __m128 l = waitingLeft, r = waitingRight;
        const auto early = [&at](MultiTapDelay& line, __m128 into, __m128 direct) {
            const auto tap = [&](int t) {
                return at.load(line.buffer, line.index[static_cast<std::size_t>(t)], line.length);
            };
            const __m128 a = at.load(line.buffer, line.index[0], line.length);
            __m128 s = add(a, mul(all(0.6f), tap(1)));
            s = add(s, mul(all(0.4f), tap(2)));
            s = add(s, mul(all(0.3f), tap(3)));
            s = add(s, mul(all(0.3f), tap(4)));
            s = add(s, mul(all(0.1f), tap(5)));
            s = add(s, mul(all(0.1f), tap(6)));
            at.store(line.buffer, line.index[0], line.length, into);
            return add(s, mul(direct, all(0.5f)));
        };
        earlyLeft = early(core.earlyLeft, add(mul(all(0.5f), l), mul(all(0.3f), r)),
                          add(mul(all(0.4f), l), mul(all(0.2f), r)));
        earlyRight = early(core.earlyRight, add(mul(all(0.5f), r), mul(all(0.3f), l)),
                           add(mul(all(0.4f), r), mul(all(0.2f), l)));
    }

    filter(2);

    __m128 d;
    if constexpr (Rest) {
        d = predelayFour(mul(add(waitingLeft, waitingRight), all(0.5f)), waitingLengths);
        for (DiffuserAllpass& a : core.diffusers) {
            const __m128 g = all(a.gain);
            const __m128 y = sub(at.load(a.buffer, a.index, a.length), mul(g, d));
            at.store(a.buffer, a.index, a.length, add(d, mul(g, y)));
            d = y;
        }
    }

    filter(3);

    if constexpr (Rest) {
        const __m128 x1 = add(d, shiftIn(intoFirstHalf, firstProducts));
        const __m128 x2 = add(d, shiftIn(intoSecondHalf, secondProducts));
        intoFirstHalf = firstProducts;
        intoSecondHalf = secondProducts;
        const __m128 g1 = all(core.diffusion1);
        const __m128 y0 = sub(v0, mul(g1, x1));
        at.store(a0.buffer, a0.index[0], a0.length, add(x1, mul(g1, y0)));
        at.store(d0.buffer, d0.index[0], d0.length, y0);
        const __m128 y2 = sub(v2, mul(g1, x2));
        at.store(a2.buffer, a2.index[0], a2.length, add(x2, mul(g1, y2)));
        at.store(d2.buffer, d2.index[0], d2.length, y2);
        // As std::max(std::min(feedback + 0.15f, 0.5f), 0.25f) takes them.
        const __m128 g2 = _mm_max_ps(all(0.25f), _mm_min_ps(all(0.5f), add(waitingFeedback, all(0.15f))));
        const __m128 y1 = sub(v1, mul(g2, waitingFirst));
        at.store(a1.buffer, a1.index[0], a1.length, add(waitingFirst, mul(g2, y1)));
        at.store(d1.buffer, d1.index[0], d1.length, y1);
        const __m128 y3 = sub(v3, mul(g2, waitingSecond));
        at.store(a3.buffer, a3.index[0], a3.length, add(waitingSecond, mul(g2, y3)));
        at.store(d3.buffer, d3.index[0], d3.length, y3);
        diffusion2 = _mm_cvtss_f32(_mm_shuffle_ps(g2, g2, _MM_SHUFFLE(3, 3, 3, 3)));

        const __m128 density = all(core.density), rest = all(1.0f - core.density);
        const __m128 sL = add(mul(density, tankLeft), mul(rest, earlyLeft));
        const __m128 sR = add(mul(density, tankRight), mul(rest, earlyRight));
        const __m128 wide = all(0.5f + core.width), narrow = all(0.5f - core.width);
        left = add(mul(wide, sL), mul(narrow, sR));
        right = add(mul(wide, sR), mul(narrow, sL));
        predelayLength = waitingLengths[3];
        offset += 4;
    }

    if constexpr (Filters) {
        low = lo;
        high = hi;
        band = bd;
        __m128 l = filtered[0], r = filtered[1], f1 = filtered[2], f2 = filtered[3];
        _MM_TRANSPOSE4_PS(l, r, f1, f2);
        waitingLeft = l;
        waitingRight = r;
        waitingFirst = f1;
        waitingSecond = f2;
        waitingFeedback = _mm_setr_ps(feedbacks[0], feedbacks[1], feedbacks[2], feedbacks[3]);
        for (int j = 0; j < 4; ++j)
            waitingLengths[j] = lengths[j];
        stepped = true;
    }
}

inline __m128 PlateFours::predelayFour(__m128 x, const int32_t (&lengths)[4])
{
    LineBuffer& b = core.predelay.buffer;
    int32_t i = predelayIndex;
    if (i == 0 && lengths[0] <= 1 && lengths[1] <= 1 && lengths[2] <= 1 && lengths[3] <= 1) {
        // A delay of one frame: each frame takes the input of the frame before.
        const __m128 y = shiftIn(_mm_set1_ps(b[0]), x);
        _mm_store_ss(&b[0], _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3)));
        return y;
    }
    if (i + 1 < lengths[0] && i + 2 < lengths[1] && i + 3 < lengths[2]) {
        // No frame but the last wraps: four places in a row.
        const __m128 y = _mm_loadu_ps(b.data() + i);
        _mm_storeu_ps(b.data() + i, x);
        i += 4;
        predelayIndex = i >= lengths[3] ? 0 : i;
        return y;
    }
    alignas(16) float in[4], out[4];
    _mm_store_ps(in, x);
    for (std::size_t j = 0; j < 4; ++j) {
        out[j] = b[static_cast<std::size_t>(i)];
        b[static_cast<std::size_t>(i)] = in[j];
        advance(i, lengths[j]);
    }
    predelayIndex = i;
    return _mm_load_ps(out);
}

} // namespace hallway
