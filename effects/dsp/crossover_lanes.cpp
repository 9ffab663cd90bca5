// The crossover's sections into the lanes of its six stages and back.
#include "effects/dsp/crossover_lanes.h"

#include <algorithm>

namespace dsp {

namespace {

// The sections of each stage in lane order: left and right of one kind, then of the other.
template <class Crossover> auto stages(Crossover& c)
{
    const auto lanes = [](auto& first, auto& second, int stage) {
        const auto s = static_cast<std::size_t>(stage);
        return BiquadLanes::Sections{&first[0][s], &first[1][s], &second[0][s], &second[1][s]};
    };
    return std::array<BiquadLanes::Sections, 6>{
        lanes(c.lowerHigh, c.lowerLow, 0),    lanes(c.lowerHigh, c.lowerLow, 1),
        lanes(c.upperHigh, c.allPassHigh, 0), lanes(c.upperLow, c.allPassLow, 0),
        lanes(c.upperHigh, c.allPassHigh, 1), lanes(c.upperLow, c.allPassLow, 1)};
}

bool sameBits(__m128 a, __m128 b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xffff;
}

bool allZeroBits(__m128 v)
{
    return sameBits(v, _mm_setzero_ps());
}

// One step of a stage ahead, its input and output histories the arrays' entries before
// frame f: BiquadLanes::stepAhead's arithmetic. b0 times the input of two frames back is
// the product this step formed then, kept in a ring of four.
inline __m128 stepAt(const BiquadLanes& c, const __m128* x, const __m128* y, int f, __m128* b0x)
{
    const __m128 p = _mm_mul_ps(c.b0, x[f]);
    b0x[f & 3] = p;
    return _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(p, _mm_mul_ps(c.b1, x[f - 1])), b0x[(f - 2) & 3]),
                                 _mm_mul_ps(c.a1, y[f - 1])),
                      _mm_mul_ps(c.a2, y[f - 2]));
}

// The first stage's step: its input history is the flushed input (a tiny input or -0 goes
// into it as +0), which the ring of four holds beside the input as it came.
inline __m128 firstStepAt(const BiquadLanes& c, const __m128* x, const __m128* y, int f, __m128* flushed)
{
    flushed[f & 3] = _mm_and_ps(BiquadLanes::kept(x[f]), x[f]);
    return _mm_sub_ps(
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c.b0, x[f]), _mm_mul_ps(c.b1, flushed[(f - 1) & 3])),
                              _mm_mul_ps(c.b0, flushed[(f - 2) & 3])),
                   _mm_mul_ps(c.a1, y[f - 1])),
        _mm_mul_ps(c.a2, y[f - 2]));
}

} // namespace

bool CrossoverLanes::restsInSilence(int count, const __m128* input) const
{
    __m128 any = _mm_setzero_ps();
    for (const BiquadLanes* l : {&lower1, &lower2, &highs1, &lows1, &highs2, &lows2})
        any = _mm_or_ps(any, _mm_or_ps(_mm_or_ps(l->x1, l->x2), _mm_or_ps(l->y1, l->y2)));
    if (!allZeroBits(any))
        return false;
    for (int k = 0; k < count; ++k)
        any = _mm_or_ps(any, input[k]);
    return allZeroBits(any);
}

