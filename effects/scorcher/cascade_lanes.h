// The overdrive's eight sections stepped in the lanes of two SSE2 registers for a run of
// frames: the filter before the clipper in one, the filter after it in the other. Each
// lane runs its section's float step and gives its bits; what the lanes gain is that
// eight recurrences, each bound by the latency of its own chain, wait side by side.
#pragma once

#include "effects/dsp/biquad.h"

#include <emmintrin.h>

#include <type_traits>
#include <utility>

namespace scorcher {

// softClip in four lanes, for inputs that are not NaN: the clamp to +-1 first leaves
// (2 - |x|) * x as it is inside and gives (2 - 1) * +-1 = +-1 exactly outside, as the
// tests of the scalar form do. A NaN would come out of the clamp as the bound.
inline __m128 softClipLanes(__m128 x)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), clamped);
    return _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), magnitude), clamped);
}

// Whether the clipper's input stage passes every value the flush keeps (0, or at least
// 1e-20 in magnitude and not -0) on as one the flush keeps: drive * y, clipped, times
// level. The clipper leaves a magnitude below 1 at least as large and clamps a larger
// one to 1, so the smallest output of a kept input is min(drive * 1e-20, 1) * level,
// rounded as the lanes round it, and a +0 input leaves as +0 for positive gains.
inline bool keepsFlushedValues(float drive, float level)
{
    if (!(drive > 0.0f && level > 0.0f))
        return false;
    const float smallest = drive * 1e-20f;
    return (smallest < 1.0f ? smallest : 1.0f) * level >= 1e-20f;
}

// The eight sections of one run. The pre register holds the left and right first
// sections of the filter before the clipper in lanes 0 and 1 and their second sections
// in lanes 2 and 3; the post register the same for the filter after it. Every tick
// steps both registers once. Each register's second sections run two sub-samples
// behind its first (their input is the output of two ticks before), so a register's
// step never waits for its own output of the tick before except through its
// recurrence; the post register's first sections take the clipped outputs of the pre
// register's second sections of two ticks before. The output of frame n, the post
// register's second sections at sub-sample 8n, comes out at tick 8n + 6.
class CascadeLanes
{
public:
    using Sections = dsp::BiquadLanes::Sections;

    // Every section fits lanes; drive and level as the clipper's stage takes them.
    CascadeLanes(const Sections& preSections, const Sections& postSections, float drive, float level)
        : pre(dsp::BiquadLanes::from(preSections)), post(dsp::BiquadLanes::from(postSections)),
          drive(_mm_set1_ps(drive)), level(_mm_set1_ps(level))
    {}

    // The histories back into the sections (as from() ordered them).
    void storeTo(const Sections& preSections, const Sections& postSections) const
    {
        pre.storeTo(preSections);
        post.storeTo(postSections);
    }

    // Eight sub-samples of every frame through the sections, the frame's left and right
    // sample first and seven zeros after it, each frame's first output into wet (left,
    // right of frame n at 2n, 2n + 1). The inputs are finite and bounded (no NaN ever
    // arises, so the clamp above is exact). Exact runs step as the sections do and
    // answer whether no flush changed an output. Ahead runs (the inputs are vouched
    // for: zeros or samples the flush keeps) skip the flushes and answer whether that
    // was right; if not, the run is no good. CheckClip: the clipper's outputs are
    // tested too, as keepsFlushedValues cannot vouch for them.
    template <bool Ahead, bool CheckClip>
    bool run(const float* left, const float* right, float* wet, int frames);

private:
    enum class Edge { none, fill, drain };

    dsp::BiquadLanes pre, post;
    __m128 drive, level;
};

