// The overdrive's eight sections stepped in the lanes of two SSE2 registers for a run of
// frames: the filter before the clipper in one, the filter after it in the other. Each
// lane runs its section's float step and gives its bits; what the lanes gain is that
// eight recurrences, each bound by the latency of its own chain, wait side by side.
#pragma once

#include "effects/dsp/biquad.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>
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
// register's second sections of four ticks before (see run).
class CascadeLanes
{
public:
    using Sections = dsp::BiquadLanes::Sections;

    // Every section fits lanes; drive and level as the clipper's stage takes them.
    CascadeLanes(const Sections& preSections, const Sections& postSections, float drive, float level)
        : pre(dsp::BiquadLanes::from(preSections)), post(dsp::BiquadLanes::from(postSections)),
          drive(_mm_set1_ps(drive)), level(_mm_set1_ps(level))
    {}

    // Whether all eight sections have one set of coefficients (they refresh together
    // from one corner), with b0 and b1 positive, as every low-pass has them: what every
    // run takes for granted.
    static bool shareCoefficients(const Sections& preSections, const Sections& postSections);

    // The histories back into the sections (as from() ordered them).
    void storeTo(const Sections& preSections, const Sections& postSections) const
    {
        pre.storeTo(preSections);
        post.storeTo(postSections);
    }

    // Eight sub-samples of every frame through the sections, the frame's left and right
    // sample first and seven zeros after it, each frame's first output into wet (left,
    // right of frame n at 2n, 2n + 1). The inputs are finite and bounded (no NaN ever
    // arises, so the clamp above is exact), and the sections share their coefficients.
    // Exact runs step as the sections do and answer whether no flush changed an
    // output. Ahead runs (no input is tiny: 0 in magnitude or at least 1e-20) skip the
    // flushes and answer whether that was right; if not, the run is no good. An input of
    // -0, which the flush makes +0, needs no test: each of the three products that take
    // it is added to a +0 first (a stuffed zero's product, or the sum of two), which
    // gives +0 with either sign, and the run ends on stuffed zeros.
    // CheckClip: the clipper's outputs are tested too, as keepsFlushedValues cannot
    // vouch for them.
    template <bool Ahead, bool CheckClip>
    bool run(const float* left, const float* right, float* wet, int frames);

private:
    enum class Edge { none, fill, drain };

    // One register stepped as its sections step, flushes and all; `changed` gathers
    // the outputs the flush changed.
    struct ExactRegister {
        dsp::BiquadLanes lanes;
        __m128 changed = _mm_setzero_ps();

        // Masked: the lanes in `keep` hold as they were and report nothing.
        template <bool Masked> __m128 step(__m128 x, __m128 keep)
        {
            const dsp::BiquadLanes before = lanes;
            const __m128 y = lanes.step(x);
            __m128 report = _mm_xor_ps(y, lanes.y1);
            if constexpr (Masked) {
                lanes.keepLanes(before, keep);
                report = _mm_andnot_ps(keep, report);
            }
            changed = _mm_or_ps(changed, report);
            return y;
        }
        bool clean() const { return allZero(changed); }
        void storeTo(dsp::BiquadLanes& to) const { to = lanes; }
    };

    // One register stepped without the flushes, with the coefficients every lane
    // shares. The histories are the samples as they came, so the product b0 * x2 of a
    // step is the b0 * x of two steps before; x2 itself is not kept (the run knows what
    // it is at its end).
    struct AheadRegister {
        __m128 x1, y1, y2;
        __m128 b0x1, b0x2; // b0 * x1, b0 * x2

        AheadRegister(const dsp::BiquadLanes& l, __m128 b0)
            : x1(l.x1), y1(l.y1), y2(l.y2), b0x1(_mm_mul_ps(b0, l.x1)), b0x2(_mm_mul_ps(b0, l.x2))
        {}

        template <bool Masked> __m128 step(__m128 x, __m128 keep, const dsp::BiquadLanes& k)
        {
            const __m128 b0x = _mm_mul_ps(k.b0, x);
            const __m128 y = _mm_sub_ps(
                _mm_sub_ps(_mm_add_ps(_mm_add_ps(b0x, _mm_mul_ps(k.b1, x1)), b0x2), _mm_mul_ps(k.a1, y1)),
                _mm_mul_ps(k.a2, y2));
            if constexpr (Masked) {
                const auto pick = [keep](__m128 old, __m128 now) {
                    return _mm_or_ps(_mm_and_ps(keep, old), _mm_andnot_ps(keep, now));
                };
                x1 = pick(x1, x);
                b0x2 = pick(b0x2, b0x1);
                b0x1 = pick(b0x1, b0x);
                y2 = pick(y2, y1);
                y1 = pick(y1, y);
            } else {
                x1 = x;
                b0x2 = b0x1;
                b0x1 = b0x;
                y2 = y1;
                y1 = y;
            }
            return y;
        }
        void storeTo(dsp::BiquadLanes& to, __m128 x2) const
        {
            to.x1 = x1;
            to.x2 = x2;
            to.y1 = y1;
            to.y2 = y2;
        }
    };

