// The mono delay's processing: the two lines in a loop, the tap filters, the width
// that spreads the taps and the equal-power mix.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace slapback {

namespace {

float cutoffNorm(float v, float rate)
{
    return (v * v * v * 19990.0f + 10.0f) / (rate * 0.5f);
}

// The sections' frequency terms from the smoothed normalised cutoffs.
float highPassLaw(float hp)
{
    return dsp::frequencyTerm(hp);
}
float lowPassLaw(float lp)
{
    return 1.0f / dsp::frequencyTerm(lp);
}

} // namespace

void formatFreeDelayTime(float v, char* text)
{
    dsp::formatDelayTime(v, text, false);
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    forceHardClip = true;
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    lines.init(sampleRate, kCapacityMs);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kTime)
        dsp::formatDelayTime(lawValue(kTime), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const bool sync = isOn(kSync);

    // Both lines always have the one length; a change empties them.
    const dsp::TempoInfo tempo = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const float timeMs =
        sync ? dsp::syncedDelayTime(lawValue(kTime), true, tempo)
             : freeTime.of(*this, kTime, [](float v) { return dsp::syncedDelayTime(v, false, {}); });
    lines.setLengthMs(0, timeMs);
    lines.setLengthMs(1, timeMs);

    // Every return from B into A adds a frame: A takes B's output of the frame before.
    const float f = smoothers.follow(kSmoothFeedback, *this, kFeedback, [](float v) { return v; });
    const __m128 due = lines.read();
    const float a = dsp::lanes::first(due);
    const float b = dsp::lanes::second(due);
    lines.write(due, dsp::lanes::pair(f * lastB + (dryL + dryR), f * a));
    lastB = b;

    const auto norm = [this](float v) { return cutoffNorm(v, rate); };
    const float hp = smoothers.follow(kSmoothLowCut, *this, kCutHP, norm);
    const float lp = smoothers.follow(kSmoothHighCut, *this, kCutLP, norm);
    // The frequency terms are read only when the sections refresh (all four together).
    if (highPassA.counter == 0 || highPassB.counter == 0) {
        highPassA.c = highPassB.c = highPassTerm(hp, highPassLaw);
        highPassA.damping = highPassB.damping = dsp::kButterworthDamping;
    }
    if (lowPassA.counter == 0 || lowPassB.counter == 0) {
        lowPassA.c = lowPassB.c = lowPassTerm(lp, lowPassLaw);
        lowPassA.damping = lowPassB.damping = dsp::kButterworthDamping;
    }
    const float tA = lowPassA.process(highPassA.process(a));
    const float tB = lowPassB.process(highPassB.process(b));

    // w = 0.5 puts tap B on the left and tap A on the right; -0.5 the other way round.
    const float w = smoothers.follow(kSmoothWidth, *this, kWidth, [](float v) { return v - 0.5f; });
    const float m = smoothers.follow(kSmoothMix, *this, kMix, [](float v) { return v; });
    const float dryGain = mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); });
    const float wetGain = mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); });
    *left = dryGain * dryL + wetGain * ((0.5f + w) * tB + (0.5f - w) * tA);
    *right = dryGain * dryR + wetGain * ((0.5f + w) * tA + (0.5f - w) * tB);

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

