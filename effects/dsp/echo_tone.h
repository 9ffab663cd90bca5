// The tone of the delay effects' echoes: two chains, A and B (a stereo delay's channels,
// the mono delay's two taps), each a high-pass section into a low-pass section with
// Butterworth damping at cutoffs normalised to half the rate. Frame by frame through
// process; a whole call while the cutoffs rest through callFits, runChunk for each chunk
// and endCall, the four sections side by side in the lanes of SSE2 registers, each lane
// giving its section's bits; with EchoMix, the delays' mix of the chains' outputs.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/lanes.h"
#include "effects/framework/frames4.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/steady_call.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace dsp {

// What a delay makes of the chains' outputs while its knobs rest: on each channel the
// output of the chain nearer to it times halfPlusW plus the other's times halfMinusW (the
// width), the equal-power mix dryGain * dry + wetGain * that, then the bypass crossfade
// at its resting share and the hard clip.
struct EchoMix {
    float halfPlusW, halfMinusW, dryGain, wetGain;
    fx::RestingEnd end;
};

class EchoTone
{
public:
    // The most frames of a chunk that runMixedChunk takes.
    static constexpr int kMaxFrames = 256;

    // One frame: a through chain A to outA, b through chain B to outB. The cutoffs hp and
    // lp are read only when the sections refresh (all four together), and their frequency
    // terms are formed again only when a refresh finds them changed.
    void process(float a, float b, float hp, float lp, float& outA, float& outB)
    {
        if (highPassA.counter == 0 || highPassB.counter == 0) {
            highPassA.c = highPassB.c = highPassTerm(hp, highPassLaw);
            highPassA.damping = highPassB.damping = kButterworthDamping;
        }
        if (lowPassA.counter == 0 || lowPassB.counter == 0) {
            lowPassA.c = lowPassB.c = lowPassTerm(lp, lowPassLaw);
            lowPassA.damping = lowPassB.damping = kButterworthDamping;
        }
        outA = lowPassA.process(highPassA.process(a));
        outB = lowPassB.process(highPassB.process(b));
    }

    // Whether the next `frames` frames at the cutoffs hp and lp (where their smoothers
    // rest) can run in lanes: the four sections in the float form and in step, and every
    // refresh among the frames leaves them as they are. The first refresh after the
    // cutoffs came to rest changes them: the frames of that call run one by one.
    bool callFits(int32_t frames, float hp, float lp);

    // The `count` frames (at least 1) of one chunk of such a call. `in` holds the chains'
    // inputs in pairs (a, b) of each frame: samples a delay line stores (zeros, or finite
    // and of at least 1e-20). Their outputs go to `out` in pairs, zeros after the chunk's
    // frames up to a whole group of four. The owner's work runs among the steps, a group
    // of four frames at a time: store(g) once for every group g, which must not read
    // `out`; mix(g, whole) at least once for every group, the last call for it after its
    // outputs are final; `whole` is std::true_type where the group holds four frames.
    template <class Store, class Mix>
    void runChunk(const float* in, float* out, int count, Store&& store, Mix&& mix);

    // runChunk with `mix` of the chains' outputs and the dry frames in left and right
    // (zeros after the chunk's frames up to a whole four) as the mix step, out to the
    // host. Chain NearLeft (0 for A, 1 for B) is the one nearer to the left channel.
    template <int NearLeft, class T, class Store>
    void runMixedChunk(const float* in, const float* left, const float* right, T* outLeft, T* outRight,
                       int count, const EchoMix& mix, Store&& store);

    // After a call's chunks: the sections' counters and frequency terms as its frames
    // would leave them.
    void endCall(int32_t frames, float hp, float lp);

    // Puts back any section state a non-finite input made non-finite.
    void sanitize();

private:
    static float highPassLaw(float hp) { return frequencyTerm(hp); }
    static float lowPassLaw(float lp) { return 1.0f / frequencyTerm(lp); }

    template <bool Ahead, class Turn>
    static bool run(BiquadLanes& tone, const float* in, float* out, int count, Turn&& turn);

    BiquadHighPass highPassA, highPassB;
    BiquadLowPass lowPassA, lowPassB;
    fx::LawCache highPassTerm, lowPassTerm; // the sections' c, by the cutoffs
    // The last chunk's sections missed with stepAhead: the next chunk steps at once.
    bool missed = false;
};

