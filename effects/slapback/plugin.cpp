// The mono delay's processing: the two lines in a loop, the tap filters, the width
// that spreads the taps and the equal-power mix.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace slapback {

namespace {

float cutoffNorm(float v, float rate)
{
    return (v * v * v * 19990.0f + 10.0f) / (rate * 0.5f);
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
        highPassA.c = highPassB.c = dsp::frequencyTerm(hp);
        highPassA.damping = highPassB.damping = dsp::kButterworthDamping;
    }
    if (lowPassA.counter == 0 || lowPassB.counter == 0) {
        lowPassA.c = lowPassB.c = 1.0f / dsp::frequencyTerm(lp);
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
// ends run stepAhead. The answer is false where a flush changed an output between the
// ends: a run ahead is then no good, and the next one had better not run ahead.
template <bool Ahead> bool runTone(dsp::BiquadLanes& tone, const float* due, float* taps, int count)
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
    if constexpr (Ahead)
        tone.prepareAhead();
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
    // Two steps a turn, so the values handed from step to step need no copies.
    int k = 2;
    for (; k + 1 < count; k += 2) {
        mainStep(k);
        mainStep(k + 1);
    }
    if (k < count)
        mainStep(k);
    for (int k = std::max(2, count); k < count + 2; ++k)
        edgeStep(k);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(missed), _mm_setzero_si128())) == 0xffff;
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
        if (!smoothers.rests(smoother, *this, index))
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
        highPassC = dsp::frequencyTerm(smoothers[kSmoothLowCut].value);
        lowPassC = 1.0f / dsp::frequencyTerm(smoothers[kSmoothHighCut].value);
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
    // before all their writes.
    if (lines.capacity <= 0 || lines.length[0] != lines.length[1] || lines.length[0] < kChunkFrames ||
        lines.writeIndex[0] != lines.writeIndex[1])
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
    forEachChunk(inputs, outputs, sampleFrames,
                 [&](float* left, float* right, float*, float*, int count, int) {
                     runChunk(left, right, count, steady);
                 });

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

void Plugin::runChunk(float* left, float* right, int count, const Steady& steady)
{
    // Whole groups of four frames from here on: the arrays' ends, zeroed, go through the
    // passes and are left behind.
    const int rounded = (count + 3) & ~3;
    for (int i = count; i < rounded; ++i)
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
    for (int i = 2 * count; i < 2 * rounded; ++i)
        due[i] = 0.0f;

    // What the lines store: A takes f*lastB + (L + R), B takes f*a (plus -0, which changes
    // nothing), each plus the sample due times its own feedback.
    alignas(16) float stored[2 * kChunkFrames];
    {
        const __m128 f = _mm_set1_ps(steady.feedback);
        const __m128 own =
            _mm_setr_ps(lines.feedback[0], lines.feedback[1], lines.feedback[0], lines.feedback[1]);
        const __m128 negativeZero = _mm_set1_ps(-0.0f);
        for (int i = 0; i < rounded; i += 4) {
            const __m128 sum = _mm_add_ps(_mm_load_ps(left + i), _mm_load_ps(right + i));
            const __m128 inputs[2] = {_mm_unpacklo_ps(sum, negativeZero), _mm_unpackhi_ps(sum, negativeZero)};
            for (int h = 0; h < 2; ++h) {
                const float* d = due + 2 * i + 4 * h;
                const __m128 x = _mm_add_ps(_mm_mul_ps(f, _mm_loadu_ps(d - 1)), inputs[h]);
                _mm_store_ps(stored + 2 * i + 4 * h,
                             dsp::storableSamples(_mm_add_ps(_mm_mul_ps(_mm_load_ps(d), own), x)));
            }
        }
    }
    std::memcpy(buffer + 2 * start, stored, sizeof(float) * 2 * static_cast<std::size_t>(first));
    std::memcpy(buffer, stored + 2 * first, sizeof(float) * 2 * static_cast<std::size_t>(count - first));
    lastB = due[2 * count - 1];
    lines.writeIndex[0] = lines.writeIndex[1] = (start + count) % length;

    alignas(16) float taps[2 * kChunkFrames]; // tA, tB of each frame
    for (int i = 2 * count; i < 2 * rounded; ++i)
        taps[i] = 0.0f;
    const dsp::BiquadLanes::Sections sections = {&highPassA, &highPassB, &lowPassA, &lowPassB};
    const dsp::BiquadLanes before = dsp::BiquadLanes::from(sections);
    dsp::BiquadLanes tone = before;
    // Ahead unless the last chunk's flushes would have spoilt it (a decay into silence).
    const bool ahead = !toneMissed && runTone<true>(tone, due, taps, count);
    if (!ahead) {
        tone = before;
        toneMissed = !runTone<false>(tone, due, taps, count);
    }
    tone.storeTo(sections);

    // The width, the equal-power mix, the bypass crossfade and the hard clip, four frames
    // at a time.
    const __m128 halfPlusW = _mm_set1_ps(steady.halfPlusW), halfMinusW = _mm_set1_ps(steady.halfMinusW);
    const __m128 dryGain = _mm_set1_ps(steady.dryGain), wetGain = _mm_set1_ps(steady.wetGain);
    const bool bypassOff = std::bit_cast<std::uint32_t>(steady.bypass) == 0;
    const __m128 bypass = _mm_set1_ps(steady.bypass), wetShare = _mm_set1_ps(1.0f - steady.bypass);
    for (int i = 0; i < rounded; i += 4) {
        const __m128 pair0 = _mm_load_ps(taps + 2 * i), pair1 = _mm_load_ps(taps + 2 * i + 4);
        const __m128 tA = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 tB = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 dryL = _mm_load_ps(left + i), dryR = _mm_load_ps(right + i);
        __m128 l = _mm_add_ps(
            _mm_mul_ps(dryGain, dryL),
            _mm_mul_ps(wetGain, _mm_add_ps(_mm_mul_ps(halfPlusW, tB), _mm_mul_ps(halfMinusW, tA))));
        __m128 r = _mm_add_ps(
            _mm_mul_ps(dryGain, dryR),
            _mm_mul_ps(wetGain, _mm_add_ps(_mm_mul_ps(halfPlusW, tA), _mm_mul_ps(halfMinusW, tB))));
        if (bypassOff) {
            l = _mm_add_ps(l, _mm_mul_ps(_mm_setzero_ps(), dryL));
            r = _mm_add_ps(r, _mm_mul_ps(_mm_setzero_ps(), dryR));
        } else {
            l = _mm_add_ps(_mm_mul_ps(wetShare, l), _mm_mul_ps(bypass, dryL));
            r = _mm_add_ps(_mm_mul_ps(wetShare, r), _mm_mul_ps(bypass, dryR));
        }
        if (steady.clip) {
            // As hardClip: a NaN leaves as the low bound.
            const __m128 low = _mm_set1_ps(-1.41254f), high = _mm_set1_ps(1.41254f);
            l = _mm_min_ps(_mm_max_ps(l, low), high);
            r = _mm_min_ps(_mm_max_ps(r, low), high);
        }
        _mm_store_ps(left + i, l);
        _mm_store_ps(right + i, r);
    }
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