namespace {

// The tone sections over a chunk: lanes 0 and 1 the high-passes of A and B at frame k,
// lanes 2 and 3 the low-passes at frame k - 2, on the high-passes' outputs of two steps
// before: the two chains stay apart, and one step serves both. At the ends of the chunk
// the lanes with no frame of their own keep their state. Ahead, the steps between the
// ends run stepAhead. After every four of those `turn` runs, the chunk's own work that
// waits for no output still to come: among the steps it runs in the shadow of their
// chain. The answer is false where a flush changed an output: a run ahead is then no
// good, and the next one had better not run ahead.
template <bool Ahead, class Turn>
bool runTone(dsp::BiquadLanes& tone, const float* due, float* taps, int count, Turn&& turn)
{
    const __m128 highPassLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    const __m128 lowPassLanes = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    __m128 back1 = _mm_setzero_ps(), back2 = _mm_setzero_ps(); // outputs one and two steps ago
    __m128 missed = _mm_setzero_ps();
    const auto edgeStep = [&](int k) {
        const bool highPassRuns = k < count, lowPassRuns = k >= 2;
        const dsp::BiquadLanes before = tone;
        const __m128 in = highPassRuns ? dsp::lanes::load(due + 2 * k) : _mm_setzero_ps();
        const __m128 y = tone.step(_mm_movelh_ps(in, back2));
        const __m128 keep = _mm_or_ps(highPassRuns ? _mm_setzero_ps() : highPassLanes,
                                      lowPassRuns ? _mm_setzero_ps() : lowPassLanes);
        missed = _mm_or_ps(missed, _mm_andnot_ps(keep, _mm_xor_ps(y, tone.y1)));
        tone.keepLanes(before, keep);
        if (lowPassRuns)
            _mm_storeh_pi(reinterpret_cast<__m64*>(taps + 2 * (k - 2)), y);
        back2 = back1;
        back1 = y;
    };
    for (int k = 0; k < std::min(2, count + 2); ++k)
        edgeStep(k);
    const auto mainStep = [&](int k) {
        const __m128 x = _mm_movelh_ps(dsp::lanes::load(due + 2 * k), back2);
        __m128 y;
        if constexpr (Ahead) {
            y = tone.stepAhead(x, missed);
        } else {
            y = tone.step(x);
            missed = _mm_or_ps(missed, _mm_xor_ps(y, tone.y1));
        }
        _mm_storeh_pi(reinterpret_cast<__m64*>(taps + 2 * (k - 2)), y);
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

// Four floats to a host's samples, and as many of them as there are.
void storeSamples(float* out, __m128 v)
{
    _mm_storeu_ps(out, v);
}
void storeSamples(double* out, __m128 v)
{
    _mm_storeu_pd(out, _mm_cvtps_pd(v));
    _mm_storeu_pd(out + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}
template <class T> void storeSamples(T* out, __m128 v, int n)
{
    if (n == 4) {
        storeSamples(out, v);
        return;
    }
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<T>(f[i]);
}

} // namespace

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    const std::pair<Smoother, Param> knobs[] = {{kSmoothBypass, kBypass}, {kSmoothFeedback, kFeedback},
                                                {kSmoothWidth, kWidth},   {kSmoothMix, kMix},
                                                {kSmoothLowCut, kCutHP},  {kSmoothHighCut, kCutLP}};
    for (const auto& [smoother, index] : knobs)
        if (!smoothers.restsAt(smoother, *this, index))
            return false;

    // The four sections in step and in the float form; a refresh among the call's frames
    // must leave them as they are (the first one after the cutoffs came to rest does not,
    // and that call runs frame by frame).
    dsp::BiquadCore* const sections[] = {&highPassA, &highPassB, &lowPassA, &lowPassB};
    for (const dsp::BiquadCore* s : sections)
        if (!dsp::BiquadLanes::fits(*s) || s->counter != highPassA.counter)
            return false;
    const bool refreshes = highPassA.callsBeforeRefresh() < sampleFrames;
    float highPassC = 0.0f, lowPassC = 0.0f;
    if (refreshes) {
        highPassC = highPassTerm(smoothers[kSmoothLowCut].value, highPassLaw);
        lowPassC = lowPassTerm(smoothers[kSmoothHighCut].value, lowPassLaw);
        const float d = dsp::kButterworthDamping;
        if (!highPassA.refreshKeeps(true, highPassC, d) || !highPassB.refreshKeeps(true, highPassC, d) ||
            !lowPassA.refreshKeeps(false, lowPassC, d) || !lowPassB.refreshKeeps(false, lowPassC, d))
            return false;
    }

    // The length as the first frame sets it (the frames would set it again to no effect).
    const bool sync = isOn(kSync);
    const dsp::TempoInfo tempo = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const float timeMs =
        sync ? dsp::syncedDelayTime(lawValue(kTime), true, tempo)
             : freeTime.of(*this, kTime, [](float v) { return dsp::syncedDelayTime(v, false, {}); });
    lines.setLengthMs(0, timeMs);
    lines.setLengthMs(1, timeMs);
    // A chunk's frames each visit another slot of the lines, so all their reads can come
    // before all their writes. The lines' own feedback stays 0 (the loop is closed
    // through lastB), which the writes below rely on.
    if (lines.capacity <= 0 || lines.length[0] != lines.length[1] || lines.length[0] < kChunkFrames ||
        lines.writeIndex[0] != lines.writeIndex[1] || lines.feedback[0] != 0.0f || lines.feedback[1] != 0.0f)
        return false;

    const float w = smoothers[kSmoothWidth].value;
    const float m = smoothers[kSmoothMix].value;
    const Steady steady{smoothers[kSmoothFeedback].value,
                        0.5f + w,
                        0.5f - w,
                        mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); }),
                        mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); }),
                        smoothers[kSmoothBypass].value,
                        enableHardClip || forceHardClip};
    // Each chunk's inputs as floats (as the frame loop rounds them), all read before any
    // of its outputs is written: a host may hand the same buffers for both.
    alignas(16) float left[kChunkFrames], right[kChunkFrames];
    for (VstInt32 first = 0; first < sampleFrames; first += kChunkFrames) {
        const int count = static_cast<int>(std::min<VstInt32>(kChunkFrames, sampleFrames - first));
        for (int i = 0; i < count; ++i) {
            left[i] = static_cast<float>(inputs[0][first + i]);
            right[i] = static_cast<float>(inputs[1][first + i]);
        }
        runChunk(left, right, outputs[0] + first, outputs[1] + first, count, steady);
    }

    for (dsp::BiquadCore* s : sections)
        s->countCalls(sampleFrames);
    if (refreshes) {
        highPassA.c = highPassB.c = highPassC;
        lowPassA.c = lowPassB.c = lowPassC;
        highPassA.damping = highPassB.damping = lowPassA.damping = lowPassB.damping =
            dsp::kButterworthDamping;
    }
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

