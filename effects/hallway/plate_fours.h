// The plate reverberator four frames at a time, for the effect's whole process calls:
// every line steps the four frames with one load and one store of four lanes (the frames
// side by side), and the filters' chain of sub-steps runs frame after frame with its
// states in registers. Each lane runs the operations PlateReverb::process runs for its
// frame, in its order, so the samples and the states come out as the frames give them.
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
    // Whether the core's lines let four frames step at once: every line at least
    // kShortestLine frames long with its indices inside it, and every tap far enough from
    // the write index that no write of the four frames lands where a tap of an earlier
    // frame reads (a tap read after the step: at least kShortestLine frames short of the
    // length; before it: at least kShortestLine - 1). Every room of setRoomSize gives
    // such lines; the predelay may be anything.
    static bool fits(const PlateReverb& core);

    // The core's states for a run of frames; store puts them back.
    explicit PlateFours(PlateReverb& core);

    // Four frames of PlateReverb::process: the four frames' left and right inputs in the
    // lanes, in frame order, and their outputs back in place.
    void process(__m128& left, __m128& right)
    {
        // The frames reach at most four past an index's place (a tap read after the
        // step): short of every line's end, each line's four frames are contiguous.
        if (offset + kReach < room) [[likely]] {
            group<false>(left, right);
        } else {
            group<true>(left, right);
            rebase();
        }
    }

    // The states into the core, as the frames so far leave them.
    void store();

    static constexpr int32_t kShortestLine = 5;

private:
    static constexpr int32_t kReach = 4;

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

    template <bool Wrapped> void group(__m128& left, __m128& right);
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
    // Lane 3: the cross-feed products of the last frame, the next frame's inputs.
    __m128 intoFirstHalf, intoSecondHalf;
    float diffusion2;
    int32_t predelayIndex, predelayLength;
    int32_t offset = 0; // frames stepped since the line indices were last advanced
    int32_t room = 0;   // frames from the last advance until the first index reaches its end
    bool stepped = false;
};

