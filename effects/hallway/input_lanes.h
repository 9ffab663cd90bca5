// The input's high-pass and low-pass sections of both channels in pairs of SSE2 lanes,
// four frames at a time, for the effect's whole process calls: each lane runs the
// sections' float step, so each gives the section's bits.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/lanes.h"

#include <emmintrin.h>

#include <cstdint>

namespace hallway {

// A high-pass or low-pass section of each channel side by side, the left's in lane 0
// and the right's in lane 1 (the upper lanes zeros): each lane runs the section's float
// step.
class SectionPair
{
public:
    SectionPair(const dsp::BiquadCore& left, const dsp::BiquadCore& right)
        : b0(pair(left.b0, right.b0)), b1(pair(left.b1, right.b1)), a1(pair(left.a1, right.a1)),
          a2(pair(left.a2, right.a2)), x1(pair(left.x1, right.x1)), x2(pair(left.x2, right.x2)),
          y1(pair(left.y1, right.y1)), y2(pair(left.y2, right.y2))
    {}

    __m128 step(__m128 x)
    {
        const __m128 y = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b0, x2)),
                       _mm_mul_ps(a1, y1)),
            _mm_mul_ps(a2, y2));
        x2 = x1;
        x1 = dsp::lanes::flushTiny(x);
        y2 = y1;
        y1 = dsp::lanes::flushTiny(y);
        return y;
    }

    // The histories back (the coefficients are the sections' own).
    void store(dsp::BiquadCore& left, dsp::BiquadCore& right) const
    {
        left.x1 = dsp::lanes::first(x1);
        right.x1 = dsp::lanes::second(x1);
        left.x2 = dsp::lanes::first(x2);
        right.x2 = dsp::lanes::second(x2);
        left.y1 = dsp::lanes::first(y1);
        right.y1 = dsp::lanes::second(y1);
        left.y2 = dsp::lanes::first(y2);
        right.y2 = dsp::lanes::second(y2);
    }

private:
    static __m128 pair(float l, float r) { return dsp::lanes::pair(l, r); }
    __m128 b0, b1, a1, a2, x1, x2, y1, y2;
};

// The input's high-pass and low-pass sections of both channels (in their float form,
// their counters together), four frames at a time while no refresh falls among them.
class InputLanes
{
public:
    InputLanes(dsp::BiquadCore& highL, dsp::BiquadCore& highR, dsp::BiquadCore& lowL, dsp::BiquadCore& lowR)
        : sections{&highL, &highR, &lowL, &lowR}, high(highL, highR), low(lowL, lowR), counter(highL.counter)
    {}

    // The four frames of each channel through both sections, in frame order; false,
    // changing nothing, where one of them would refresh the sections.
    bool process(__m128& left, __m128& right)
    {
        if (counter < 1 || counter > dsp::kRefreshInterval - 4)
            return false;
        const __m128 zero = _mm_setzero_ps();
        const __m128 early = _mm_unpacklo_ps(left, right), late = _mm_unpackhi_ps(left, right);
        const __m128 y0 = low.step(high.step(_mm_movelh_ps(early, zero)));
        const __m128 y1 = low.step(high.step(_mm_movehl_ps(zero, early)));
        const __m128 y2 = low.step(high.step(_mm_movelh_ps(late, zero)));
        const __m128 y3 = low.step(high.step(_mm_movehl_ps(zero, late)));
        const __m128 first = _mm_movelh_ps(y0, y1), second = _mm_movelh_ps(y2, y3);
        left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        counter += 4;
        if (counter == dsp::kRefreshInterval)
            counter = 0;
        return true;
    }

    // The histories and the counters into the sections.
    void store() const
    {
        high.store(*sections[0], *sections[1]);
        low.store(*sections[2], *sections[3]);
        for (dsp::BiquadCore* s : sections)
            s->counter = counter;
    }

    // Whether the sections (stepped on their own meanwhile) can go on in lanes.
    static bool inStep(const dsp::BiquadCore& highL, const dsp::BiquadCore& highR,
                       const dsp::BiquadCore& lowL, const dsp::BiquadCore& lowR)
    {
        bool in = true;
        for (const dsp::BiquadCore* s : {&highL, &highR, &lowL, &lowR})
            in = in && !s->wide && s->counter == highL.counter;
        return in;
    }

private:
    dsp::BiquadCore* sections[4];
    SectionPair high, low;
    int32_t counter;
};

} // namespace hallway
