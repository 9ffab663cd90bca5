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

void Plugin::endBlock()
{
    highPassA.sanitize();
    highPassB.sanitize();
    lowPassA.sanitize();
    lowPassB.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace slapback