template <class T>
void Plugin::runChunk(float* left, float* right, T* outLeft, T* outRight, int count, const Steady& steady)
{
    // Whole groups of four frames: the arrays' ends, zeroed, go through the passes and
    // are left behind.
    const int groups = (count + 3) / 4;
    for (int i = count; i < 4 * groups; ++i)
        left[i] = right[i] = 0.0f;

    // The samples due, in pairs (A, B) of each frame, after B's last output: due[2i] is A
    // and due[2i + 1] B at frame i, due[-1] lastB.
    alignas(16) float dueStore[4 + 2 * kChunkFrames];
    float* const due = dueStore + 4;
    due[-1] = lastB;
    const int32_t length = lines.length[0];
    const int32_t start = lines.writeIndex[0];
    const int first = std::min(count, length - start); // frames before the lines wrap
    float* const buffer = lines.buffer.data();
    std::memcpy(due, buffer + 2 * start, sizeof(float) * 2 * static_cast<std::size_t>(first));
    std::memcpy(due + 2 * first, buffer, sizeof(float) * 2 * static_cast<std::size_t>(count - first));
    for (int i = 2 * count; i < 8 * groups; ++i)
        due[i] = 0.0f;

    // What the lines store, four frames at a time: A takes f*lastB + (L + R), B takes f*a
    // (plus -0, which changes nothing). Their own feedback is 0, and a product of 0 and a
    // finite sample due adds nothing storableSamples would keep.
    alignas(16) float stored[2 * kChunkFrames];
    const __m128 feedback = _mm_set1_ps(steady.feedback), negativeZero = _mm_set1_ps(-0.0f);
    const auto storeGroup = [&](int g) {
        const __m128 sum = _mm_add_ps(_mm_load_ps(left + 4 * g), _mm_load_ps(right + 4 * g));
        const float* d = due + 8 * g;
        _mm_store_ps(stored + 8 * g,
                     dsp::storableSamples(_mm_add_ps(_mm_mul_ps(feedback, _mm_loadu_ps(d - 1)),
                                                     _mm_unpacklo_ps(sum, negativeZero))));
        _mm_store_ps(stored + 8 * g + 4,
                     dsp::storableSamples(_mm_add_ps(_mm_mul_ps(feedback, _mm_loadu_ps(d + 3)),
                                                     _mm_unpackhi_ps(sum, negativeZero))));
    };

    // The width, the equal-power mix, the bypass crossfade and the hard clip, four frames
    // at a time, out to the host.
    alignas(16) float taps[2 * kChunkFrames]; // tA, tB of each frame
    for (int i = 2 * count; i < 8 * groups; ++i)
        taps[i] = 0.0f;
    const __m128 halfPlusW = _mm_set1_ps(steady.halfPlusW), halfMinusW = _mm_set1_ps(steady.halfMinusW);
    const __m128 dryGain = _mm_set1_ps(steady.dryGain), wetGain = _mm_set1_ps(steady.wetGain);
    const bool bypassOff = std::bit_cast<std::uint32_t>(steady.bypass) == 0;
    const __m128 bypass = _mm_set1_ps(steady.bypass), wetShare = _mm_set1_ps(1.0f - steady.bypass);
    const __m128 low = _mm_set1_ps(-1.41254f), high = _mm_set1_ps(1.41254f);
    // The bypass's two forms and whole groups are told apart where the call starts, not
    // in every group.
    const auto mixGroup = [&](int g, auto off, auto whole) {
        const __m128 pair0 = _mm_load_ps(taps + 8 * g), pair1 = _mm_load_ps(taps + 8 * g + 4);
        const __m128 tA = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 tB = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 dryL = _mm_load_ps(left + 4 * g), dryR = _mm_load_ps(right + 4 * g);
        __m128 l = _mm_add_ps(
            _mm_mul_ps(dryGain, dryL),
            _mm_mul_ps(wetGain, _mm_add_ps(_mm_mul_ps(halfPlusW, tB), _mm_mul_ps(halfMinusW, tA))));
        __m128 r = _mm_add_ps(
            _mm_mul_ps(dryGain, dryR),
            _mm_mul_ps(wetGain, _mm_add_ps(_mm_mul_ps(halfPlusW, tA), _mm_mul_ps(halfMinusW, tB))));
        if constexpr (off) {
            l = _mm_add_ps(l, _mm_mul_ps(_mm_setzero_ps(), dryL));
            r = _mm_add_ps(r, _mm_mul_ps(_mm_setzero_ps(), dryR));
        } else {
            l = _mm_add_ps(_mm_mul_ps(wetShare, l), _mm_mul_ps(bypass, dryL));
            r = _mm_add_ps(_mm_mul_ps(wetShare, r), _mm_mul_ps(bypass, dryR));
        }
        if (steady.clip) {
            // As hardClip: a NaN leaves as the low bound.
            l = _mm_min_ps(_mm_max_ps(l, low), high);
            r = _mm_min_ps(_mm_max_ps(r, low), high);
        }
        if constexpr (whole) {
            storeSamples(outLeft + 4 * g, l);
            storeSamples(outRight + 4 * g, r);
        } else {
            const int n = std::min(4, count - 4 * g);
            storeSamples(outLeft + 4 * g, l, n);
            storeSamples(outRight + 4 * g, r, n);
        }
    };
    const auto mixRest = [&](int from, auto off) {
        for (int g = from; g < groups; ++g)
            mixGroup(g, off, std::false_type{});
    };

    // Ahead unless the last chunk's flushes would have spoilt it (a decay into silence),
    // with the lines' writes and the mix of the frames done so far among the steps.
    const dsp::BiquadLanes::Sections sections = {&highPassA, &highPassB, &lowPassA, &lowPassB};
    const dsp::BiquadLanes before = dsp::BiquadLanes::from(sections);
    dsp::BiquadLanes tone = before;
    int stores = 0, mixes = 0;
    bool ahead = false;
    if (!toneMissed) {
        const auto runAhead = [&](auto off) {
            return runTone<true>(tone, due, taps, count, [&](int turn) {
                storeGroup(stores++);
                if (turn > 0)
                    mixGroup(mixes++, off, std::true_type{});
            });
        };
        ahead = bypassOff ? runAhead(std::true_type{}) : runAhead(std::false_type{});
    }
    while (stores < groups)
        storeGroup(stores++);
    if (!ahead) {
        tone = before;
        toneMissed = !runTone<false>(tone, due, taps, count, [](int) {});
        mixes = 0;
    }
    if (bypassOff)
        mixRest(mixes, std::true_type{});
    else
        mixRest(mixes, std::false_type{});
    tone.storeTo(sections);

    std::memcpy(buffer + 2 * start, stored, sizeof(float) * 2 * static_cast<std::size_t>(first));
    std::memcpy(buffer, stored + 2 * first, sizeof(float) * 2 * static_cast<std::size_t>(count - first));
    lastB = due[2 * count - 1];
    lines.writeIndex[0] = lines.writeIndex[1] = (start + count) % length;
}

void Plugin::endBlock()
{
    highPassA.sanitize();
    highPassB.sanitize();
    lowPassA.sanitize();
    lowPassB.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace slapback