template <bool Wrapped> void PlateFours::group(__m128& left, __m128& right)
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

    // An input that is not finite or lies beyond the state limit counts as silence.
    const auto usable = [](__m128 x) {
        return _mm_and_ps(
            x, _mm_and_ps(_mm_cmpge_ps(x, all(-dsp::kStateLimit)), _mm_cmple_ps(x, all(dsp::kStateLimit))));
    };

    // The four filters frame by frame: the input's two on the input, the tank's two on
    // what the first delay of each half gives.
    __m128 frame0 = usable(left), frame1 = usable(right);
    __m128 frame2 = at.load(d0.buffer, d0.index[0], d0.length);
    __m128 frame3 = at.load(d2.buffer, d2.index[0], d2.length);
    _MM_TRANSPOSE4_PS(frame0, frame1, frame2, frame3);
    const __m128 frames[4] = {frame0, frame1, frame2, frame3};
    __m128 filtered[4];
    float feedbacks[4];
    int32_t lengths[4];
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
        OversampledSvfLanes::step(frames[j], coefficient, damping, low, high, band);
        filtered[j] = low;
    }
    __m128 l = filtered[0], r = filtered[1], f1 = filtered[2], f2 = filtered[3];
    _MM_TRANSPOSE4_PS(l, r, f1, f2);
    const __m128 fb = _mm_setr_ps(feedbacks[0], feedbacks[1], feedbacks[2], feedbacks[3]);

    // Early reflections: the taps are read before the lines step.
    const auto early = [&at](MultiTapDelay& line, __m128 into, __m128 direct) {
        const auto tap = [&](int t) {
            return at.load(line.buffer, line.index[static_cast<std::size_t>(t)], line.length);
        };
        const __m128 e1 = tap(1), e2 = tap(2), e3 = tap(3), e4 = tap(4), e5 = tap(5), e6 = tap(6);
        const __m128 a = at.load(line.buffer, line.index[0], line.length);
        at.store(line.buffer, line.index[0], line.length, into);
        __m128 s = add(a, mul(all(0.6f), e1));
        s = add(s, mul(all(0.4f), e2));
        s = add(s, mul(all(0.3f), e3));
        s = add(s, mul(all(0.3f), e4));
        s = add(s, mul(all(0.1f), e5));
        s = add(s, mul(all(0.1f), e6));
        return add(s, mul(direct, all(0.5f)));
    };
    const __m128 earlyLeft = early(core.earlyLeft, add(mul(all(0.5f), l), mul(all(0.3f), r)),
                                   add(mul(all(0.4f), l), mul(all(0.2f), r)));
    const __m128 earlyRight = early(core.earlyRight, add(mul(all(0.5f), r), mul(all(0.3f), l)),
                                    add(mul(all(0.4f), r), mul(all(0.2f), l)));

    __m128 d = predelayFour(mul(add(l, r), all(0.5f)), lengths);
    for (DiffuserAllpass& a : core.diffusers) {
        const __m128 g = all(a.gain);
        const __m128 y = sub(at.load(a.buffer, a.index, a.length), mul(g, d));
        at.store(a.buffer, a.index, a.length, add(d, mul(g, y)));
        d = y;
    }

    // The tank: every read of a line comes before the four frames' writes to it. The
    // output taps are those after the step, one place further on.
    const __m128 h1 = at.load(d1.buffer, d1.index[0], d1.length);
    const __m128 h2 = at.load(d3.buffer, d3.index[0], d3.length);
    const __m128 v0 = at.load(a0.buffer, a0.index[0], a0.length);
    const __m128 v1 = at.load(a1.buffer, a1.index[0], a1.length);
    const __m128 v2 = at.load(a2.buffer, a2.index[0], a2.length);
    const __m128 v3 = at.load(a3.buffer, a3.index[0], a3.length);
    const auto tap = [&at](const auto& line, int t) {
        return at.load(line.buffer, line.index[static_cast<std::size_t>(t)], line.length, 1);
    };
    const __m128 d2t2 = tap(d2, 2), d2t1 = tap(d2, 1), a3t1 = tap(a3, 1), d3t1 = tap(d3, 1);
    const __m128 d0t1 = tap(d0, 1), a1t1 = tap(a1, 1), d1t1 = tap(d1, 1);
    const __m128 d0t3 = tap(d0, 3), d0t2 = tap(d0, 2), a1t2 = tap(a1, 2), d1t2 = tap(d1, 2);
    const __m128 d2t3 = tap(d2, 3), a3t2 = tap(a3, 2), d3t2 = tap(d3, 2);

    // Each half's output of a frame enters the other half in the next.
    const __m128 firstProducts = mul(h2, fb), secondProducts = mul(fb, h1);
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
    const __m128 g2 = _mm_max_ps(all(0.25f), _mm_min_ps(all(0.5f), add(fb, all(0.15f))));
    const __m128 y1 = sub(v1, mul(g2, f1));
    at.store(a1.buffer, a1.index[0], a1.length, add(f1, mul(g2, y1)));
    at.store(d1.buffer, d1.index[0], d1.length, y1);
    const __m128 y3 = sub(v3, mul(g2, f2));
    at.store(a3.buffer, a3.index[0], a3.length, add(f2, mul(g2, y3)));
    at.store(d3.buffer, d3.index[0], d3.length, y3);
    diffusion2 = _mm_cvtss_f32(_mm_shuffle_ps(g2, g2, _MM_SHUFFLE(3, 3, 3, 3)));

    const __m128 k = all(0.6f);
    __m128 tankLeft = add(mul(k, d2t2), mul(k, d2t1));
    tankLeft = sub(tankLeft, mul(k, a3t1));
    tankLeft = add(tankLeft, mul(k, d3t1));
    tankLeft = sub(tankLeft, mul(k, d0t1));
    tankLeft = sub(tankLeft, mul(k, a1t1));
    tankLeft = sub(tankLeft, mul(k, d1t1));
    __m128 tankRight = add(mul(k, d0t3), mul(k, d0t2));
    tankRight = sub(tankRight, mul(k, a1t2));
    tankRight = add(tankRight, mul(k, d1t2));
    tankRight = sub(tankRight, mul(k, d2t3));
    tankRight = sub(tankRight, mul(k, a3t2));
    tankRight = sub(tankRight, mul(k, d3t2));

    const __m128 density = all(core.density), rest = all(1.0f - core.density);
    const __m128 sL = add(mul(density, tankLeft), mul(rest, earlyLeft));
    const __m128 sR = add(mul(density, tankRight), mul(rest, earlyRight));
    const __m128 wide = all(0.5f + core.width), narrow = all(0.5f - core.width);
    left = add(mul(wide, sL), mul(narrow, sR));
    right = add(mul(wide, sR), mul(narrow, sL));

    predelayLength = lengths[3];
    offset += 4;
    stepped = true;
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