// The sections over a chunk: lanes 0 and 1 the high-passes of A and B at frame k, lanes 2
// and 3 the low-passes at frame k - 2, on the high-passes' outputs of two steps before:
// the two chains stay apart, and one step serves both. At the ends of the chunk the lanes
// with no frame of their own keep their state. Ahead, the steps between the ends run
// stepAhead. After every four of those `turn` runs, the chunk's own work that waits for
// no output still to come: among the steps it runs in the shadow of their chain. The
// answer is false where a flush changed an output: a run ahead is then no good, and the
// next one had better not run ahead.
template <bool Ahead, class Turn>
bool EchoTone::run(BiquadLanes& tone, const float* in, float* out, int count, Turn&& turn)
{
    const __m128 highPassLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 lowPassLanes = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    __m128 back1 = _mm_setzero_ps(), back2 = _mm_setzero_ps(); // outputs one and two steps ago
    __m128 missed = _mm_setzero_ps();
    const auto edgeStep = [&](int k) {
        const bool highPassRuns = k < count, lowPassRuns = k >= 2;
        const BiquadLanes before = tone;
        const __m128 x = highPassRuns ? lanes::load(in + 2 * k) : _mm_setzero_ps();
        const __m128 y = tone.step(_mm_movelh_ps(x, back2));
        const __m128 keep = _mm_or_ps(highPassRuns ? _mm_setzero_ps() : highPassLanes,
                                      lowPassRuns ? _mm_setzero_ps() : lowPassLanes);
        missed = _mm_or_ps(missed, _mm_andnot_ps(keep, _mm_xor_ps(y, tone.y1)));
        tone.keepLanes(before, keep);
        if (lowPassRuns)
            _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * (k - 2)), y);
        back2 = back1;
        back1 = y;
    };
    for (int k = 0; k < std::min(2, count + 2); ++k)
        edgeStep(k);
    const auto mainStep = [&](int k) {
        const __m128 x = _mm_movelh_ps(lanes::load(in + 2 * k), back2);
        __m128 y;
        if constexpr (Ahead) {
            y = tone.stepAhead(x, missed);
        } else {
            y = tone.step(x);
            missed = _mm_or_ps(missed, _mm_xor_ps(y, tone.y1));
        }
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * (k - 2)), y);
        back2 = back1;
        back1 = y;
    };
    int k = 2;
    for (int turns = 0; k + 3 < count; k += 4) {
        mainStep(k);
        mainStep(k + 1);
        mainStep(k + 2);
        mainStep(k + 3);
        turn(turns++);
    }
    for (; k < count; ++k)
        mainStep(k);
    if constexpr (Ahead)
        tone.finishAhead();
    for (k = std::max(2, count); k < count + 2; ++k)
        edgeStep(k);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(missed), _mm_setzero_si128())) == 0xffff;
}

// Ahead unless the last chunk's flushes would have spoilt it (a decay into silence), with
// the owner's work among the steps: at every turn the store of the next group and the
// mix of the group before the one just finished, whose outputs are final by then unless
// the run turns out to have missed a flush; then they are made again.
template <class Store, class Mix>
void EchoTone::runChunk(const float* in, float* out, int count, Store&& store, Mix&& mix)
{
    const int groups = (count + 3) / 4;
    for (int i = 2 * count; i < 8 * groups; ++i)
        out[i] = 0.0f;
    const BiquadLanes::Sections sections = {&highPassA, &highPassB, &lowPassA, &lowPassB};
    const BiquadLanes before = BiquadLanes::from(sections);
    BiquadLanes tone = before;
    int stores = 0, mixes = 0;
    bool ahead = false;
    if (!missed) {
        ahead = run<true>(tone, in, out, count, [&](int turn) {
            store(stores++);
            if (turn > 0)
                mix(mixes++, std::true_type{});
        });
    }
    while (stores < groups)
        store(stores++);
    if (!ahead) {
        tone = before;
        missed = !run<false>(tone, in, out, count, [](int) {});
        mixes = 0;
    }
    for (; mixes < groups; ++mixes)
        mix(mixes, std::false_type{});
    tone.storeTo(sections);
}

template <int NearLeft, class T, class Store>
void EchoTone::runMixedChunk(const float* in, const float* left, const float* right, T* outLeft, T* outRight,
                             int count, const EchoMix& mix, Store&& store)
{
    alignas(16) float taps[2 * kMaxFrames]; // A, B of each frame
    const __m128 halfPlusW = _mm_set1_ps(mix.halfPlusW), halfMinusW = _mm_set1_ps(mix.halfMinusW);
    const __m128 dryGain = _mm_set1_ps(mix.dryGain), wetGain = _mm_set1_ps(mix.wetGain);
    runChunk(in, taps, count, store, [&](int g, auto whole) {
        const __m128 pair0 = _mm_load_ps(taps + 8 * g), pair1 = _mm_load_ps(taps + 8 * g + 4);
        const __m128 a = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 b = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 nearL = NearLeft == 0 ? a : b, nearR = NearLeft == 0 ? b : a;
        const __m128 dryL = _mm_load_ps(left + 4 * g), dryR = _mm_load_ps(right + 4 * g);
        const __m128 wetL = _mm_add_ps(_mm_mul_ps(halfPlusW, nearL), _mm_mul_ps(halfMinusW, nearR));
        const __m128 wetR = _mm_add_ps(_mm_mul_ps(halfPlusW, nearR), _mm_mul_ps(halfMinusW, nearL));
        const __m128 l = mix.end(_mm_add_ps(_mm_mul_ps(dryGain, dryL), _mm_mul_ps(wetGain, wetL)), dryL);
        const __m128 r = mix.end(_mm_add_ps(_mm_mul_ps(dryGain, dryR), _mm_mul_ps(wetGain, wetR)), dryR);
        if constexpr (whole) {
            fx::frames4::store(outLeft + 4 * g, l);
            fx::frames4::store(outRight + 4 * g, r);
        } else {
            const int n = std::min(4, count - 4 * g);
            fx::frames4::store(outLeft + 4 * g, l, n);
            fx::frames4::store(outRight + 4 * g, r, n);
        }
    });
}

} // namespace dsp