template <bool Ahead, bool CheckClip>
bool CascadeLanes::run(const float* left, const float* right, float* wet, int frames)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 lowLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 highLanes = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    __m128 missed = zero;
    // Each register's outputs of the last two ticks as they came (an exact run's
    // histories hold them flushed).
    __m128 pre1 = pre.y1, pre2 = pre.y2, post1 = post.y1, post2 = post.y2;
    // The clipped outputs of the pre register's second sections at the last odd tick
    // and the tick before it (lanes 2, 3 and 0, 1).
    __m128 clipped = zero;

    // One step of a register. Masked: the lanes in `keep` have no sub-sample of their
    // own at this tick (the pipeline fills or drains) and hold as they were.
    const auto step = [&](dsp::BiquadLanes& lanes, __m128 x, __m128 keep, auto masked) {
        const dsp::BiquadLanes before = lanes;
        __m128 report = zero;
        __m128 y;
        if constexpr (Ahead) {
            y = lanes.stepAhead(x, report);
        } else {
            y = lanes.step(x);
            report = _mm_xor_ps(y, lanes.y1);
        }
        if constexpr (decltype(masked)::value) {
            lanes.keepLanes(before, keep);
            report = _mm_andnot_ps(keep, report);
        }
        missed = _mm_or_ps(missed, report);
        return y;
    };

    const auto tick = [&](auto k, auto edge, __m128 in, float* out) {
        constexpr int K = decltype(k)::value;
        constexpr Edge E = decltype(edge)::value;
        constexpr bool preRuns = !(E == Edge::drain && K >= 2);
        constexpr bool postRuns = !(E == Edge::fill && K < 4) && !(E == Edge::drain && K >= 6);
        // Filling, the second sections start two ticks late; draining, they go on for two
        // ticks after the first ones stop (and so on down the cascade).
        const __m128 keep = E == Edge::fill ? highLanes : lowLanes;
        __m128 postIn = zero;
        if constexpr (postRuns)
            postIn = K % 2 == 0 ? _mm_movelh_ps(clipped, post2)
                                : _mm_shuffle_ps(clipped, post2, _MM_SHUFFLE(1, 0, 3, 2));
        if constexpr (preRuns) {
            constexpr bool masked = K < 2 && E != Edge::none;
            const __m128 y = step(pre, _mm_movelh_ps(in, pre2), keep, std::bool_constant<masked>{});
            if constexpr (K % 2 == 1)
                clipped = _mm_mul_ps(
                    softClipLanes(_mm_mul_ps(drive, _mm_shuffle_ps(pre1, y, _MM_SHUFFLE(3, 2, 3, 2)))),
                    level);
            pre2 = pre1;
            pre1 = y;
        }
        if constexpr (postRuns) {
            constexpr bool masked = (K == 4 || K == 5) && E != Edge::none;
            if constexpr (Ahead && CheckClip && !(E == Edge::drain && K >= 4))
                missed = _mm_or_ps(
                    missed, _mm_and_ps(lowLanes, _mm_andnot_ps(dsp::BiquadLanes::kept(postIn), postIn)));
            const __m128 y = step(post, postIn, keep, std::bool_constant<masked>{});
            post2 = post1;
            post1 = y;
            if constexpr (K == 6)
                _mm_storeh_pi(reinterpret_cast<__m64*>(out), y);
        }
    };

    const auto frameTicks = [&](auto edge, int n) {
        const __m128 in = _mm_unpacklo_ps(_mm_load_ss(left + n), _mm_load_ss(right + n));
        float* out = wet + 2 * n;
        [&]<int... K>(std::integer_sequence<int, K...>)
        {
            (tick(std::integral_constant<int, K>{}, edge, K == 0 ? in : zero, out), ...);
        }
        (std::make_integer_sequence<int, 8>{});
    };

    frameTicks(std::integral_constant<Edge, Edge::fill>{}, 0);
    for (int n = 1; n < frames; ++n)
        frameTicks(std::integral_constant<Edge, Edge::none>{}, n);
    [&]<int... K>(std::integer_sequence<int, K...>)
    {
        (tick(std::integral_constant<int, K>{}, std::integral_constant<Edge, Edge::drain>{}, zero, nullptr),
         ...);
    }
    (std::make_integer_sequence<int, 6>{});

    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(missed), _mm_setzero_si128())) == 0xffff;
}

} // namespace scorcher
