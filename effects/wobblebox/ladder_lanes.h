// The ladder's two channels side by side, the left in lane 0 and the right in lane 1 of
// SSE2 registers, with their states held in registers for a run of frames. Each lane
// runs exactly the operations LadderLowPass::process runs for its channel, in its
// order, so each gives the channel's bits; the two chains, each bound by the latency of
// its steps, wait side by side.
#pragma once

#include "effects/dsp/lanes.h"
#include "ladder_low_pass.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace wobblebox {

// Construct from the filter, set the integrators' gain, process every frame, store back.
// The upper lanes hold zeros that stay zeros.
class LadderLanes
{
public:
    explicit LadderLanes(const LadderLowPass& filter)
        : k(_mm_set1_ps(filter.k)), prev(dsp::lanes::pair(filter.prevInL, filter.prevInR)),
          s0(dsp::lanes::pair(filter.stateL[0], filter.stateR[0])),
          s1(dsp::lanes::pair(filter.stateL[1], filter.stateR[1])),
          s2(dsp::lanes::pair(filter.stateL[2], filter.stateR[2])),
          s3(dsp::lanes::pair(filter.stateL[3], filter.stateR[3]))
    {
        setCutoffTerm(filter.g);
    }

    // The integrators' gain g and the terms of it that every frame uses, formed as the
    // channel forms them.
    void setCutoffTerm(float gain)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        g = _mm_set1_ps(gain);
        b = _mm_div_ps(one, _mm_add_ps(one, g));
        gb = _mm_mul_ps(g, b);
        gb2 = _mm_mul_ps(gb, gb);
        gb3 = _mm_mul_ps(gb2, gb);
        gb4 = _mm_mul_ps(gb3, gb);
        g2 = _mm_mul_ps(_mm_set1_ps(2.0f), g);
    }

    // One frame of both channels, x their inputs: LadderLowPass::process before the
    // output gain, y4 in the lanes.
    __m128 process(__m128 x)
    {
        const __m128 z = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(x, prev)), _mm_mul_ps(k, s3));
        prev = x;
        const __m128 sat = saturation(_mm_mul_ps(z, z));
        const __m128 y4 = _mm_div_ps(_mm_add_ps(stateSum(), _mm_mul_ps(_mm_mul_ps(x, sat), gb4)),
                                     _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(k, sat), gb4)));
        const __m128 u = _mm_mul_ps(_mm_sub_ps(x, _mm_mul_ps(k, y4)), sat);
        integrate(u, y4);
        return y4;
    }

    // process for a feedback k of zero (either sign), which leaves the saturation a
    // function of the input alone, off the chain from one frame to the next. With the
    // last state and y4 finite, k*s4 and k*y4 are zeros, which take nothing from the
    // half-sample average (the square of a zero of either sign is +0) nor from an input
    // other than -0; with the saturation finite the division is by exactly 1. A frame
    // where any of that fails (a lane of -0, a non-finite or huge sample) takes process.
    __m128 processWithoutFeedback(__m128 x)
    {
        const __m128 a = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(x, prev));
        const __m128 sat = saturation(_mm_mul_ps(a, a));
        const __m128 xSat = _mm_mul_ps(x, sat);
        const __m128 y4 = _mm_add_ps(stateSum(), _mm_mul_ps(xSat, gb4));
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 divisor = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(k, sat), gb4));
        const __m128 minusZero =
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(x), _mm_set1_epi32(INT32_MIN)));
        // Zero where both are finite, NaN where either is not.
        const __m128 spread = _mm_add_ps(_mm_sub_ps(s3, s3), _mm_sub_ps(y4, y4));
        const __m128 off =
            _mm_or_ps(_mm_or_ps(_mm_cmpneq_ps(divisor, one), minusZero), _mm_cmpunord_ps(spread, spread));
        if ((_mm_movemask_ps(off) & 3) != 0) [[unlikely]]
            return process(x);
        prev = x;
        integrate(xSat, y4);
        return y4;
    }

    void store(LadderLowPass& filter) const
    {
        filter.prevInL = dsp::lanes::first(prev);
        filter.prevInR = dsp::lanes::second(prev);
        const __m128 s[4] = {s0, s1, s2, s3};
        for (std::size_t i = 0; i < 4; ++i) {
            filter.stateL[i] = dsp::lanes::first(s[i]);
            filter.stateR[i] = dsp::lanes::second(s[i]);
        }
    }

private:
    // tanh(z)/z by its Pade ratio, of w = z*z.
    static __m128 saturation(__m128 w)
    {
        const __m128 c945 = _mm_set1_ps(945.0f);
        const __m128 numerator = _mm_add_ps(_mm_mul_ps(_mm_add_ps(w, _mm_set1_ps(105.0f)), w), c945);
        const __m128 denominator = _mm_add_ps(
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(15.0f), w), _mm_set1_ps(420.0f)), w), c945);
        return _mm_div_ps(numerator, denominator);
    }

    // The states' part of y4's numerator, in the channel's order of additions.
    __m128 stateSum() const
    {
        const __m128 t3 = _mm_mul_ps(s3, b);
        const __m128 t2 = _mm_mul_ps(_mm_mul_ps(s2, gb), b);
        const __m128 t1 = _mm_mul_ps(_mm_mul_ps(s1, gb2), b);
        const __m128 t0 = _mm_mul_ps(_mm_mul_ps(s0, gb3), b);
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(t3, t2), t1), t0);
    }

    // The four stages from the input gain u and the solved y4. A state that has all but
    // died out becomes +0 (the channel's flushTiny): a test of that on the chain from one
    // frame to the next would lengthen it, so it is a branch, taken only while a lane is
    // (all but) silent and then predicted.
    void integrate(__m128 u, __m128 y4)
    {
        const __m128 y1 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, u), s0), b);
        const __m128 y2 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, y1), s1), b);
        const __m128 y3 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, y2), s2), b);
        const __m128 n0 = _mm_add_ps(s0, _mm_mul_ps(g2, _mm_sub_ps(u, y1)));
        const __m128 n1 = _mm_add_ps(s1, _mm_mul_ps(g2, _mm_sub_ps(y1, y2)));
        const __m128 n2 = _mm_add_ps(s2, _mm_mul_ps(g2, _mm_sub_ps(y2, y3)));
        const __m128 n3 = _mm_add_ps(s3, _mm_mul_ps(g2, _mm_sub_ps(y3, y4)));
        const __m128 tiny0 = isTiny(n0), tiny1 = isTiny(n1), tiny2 = isTiny(n2), tiny3 = isTiny(n3);
        s0 = n0;
        s1 = n1;
        s2 = n2;
        s3 = n3;
        if ((_mm_movemask_ps(_mm_or_ps(_mm_or_ps(tiny0, tiny1), _mm_or_ps(tiny2, tiny3))) & 3) != 0)
            [[unlikely]] {
            s0 = _mm_andnot_ps(tiny0, n0);
            s1 = _mm_andnot_ps(tiny1, n1);
            s2 = _mm_andnot_ps(tiny2, n2);
            s3 = _mm_andnot_ps(tiny3, n3);
        }
    }

    // LadderLowPass::flushTiny's test: below 1e-20 in magnitude (never a NaN).
    static __m128 isTiny(__m128 v)
    {
        const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        return _mm_cmplt_ps(magnitude, _mm_set1_ps(1e-20f));
    }

    __m128 k;
    __m128 g, b, gb, gb2, gb3, gb4, g2; // the integrators' gain and its terms
    __m128 prev;                        // the previous inputs
    __m128 s0, s1, s2, s3;              // the integrator states
};

} // namespace wobblebox