bool CrossoverLanes::runAhead(int count, const __m128* input, __m128* highs, __m128* lows)
{
    // Each stage's input history is the output history of the stage before (unless a
    // section was sanitized on its own): the arrays of outputs serve as both.
    if (!sameBits(lower2.x1, lower1.y1) || !sameBits(lower2.x2, lower1.y2) ||
        !sameBits(highs1.x1, lower2.y1) || !sameBits(highs1.x2, lower2.y2) ||
        !sameBits(lows1.x1, lower2.y1) || !sameBits(lows1.x2, lower2.y2) || !sameBits(highs2.x1, highs1.y1) ||
        !sameBits(highs2.x2, highs1.y2) || !sameBits(lows2.x1, lows1.y1) || !sameBits(lows2.x2, lows1.y2))
        return false;
    alignas(16) __m128 outs[4][kHistory + kMaxFrames];
    const __m128* const x = input;
    __m128* const y1 = outs[0] + kHistory; // lower1's
    __m128* const y2 = outs[1] + kHistory; // lower2's
    __m128* const h1 = outs[2] + kHistory;
    __m128* const w1 = outs[3] + kHistory;
    __m128* const h2 = highs;
    __m128* const w2 = lows;
    const auto history = [](const BiquadLanes& l, __m128* y) {
        y[-1] = l.y1;
        y[-2] = l.y2;
    };
    alignas(16) __m128 flushed[4]; // the first stage's input history
    flushed[3] = lower1.x1;
    flushed[2] = lower1.x2;
    history(lower1, y1);
    history(lower2, y2);
    history(highs1, h1);
    history(lows1, w1);
    history(highs2, h2);
    history(lows2, w2);

    // b0 times each stage's inputs, from those of the histories on.
    alignas(16) __m128 b0x[6][4];
    const auto products = [&b0x](int stage, const BiquadLanes& l) {
        b0x[stage][3] = _mm_mul_ps(l.b0, l.x1);
        b0x[stage][2] = _mm_mul_ps(l.b0, l.x2);
    };
    products(1, lower2);
    products(2, highs1);
    products(3, lows1);
    products(4, highs2);
    products(5, lows2);

    Smallest smallest;
    const BiquadLanes &c1 = lower1, &c2 = lower2, &ch1 = highs1, &cw1 = lows1, &ch2 = highs2, &cw2 = lows2;
    const auto frame = [&]<bool edges>(int k) __attribute__((always_inline))
    {
        if (!edges || (k >= 3 && k - 3 < count)) {
            const int f = k - 3;
            smallest.see(h2[f] = stepAt(ch2, h1, h2, f, b0x[4]));
            smallest.see(w2[f] = stepAt(cw2, w1, w2, f, b0x[5]));
        }
        if (!edges || (k >= 2 && k - 2 < count)) {
            const int f = k - 2;
            smallest.see(h1[f] = stepAt(ch1, y2, h1, f, b0x[2]));
            smallest.see(w1[f] = stepAt(cw1, y2, w1, f, b0x[3]));
        }
        if (!edges || (k >= 1 && k - 1 < count))
            smallest.see(y2[k - 1] = stepAt(c2, y1, y2, k - 1, b0x[1]));
        if (!edges || k < count) {
            smallest.see(y1[k] = firstStepAt(c1, x, y1, k, flushed));
        }
    };
    int k = 0;
    for (; k < std::min(3, count); ++k)
        frame.template operator()<true>(k);
    // Four frames a turn from a multiple of four: the rings' slots are then known.
    for (; k % 4 != 0 && k < count; ++k)
        frame.template operator()<false>(k);
    for (int turn = k / 4; 4 * turn + 3 < count; ++turn) {
        frame.template operator()<false>(4 * turn);
        frame.template operator()<false>(4 * turn + 1);
        frame.template operator()<false>(4 * turn + 2);
        frame.template operator()<false>(4 * turn + 3);
        k = 4 * turn + 4;
    }
    for (; k < count; ++k)
        frame.template operator()<false>(k);
    for (; k < count + 3; ++k)
        frame.template operator()<true>(k);
    if (!smallest.allLarge())
        return false;

    const auto keep = [count](BiquadLanes& l, __m128 x1, __m128 x2, const __m128* out) {
        l.x1 = x1;
        l.x2 = x2;
        l.y1 = out[count - 1];
        l.y2 = out[count - 2];
        l.finishAhead();
    };
    keep(lower1, flushed[(count - 1) & 3], flushed[(count - 2) & 3], y1);
    keep(lower2, y1[count - 1], y1[count - 2], y2);
    keep(highs1, y2[count - 1], y2[count - 2], h1);
    keep(lows1, y2[count - 1], y2[count - 2], w1);
    keep(highs2, h1[count - 1], h1[count - 2], h2);
    keep(lows2, w1[count - 1], w1[count - 2], w2);
    return true;
}

CrossoverLanes CrossoverLanes::from(ThreeBandCrossover& crossover)
{
    const auto s = stages(crossover);
    return {BiquadLanes::from(s[0]), BiquadLanes::from(s[1]), BiquadLanes::from(s[2]),
            BiquadLanes::from(s[3]), BiquadLanes::from(s[4]), BiquadLanes::from(s[5]),
            crossover.lanesFlushing};
}

void CrossoverLanes::storeTo(ThreeBandCrossover& crossover) const
{
    const auto s = stages(crossover);
    lower1.storeTo(s[0]);
    lower2.storeTo(s[1]);
    highs1.storeTo(s[2]);
    lows1.storeTo(s[3]);
    highs2.storeTo(s[4]);
    lows2.storeTo(s[5]);
    crossover.lanesFlushing = flushing;
}

} // namespace dsp
