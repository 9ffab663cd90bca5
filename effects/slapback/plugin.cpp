// The mono delay's processing: the two lines in a loop, the tap filters, the width
// that spreads the taps and the equal-power mix.
#include "plugin.h"

#include "platform/math/fpmath.h"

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

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

inline void Plugin::setLength()
{
    // Both lines always have the one length; a change empties them. The host's tempo
    // matters only while synced; a free time is formed again only when its knob moves.
    const bool sync = isOn(kSync);
    const dsp::TempoInfo tempo = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const float timeMs =
        sync ? dsp::syncedDelayTime(lawValue(kTime), true, tempo)
             : freeTime.of(*this, kTime, [](float v) { return dsp::syncedDelayTime(v, false, {}); });
    lines.setLengthMs(0, timeMs);
    lines.setLengthMs(1, timeMs);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    setLength();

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
    float tA, tB;
    tone.process(a, b, hp, lp, tA, tB);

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

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    if (!smoothers.allRestAt(*this, {{kSmoothBypass, kBypass},
                                     {kSmoothFeedback, kFeedback},
                                     {kSmoothWidth, kWidth},
                                     {kSmoothMix, kMix},
                                     {kSmoothLowCut, kCutHP},
                                     {kSmoothHighCut, kCutLP}}))
        return false;

    const float hp = smoothers[kSmoothLowCut].value, lp = smoothers[kSmoothHighCut].value;
    if (!tone.callFits(sampleFrames, hp, lp))
        return false;

    // The length as the first frame sets it (the frames would set it again to no effect).
    setLength();
    // A chunk's frames each visit another slot of the lines, so all their reads can come
    // before all their writes. The lines' own feedback stays 0 (the loop is closed
    // through lastB), which the writes below rely on.
    if (lines.capacity <= 0 || lines.length[0] != lines.length[1] || lines.length[0] < kChunkFrames ||
        lines.writeIndex[0] != lines.writeIndex[1] || lines.feedback[0] != 0.0f || lines.feedback[1] != 0.0f)
        return false;

    const float feedback = smoothers[kSmoothFeedback].value;
    const float w = smoothers[kSmoothWidth].value;
    const float m = smoothers[kSmoothMix].value;
    const dsp::EchoMix mix{0.5f + w, 0.5f - w, mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); }),
                           mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); }),
                           fx::RestingEnd(*this, smoothers[kSmoothBypass].value)};
    forEachChunk(inputs, sampleFrames, [&](const float* left, const float* right, int count, int first) {
        runChunk(left, right, outputs[0] + first, outputs[1] + first, count, feedback, mix);
    });

    tone.endCall(sampleFrames, hp, lp);
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

template <class T>
void Plugin::runChunk(const float* left, const float* right, T* outLeft, T* outRight, int count, float f,
                      const dsp::EchoMix& mix)
{
    // Whole groups of four frames: the arrays' ends, zeroed, go through the passes and
    // are left behind.
    const int groups = (count + 3) / 4;

    static_assert(kChunkFrames <= dsp::EchoTone::kMaxFrames);
    // The samples due, in pairs (A, B) of each frame, after B's last output: due[2i] is A
    // and due[2i + 1] B at frame i, due[-1] lastB.
    alignas(16) float dueStore[4 + 2 * kChunkFrames];
    float* const due = dueStore + 4;
    due[-1] = lastB;
    lines.readSteps(due, count);
    for (int i = 2 * count; i < 8 * groups; ++i)
        due[i] = 0.0f;

    // What the lines store, four frames at a time: A takes f*lastB + (L + R), B takes f*a
    // (plus -0, which changes nothing). Their own feedback is 0, and a product of 0 and a
    // finite sample due adds nothing storableSamples would keep.
    alignas(16) float stored[2 * kChunkFrames];
    const __m128 feedback = _mm_set1_ps(f), negativeZero = _mm_set1_ps(-0.0f);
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

    // The lines' writes and the mix of the frames done so far among the tone steps; tap
    // B is the one nearer to the left channel (w = 0.5 puts it there alone).
    tone.runMixedChunk<1>(due, left, right, outLeft, outRight, count, mix, storeGroup);
    lines.writeSteps(stored, count);
    lastB = due[2 * count - 1];
}

void Plugin::endBlock()
{
    tone.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace slapback