    // Lanes (0 and 2 the left channel's, 1 and 3 the right's) whose channel is silent
    // for the whole run: its inputs 0 and its sections' histories all +0. Such a
    // channel's sections give +0 at every step (b0 and b1 are positive, so no product of
    // a +0 is -0 where it would count), which the flush keeps.
    __m128 silentLanes(const float* left, const float* right, int frames) const;

    template <int... K, class F> static void forEach(std::integer_sequence<int, K...>, F&& f)
    {
        (f(std::integral_constant<int, K>{}), ...);
    }
    static __m128 infinity() { return _mm_castsi128_ps(_mm_set1_epi32(0x7f800000)); }
    static bool allZero(__m128 v)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(v), _mm_setzero_si128())) == 0xffff;
    }

    dsp::BiquadLanes pre, post;
    __m128 drive, level;
};

inline bool CascadeLanes::shareCoefficients(const Sections& preSections, const Sections& postSections)
{
    const dsp::BiquadCore& first = *preSections[0];
    if (!(first.b0 > 0.0f && first.b1 > 0.0f))
        return false;
    const auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    for (const Sections* sections : {&preSections, &postSections})
        for (const dsp::BiquadCore* s : *sections)
            if (!same(s->b0, first.b0) || !same(s->b1, first.b1) || !same(s->a1, first.a1) ||
                !same(s->a2, first.a2))
                return false;
    return true;
}

