// The crossover's 24 sections in the lanes of six SSE2 registers, for the whole calls of
// its owners while the frequencies rest: each register one stage of the cascades for
// both channels, the stages a frame apart, so that the six steps of a frame wait on
// nothing but their own recurrences. Each lane gives its section's bits.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/crossover.h"
#include "effects/framework/frames4.h"
#include "effects/framework/steady_call.h"

#include <emmintrin.h>

#include <algorithm>

namespace dsp {

struct CrossoverLanes {
    // Lanes left, right, left, right of each register:
    BiquadLanes lower1; // first sections of lowerHigh and lowerLow, on the input
    BiquadLanes lower2; // their second sections, lane by lane on lower1's outputs
    BiquadLanes highs1; // first sections of upperHigh and allPassHigh, on lower2's outputs
    BiquadLanes lows1;  // first sections of upperLow and allPassLow, on lower2's outputs
    BiquadLanes highs2; // the second sections of highs1's, on its outputs
    BiquadLanes lows2;  // the second sections of lows1's, on its outputs
    // The last run found a flush at work (ThreeBandCrossover::lanesFlushing).
    bool flushing = false;

    // From the crossover's sections (ThreeBandCrossover::runsInLanes said they fit).
    static CrossoverLanes from(ThreeBandCrossover& crossover);
    // The histories back into the crossover's sections.
    void storeTo(ThreeBandCrossover& crossover) const;

    // The most frames of one run: 128 keep the arrays of a run and its owner's chunk on
    // the stack small, at no cost in speed.
    static constexpr int kMaxFrames = 128;
    // Slots before frame 0 of the arrays a run writes, which it may overwrite.
    static constexpr int kHistory = 2;

    // `count` frames (1 to kMaxFrames) through the six stages: input[k] holds frame k's
    // xL, xR, xL, xR; highs[k] gets highL, highR and the high-pass halves of the low
    // band's all-pass (left, right), lows[k] midL, midR and the low-pass halves, so that
    // lowL and lowR are highs + lows in lanes 2 and 3, as process adds them. highs and
    // lows have kHistory slots before [0].
    //
    // Ahead (BiquadLanes::stepAhead's arithmetic, with the input flushed into the first
    // stage's history) unless a flush would change an output; then, and while the last
    // run found the flush at work (a decay into silence), the exact step. Silence into
    // silent sections passes as it is.
    void runChunk(int count, const __m128* input, __m128* highs, __m128* lows)
    {
        if (restsInSilence(count, input)) {
            for (int k = 0; k < count; ++k)
                highs[k] = lows[k] = _mm_setzero_ps();
            return;
        }
        if (!flushing && runAhead(count, input, highs, lows))
            return;
        flushing = !runExact(count, input, highs, lows);
    }

private:
    // Whether a run has seen an output that the flush could change, by the upper bits
    // alone: a signed minimum of the upper halves for the negative samples and an unsigned
    // minimum of the top bytes for the positive
    // ones, which take no copy of the sample. Every magnitude below the flush threshold 1e-20 (0x1e3ce508)
    // has upper half 0x9e3c or less when negative and top byte 0x1e or less when positive; a few just above
    // it count as well, and so do the outputs +0, which the flush leaves as they are but which come only from
    // silence or an exact cancellation. NaNs do not count.
    struct Smallest {
        __m128i negative = _mm_set1_epi32(-1);
        __m128i positive = _mm_set1_epi32(-1);

        void see(__m128 v)
        {
            negative = _mm_min_epi16(negative, _mm_castps_si128(v));
            positive = _mm_min_epu8(positive, _mm_castps_si128(v));
        }
        // Whether nothing the flush could change came by.
        bool allLarge() const
        {
            const __m128i upperHalves = _mm_srai_epi32(negative, 16);
            const __m128i topBytes = _mm_srli_epi32(positive, 24);
            const __m128i small = _mm_or_si128(_mm_cmplt_epi32(upperHalves, _mm_set1_epi32(-0x61c3)),
                                               _mm_cmplt_epi32(topBytes, _mm_set1_epi32(0x1f)));
            return _mm_movemask_epi8(small) == 0;
        }
    };

    bool restsInSilence(int count, const __m128* input) const;
    bool runAhead(int count, const __m128* input, __m128* highs, __m128* lows);

