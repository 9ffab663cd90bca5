// The ladder's two channels side by side, the left in lane 0 and the right in lane 1 of
// SSE2 registers, with their states held in registers for a run of frames. Each lane
// runs exactly the operations LadderLowPass::process runs for its channel, in its
// order, so each gives the channel's bits; the two chains, each bound by the latency of
// its steps, wait side by side.
#pragma once

#include "effects/dsp/lanes.h"
#include "ladder_low_pass.h"

#include <emmintrin.h>

#include <cfloat>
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
        // A finite g of at least 0 (every one tan(pi*fc/fs) gives) makes b positive and
        // every term finite.
        gainInRange = gain >= 0.0f && gain <= FLT_MAX;
    }

    // One frame of both channels, x their inputs: LadderLowPass::process before the
    // output gain, y4 in the lanes.
    __m128 process(__m128 x)
    {
        const __m128 z = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(x, prev)), _mm_mul_ps(k, s3));
        const __m128 sat = saturation(_mm_mul_ps(z, z));
        const __m128 y4 = _mm_div_ps(_mm_add_ps(stateSum(), _mm_mul_ps(_mm_mul_ps(x, sat), gb4)),
                                     _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(k, sat), gb4)));
        const __m128 u = _mm_mul_ps(_mm_sub_ps(x, _mm_mul_ps(k, y4)), sat);
        Stages next = integrate(u, y4);
        if (_mm_movemask_ps(anyTiny(next)) != 0) [[unlikely]]
            next.flush();
        take(x, next);
        return y4;
    }

    // process for a feedback k of zero (either sign), which leaves the saturation a
    // function of the input alone, off the chain from one frame to the next.
    //
    // With g in range (b > 0, every term finite) a finite y4 holds a finite last state
    // (s4*b) and a finite saturation (x*sat*gb4; the ratio is finite or NaN). Then k*s4
    // is a zero, and the half-sample average less a zero squares to the average's square;
    // k*sat*gb4 is a zero, so the divisor is exactly 1; and k*y4 is a zero, which takes
    // nothing from an input other than -0. A frame where y4 is not finite or an input is
    // -0 takes process instead.
    __m128 processWithoutFeedback(__m128 x)
    {
        if (!gainInRange) [[unlikely]]
            return process(x);
        const __m128 a = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(x, prev));
        const __m128 sat = saturation(_mm_mul_ps(a, a));
        const __m128 xSat = _mm_mul_ps(x, sat);
        const __m128 y4 = _mm_add_ps(stateSum(), _mm_mul_ps(xSat, gb4));
        Stages next = integrate(xSat, y4);
        // The rare cases share one test: the upper lanes of y4 and x hold zeros.
        const __m128 spread = _mm_sub_ps(y4, y4); // zero where y4 is finite, NaN where not
        const __m128 minusZero =
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(x), _mm_set1_epi32(INT32_MIN)));
        const __m128 unsure = _mm_or_ps(_mm_cmpunord_ps(spread, spread), minusZero);
        if (_mm_movemask_ps(_mm_or_ps(anyTiny(next), unsure)) != 0) [[unlikely]] {
            if (_mm_movemask_ps(unsure) != 0)
                return process(x);
            next.flush();
        }
        take(x, next);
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

    // The integrator states a frame leaves, before the flush.
    struct Stages {
        __m128 s0, s1, s2, s3;

        // A state that has all but died out becomes +0 (the channel's flushTiny).
        void flush()
        {
            s0 = dsp::lanes::flushTiny(s0);
            s1 = dsp::lanes::flushTiny(s1);
            s2 = dsp::lanes::flushTiny(s2);
            s3 = dsp::lanes::flushTiny(s3);
        }
    };

    // The four stages from the input gain u and the solved y4.
    Stages integrate(__m128 u, __m128 y4) const
    {
        const __m128 y1 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, u), s0), b);
        const __m128 y2 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, y1), s1), b);
        const __m128 y3 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g, y2), s2), b);
        return {_mm_add_ps(s0, _mm_mul_ps(g2, _mm_sub_ps(u, y1))),
                _mm_add_ps(s1, _mm_mul_ps(g2, _mm_sub_ps(y1, y2))),
                _mm_add_ps(s2, _mm_mul_ps(g2, _mm_sub_ps(y2, y3))),
                _mm_add_ps(s3, _mm_mul_ps(g2, _mm_sub_ps(y3, y4)))};
    }

    // Where any state of either channel is to be flushed: the test of that on the chain
    // from one frame to the next would lengthen it, so the flush is a branch, taken only
    // while a lane is (all but) silent and then predicted. The two channels' four states
    // fill two registers for it.
    static __m128 anyTiny(const Stages& n)
    {
        return _mm_or_ps(dsp::lanes::isTiny(_mm_movelh_ps(n.s0, n.s1)),
                         dsp::lanes::isTiny(_mm_movelh_ps(n.s2, n.s3)));
    }

    void take(__m128 x, const Stages& n)
    {
        prev = x;
        s0 = n.s0;
        s1 = n.s1;
        s2 = n.s2;
        s3 = n.s3;
    }

    __m128 k;
    __m128 g, b, gb, gb2, gb3, gb4, g2; // the integrators' gain and its terms
    __m128 prev;                        // the previous inputs
    bool gainInRange = false;           // g finite and at least 0
    __m128 s0, s1, s2, s3;              // the integrator states
};

} // namespace wobblebox