inline __m128 CascadeLanes::silentLanes(const float* left, const float* right, int frames) const
{
    __m128 heard = _mm_setzero_ps(); // lane 0 any bit of the left inputs, lane 1 of the right
    int n = 0;
    for (; n + 4 <= frames; n += 4) {
        const __m128 l = _mm_loadu_ps(left + n), r = _mm_loadu_ps(right + n);
        heard = _mm_or_ps(heard, _mm_or_ps(_mm_unpacklo_ps(l, r), _mm_unpackhi_ps(l, r)));
    }
    for (; n < frames; ++n)
        heard = _mm_or_ps(heard, _mm_unpacklo_ps(_mm_load_ss(left + n), _mm_load_ss(right + n)));
    // An input of -0 is silence too (see run).
    heard = _mm_and_ps(_mm_or_ps(heard, _mm_movehl_ps(heard, heard)),
                       _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    heard = _mm_movelh_ps(heard, heard);
    for (const dsp::BiquadLanes* lanes : {&pre, &post})
        heard = _mm_or_ps(heard, _mm_or_ps(_mm_or_ps(lanes->x1, lanes->x2), _mm_or_ps(lanes->y1, lanes->y2)));
    // A channel is silent where both its lanes are.
    heard = _mm_or_ps(heard, _mm_shuffle_ps(heard, heard, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(heard), _mm_setzero_si128()));
}

template <bool Ahead, bool CheckClip>
bool CascadeLanes::run(const float* left, const float* right, float* wet, int frames)
{
    // Silence in both channels stays silence: every output +0, every history as it is.
    const __m128 silent = silentLanes(left, right, frames);
    if (_mm_movemask_ps(silent) == 0xf) {
        for (int n = 0; n < 2 * frames; ++n)
            wet[n] = 0.0f;
        return true;
    }

    using Register = std::conditional_t<Ahead, AheadRegister, ExactRegister>;
    const __m128 zero = _mm_setzero_ps();
    const __m128 lowLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 highLanes = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const auto makeRegister = [&](const dsp::BiquadLanes& lanes) {
        if constexpr (Ahead)
            return AheadRegister(lanes, pre.b0);
        else
            return ExactRegister{lanes};
    };
    Register preLanes = makeRegister(pre), postLanes = makeRegister(post);
    // Each register's outputs of the last two ticks as they came (an exact run's
    // histories hold them flushed).
    __m128 pre1 = pre.y1, pre2 = pre.y2, post1 = post.y1, post2 = post.y2;
    // The clipped outputs of the pre register's second sections formed at the last odd
    // tick (lanes 0, 1 from the tick before it, lanes 2, 3 from that tick) and at the odd
    // tick before: the post register's first sections take them four ticks late, so
    // the clipper's latency lies far off the post register's chain.
    __m128 clipped = zero, older = zero;
    __m128 clipMissed = zero;
    // Ahead, the smallest magnitude of every output of both registers, lane by lane. Each
    // output is taken two steps later from the history (or from the histories the run
    // leaves), off the chain of the steps: a chain through each frame's ticks, which goes
    // into `smallest` at the frame's end (a chain through the whole run would carry a
    // minimum from every step to the next). A lane whose outputs have no magnitude below
    // 1e-20 kept every one of them as the flush does; 0 counts as below unless the lane's
    // channel is silent.
    __m128 smallest = infinity(), chain = infinity();
    const auto magnitude = [&](__m128 v) { return _mm_and_ps(magnitudeBits, v); };

    const auto step = [&](Register& r, __m128 x, __m128 keep, auto masked) {
        if constexpr (Ahead)
            return r.template step<decltype(masked)::value>(x, keep, pre);
        else
            return r.template step<decltype(masked)::value>(x, keep);
    };

    // The pipeline: at tick t the pre register's first sections take sub-sample t, its
    // second ones t - 2, the post register's first ones t - 6 and its second ones t - 8,
    // whose output of sub-sample 8n (frame n) comes out at tick 8n + 8, the first tick
    // of the next frame. Filling, each starts that much later; draining, each goes on
    // that much longer, and the lanes without a sub-sample of their own hold.
    const auto tick = [&](auto k, auto edge, __m128 in, float* out) {
        constexpr int K = decltype(k)::value;
        constexpr Edge E = decltype(edge)::value;
        constexpr bool preRuns = !(E == Edge::drain && K >= 2);
        constexpr bool postRuns = !(E == Edge::fill && K < 6);
        constexpr bool preMasked = K < 2 && E != Edge::none;
        constexpr bool postMasked = K >= 6 && E != Edge::none;
        const __m128 keep = E == Edge::fill ? highLanes : lowLanes;
        if constexpr (Ahead) {
            if constexpr (preRuns && postRuns)
                chain = _mm_min_ps(_mm_min_ps(magnitude(preLanes.y2), magnitude(postLanes.y2)), chain);
            else if constexpr (preRuns)
                chain = _mm_min_ps(magnitude(preLanes.y2), chain);
            else
                chain = _mm_min_ps(magnitude(postLanes.y2), chain);
        }
        __m128 postIn = zero;
        if constexpr (postRuns)
            postIn = K % 2 == 0 ? _mm_movelh_ps(older, post2)
                                : _mm_shuffle_ps(older, post2, _MM_SHUFFLE(1, 0, 3, 2));
        if constexpr (preRuns) {
            const __m128 y = step(preLanes, _mm_movelh_ps(in, pre2), keep, std::bool_constant<preMasked>{});
            if constexpr (K % 2 == 1) {
                older = clipped;
                clipped = _mm_mul_ps(
                    softClipLanes(_mm_mul_ps(drive, _mm_shuffle_ps(pre1, y, _MM_SHUFFLE(3, 2, 3, 2)))),
                    level);
                // Filling, the first pair is not the second sections' yet.
                if constexpr (Ahead && CheckClip && !(E == Edge::fill && K == 1))
                    clipMissed =
                        _mm_or_ps(clipMissed, _mm_andnot_ps(dsp::BiquadLanes::kept(clipped), clipped));
            }
            pre2 = pre1;
            pre1 = y;
        } else if constexpr (K % 2 == 1) {
            older = clipped;
        }
        if constexpr (postRuns) {
            const __m128 y = step(postLanes, postIn, keep, std::bool_constant<postMasked>{});
            post2 = post1;
            post1 = y;
            if constexpr (K == 0)
                _mm_storeh_pi(reinterpret_cast<__m64*>(out), y);
        }
    };

    // The ticks of one frame unrolled: each tick's place in the frame is a constant.
    // `out` is where the output of the frame before goes (none before the first).
    const auto ticks = [&](auto edge, __m128 in, float* out) {
        chain = infinity();
        forEach(std::make_integer_sequence<int, 8>{},
                [&](auto k) { tick(k, edge, decltype(k)::value == 0 ? in : zero, out); });
        smallest = _mm_min_ps(chain, smallest);
    };
    const auto input = [&](int n) { return _mm_unpacklo_ps(_mm_load_ss(left + n), _mm_load_ss(right + n)); };
    ticks(std::integral_constant<Edge, Edge::fill>{}, input(0), nullptr);
    for (int n = 1; n < frames; ++n)
        ticks(std::integral_constant<Edge, Edge::none>{}, input(n), wet + 2 * (n - 1));
    ticks(std::integral_constant<Edge, Edge::drain>{}, zero, wet + 2 * (frames - 1));

    if constexpr (Ahead) {
        // Each lane's input of the step before its last: for the pre register's first
        // sections the zero of sub-sample 8F - 2 (F frames); for both registers' second
        // sections the first ones' output of that sub-sample, which the first ones (done
        // two ticks earlier) hold as y2; for the post register's first sections its
        // clipped input, formed at the drain's second tick.
        preLanes.storeTo(pre, _mm_movelh_ps(zero, preLanes.y2));
        postLanes.storeTo(post, _mm_movelh_ps(clipped, postLanes.y2));
    } else {
        preLanes.storeTo(pre);
        postLanes.storeTo(post);
    }
    if constexpr (Ahead) {
        smallest = _mm_min_ps(_mm_min_ps(magnitude(preLanes.y1), magnitude(preLanes.y2)), smallest);
        smallest = _mm_min_ps(_mm_min_ps(magnitude(postLanes.y1), magnitude(postLanes.y2)), smallest);
        const __m128 below = _mm_cmplt_ps(smallest, _mm_set1_ps(1e-20f));
        return _mm_movemask_ps(_mm_andnot_ps(silent, below)) == 0 && allZero(clipMissed);
    } else {
        return preLanes.clean() && postLanes.clean();
    }
}

} // namespace scorcher
