// The two channels' phaser units stepping side by side, the left in lane 0 and the
// right in lane 1 of SSE2 registers, with their states held in registers for a whole
// process call. Each lane runs exactly the operations PhaserUnit::process runs, in its
// order, so each gives the unit's bits; what the two lanes save is that the two
// chains, each bound by the latency of its stages, wait side by side.
#pragma once

#include "effects/dsp/lanes.h"
#include "phaser_unit.h"

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace sweepstage {

// Whether the unit's states are those that PhaserUnit::process leaves with `stages`
// stages: each later stage's previous input is the stage before's previous output, and
// lastOut is the last stage's (both the same value flushed). Then those stages' states
// are one value each, plus the first stage's input. Only a call after the stage count
// changed (or a state set from outside) finds a unit otherwise.
inline bool isInStep(const PhaserUnit& unit, std::size_t stages)
{
    if (stages == 0 || stages > static_cast<std::size_t>(PhaserUnit::kMaxStages))
        return false;
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::size_t k = 1; k < stages; ++k)
        if (bits(unit.inState[k]) != bits(unit.outState[k - 1]))
            return false;
    return bits(unit.lastOut) == bits(unit.outState[stages - 1]);
}

// Both units (in step with N stages) in lanes for a run of frames: construct, process
// every frame, store back. Only the left and right units' feedback and mix are shared.
template <std::size_t N> class PhaserLanes
{
    static_assert(N >= 1 && N <= static_cast<std::size_t>(PhaserUnit::kMaxStages));

public:
    PhaserLanes(const PhaserUnit& left, const PhaserUnit& right)
        : position(pair(left.position, right.position)), stepFactor(pair(left.stepFactor, right.stepFactor)),
          floor(pair(left.floor, right.floor)), ceiling(pair(left.ceiling, right.ceiling)),
          upFactor(pair(left.upFactor, right.upFactor)), downFactor(pair(left.downFactor, right.downFactor)),
          descending(
              _mm_castsi128_ps(_mm_set_epi32(0, 0, right.descending ? -1 : 0, left.descending ? -1 : 0))),
          firstIn(pair(left.inState[0], right.inState[0])), last(pair(left.lastOut, right.lastOut)),
          coefficient(coefficientAt(position))
    {
        for (std::size_t k = 0; k < N; ++k)
            out[k] = pair(left.outState[k], right.outState[k]);
    }

    // One frame of both units: x their inputs, feedback and mix in every lane what the
    // units' fields hold for this frame. Returns their outputs.
    __m128 process(__m128 x, __m128 feedback, __m128 mix)
    {
        const __m128 a = coefficient;

        // The fed-back value is last flushed, feedback * flushTiny(last). A test of the
        // flush on the chain from one sample to the next would lengthen it by a select; as
        // a branch, taken only while a lane is (all but) silent, it is predicted instead.
        // A flushed value's product is feedback * 0: +0 for a gain with a clear sign, -0
        // for a negative one.
        __m128 back = _mm_mul_ps(feedback, last);
        const __m128 tiny = dsp::lanes::isTiny(last);
        if ((_mm_movemask_ps(tiny) & 3) != 0) [[unlikely]]
            back = select(tiny, _mm_mul_ps(feedback, _mm_setzero_ps()), back);
        __m128 v = _mm_add_ps(x, back);

        // Stage k's previous input is stage k-1's previous output (in step). The whole
        // chain comes before the flushes in program order: where a flush and the next
        // stage wait for the same output, the older instruction goes first, and that
        // should be the stage.
        __m128 y[N];
        y[0] = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(v, out[0]), a), firstIn);
        for (std::size_t k = 1; k < N; ++k)
            y[k] = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(y[k - 1], out[k]), a), out[k - 1]);
        last = y[N - 1];
        firstIn = dsp::lanes::flushTiny(v);
        for (std::size_t k = 0; k < N; ++k)
            out[k] = dsp::lanes::flushTiny(y[k]);

        // The sweep, turning at either end as the unit turns; the coefficient for the next
        // frame is formed now, so its division is done long before the chain needs it.
        position = _mm_mul_ps(position, stepFactor);
        const __m128 below = _mm_cmplt_ps(position, floor);
        const __m128 above = _mm_cmpgt_ps(position, ceiling);
        const __m128 turn = _mm_or_ps(below, above);
        position = select(below, floor, select(above, ceiling, position));
        descending = _mm_xor_ps(descending, turn);
        stepFactor = select(turn, select(descending, downFactor, upFactor), stepFactor);
        coefficient = coefficientAt(position);

        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), mix), x), _mm_mul_ps(mix, last));
    }

    // The lanes back into the units, with the feedback and mix of the last frame.
    void store(PhaserUnit& left, PhaserUnit& right, float feedback, float mix) const
    {
        storeLane<0>(left, feedback, mix);
        storeLane<1>(right, feedback, mix);
    }

private:
    static __m128 pair(float a, float b) { return dsp::lanes::pair(a, b); }
    // The all-pass coefficient of a position, (1 - w) / (1 + w).
    static __m128 coefficientAt(__m128 w)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        return _mm_div_ps(_mm_sub_ps(one, w), _mm_add_ps(one, w));
    }
    static __m128 select(__m128 mask, __m128 a, __m128 b)
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }

    template <int Lane> static float lane(__m128 v)
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
    }

    template <int Lane> void storeLane(PhaserUnit& unit, float feedbackGain, float mixShare) const
    {
        unit.feedback = feedbackGain;
        unit.mix = mixShare;
        unit.position = lane<Lane>(position);
        unit.stepFactor = lane<Lane>(stepFactor);
        unit.descending = (_mm_movemask_ps(descending) >> Lane & 1) != 0;
        unit.inState[0] = lane<Lane>(firstIn);
        for (std::size_t k = 0; k < N; ++k) {
            unit.outState[k] = lane<Lane>(out[k]);
            if (k + 1 < N)
                unit.inState[k + 1] = unit.outState[k];
        }
        unit.lastOut = unit.outState[N - 1];
    }

    __m128 position, stepFactor, floor, ceiling, upFactor, downFactor;
    __m128 descending;  // all ones where the lane's sweep descends
    __m128 firstIn;     // the first stage's previous input, flushed
    __m128 last;        // the last stage's output at the previous frame, not flushed
    __m128 coefficient; // the all-pass coefficient of the position, formed a frame ahead
    __m128 out[N];      // each stage's previous output, flushed
};

} // namespace sweepstage