    // The exact path, stage by stage as the sections step; the answer says whether a run
    // ahead would have done.
    bool runExact(int count, const __m128* input, __m128* highs, __m128* lows)
    {
        BiquadLanes l1 = lower1, l2 = lower2, h1 = highs1, w1 = lows1, h2 = highs2, w2 = lows2;
        Smallest smallest;
        const auto step = [&smallest](BiquadLanes& lanes, __m128 x) {
            const __m128 y = lanes.step(x);
            smallest.see(y);
            return y;
        };
        __m128 fromLower1 = _mm_setzero_ps(), fromLower2 = _mm_setzero_ps();
        __m128 fromHighs1 = _mm_setzero_ps(), fromLows1 = _mm_setzero_ps();
        for (int k = 0; k < count + 3; ++k) {
            if (k >= 3) {
                highs[k - 3] = step(h2, fromHighs1);
                lows[k - 3] = step(w2, fromLows1);
            }
            if (k >= 2 && k - 2 < count) {
                fromHighs1 = step(h1, fromLower2);
                fromLows1 = step(w1, fromLower2);
            }
            if (k >= 1 && k - 1 < count)
                fromLower2 = step(l2, fromLower1);
            if (k < count)
                fromLower1 = step(l1, input[k]);
        }
        lower1 = l1;
        lower2 = l2;
        highs1 = h1;
        lows1 = w1;
        highs2 = h2;
        lows2 = w2;
        return smallest.allLarge();
    }
};

// The inputs of two frames, xL, xR of frame k and then of frame k + 1 (as the frames'
// left and right samples interleave), as runChunk takes them: x[0] and x[1].
inline void framePairs(__m128 twoFrames, __m128* x)
{
    x[0] = _mm_movelh_ps(twoFrames, twoFrames);
    x[1] = _mm_movehl_ps(twoFrames, twoFrames);
}

// The bands of two frames from runChunk's outputs (highs and lows of frames k and k + 1),
// each as left and right of frame k, then of frame k + 1; the low band is the all-pass's
// high-pass half plus its low-pass half, as process adds them.
struct TwoFrameBands {
    __m128 low, mid, high;

    TwoFrameBands(const __m128* highs, const __m128* lows)
        : low(_mm_movehl_ps(_mm_add_ps(highs[1], lows[1]), _mm_add_ps(highs[0], lows[0]))),
          mid(_mm_movelh_ps(lows[0], lows[1])), high(_mm_movelh_ps(highs[0], highs[1]))
    {}
};

// One chunk of an owner's whole call through the lanes: the dry frames and the bands, two
// frames to a register (pair p holds frames 2p and 2p + 1).
class CrossoverChunk
{
public:
    static constexpr int kFrames = CrossoverLanes::kMaxFrames;
    static_assert(kFrames % 4 == 0);

    // The `count` frames (1 to kFrames) of left and right, zeros after them up to a whole
    // four, through the lanes; gain(L, R) turns four frames of each channel into the
    // crossover's inputs in place. The arrays must outlive the chunk.
    template <class Gain>
    CrossoverChunk(CrossoverLanes& lanes, const float* left, const float* right, int count, Gain&& gain)
        : dryLeft(left), dryRight(right), frames(count)
    {
        alignas(16) __m128 x[kFrames];
        for (int k = 0; k < groups(); ++k) {
            __m128 L = _mm_load_ps(left + 4 * k), R = _mm_load_ps(right + 4 * k);
            gain(L, R);
            framePairs(_mm_unpacklo_ps(L, R), x + 4 * k);
            framePairs(_mm_unpackhi_ps(L, R), x + 4 * k + 2);
        }
        for (int i = count; i < 4 * groups(); ++i)
            highs()[i] = lows()[i] = _mm_setzero_ps();
        lanes.runChunk(count, x, highs(), lows());
    }

    int groups() const { return (frames + 3) / 4; }
    TwoFrameBands bands(int pair) const { return TwoFrameBands(highs() + 2 * pair, lows() + 2 * pair); }
    // Left and right of frame 2p, then of frame 2p + 1, as they came.
    __m128 dry(int pair) const
    {
        const __m128 L = _mm_load_ps(dryLeft + 4 * (pair / 2)), R = _mm_load_ps(dryRight + 4 * (pair / 2));
        return pair % 2 == 0 ? _mm_unpacklo_ps(L, R) : _mm_unpackhi_ps(L, R);
    }

    // Every group of four frames out to the host: wet(bands(p), p), the owner's output
    // of each of its two pairs p, through end.mix with the dry pair; then the group's
    // left and right lanes go to seen(L, R) (where the chunk's frames end, the other
    // lanes hold +0, which raises no peak meter), and through end.clip to the host.
    template <class T, class Wet, class Seen>
    void finish(T* outLeft, T* outRight, const fx::RestingEnd& end, Wet&& wet, Seen&& seen) const
    {
        for (int k = 0; k < groups(); ++k) {
            const __m128 pair0 = end.mix(wet(bands(2 * k), 2 * k), dry(2 * k));
            const __m128 pair1 = end.mix(wet(bands(2 * k + 1), 2 * k + 1), dry(2 * k + 1));
            const __m128 L = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 R = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1));
            seen(L, R);
            const int n = std::min(4, frames - 4 * k);
            fx::frames4::store(outLeft + 4 * k, end.clip(L), n);
            fx::frames4::store(outRight + 4 * k, end.clip(R), n);
        }
    }

private:
    static constexpr int h = CrossoverLanes::kHistory;
    __m128* highs() { return highStore + h; }
    __m128* lows() { return lowStore + h; }
    const __m128* highs() const { return highStore + h; }
    const __m128* lows() const { return lowStore + h; }

    const float* dryLeft;
    const float* dryRight;
    int frames;
    alignas(16) __m128 highStore[h + kFrames], lowStore[h + kFrames];
};

} // namespace dsp
