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

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    forceHardClip = true;
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    lineA.init(sampleRate, kCapacityMs);
    lineB.init(sampleRate, kCapacityMs);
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
    const dsp::TempoInfo tempo = sync ? dsp::readTempoInfo(*this) : dsp::TempoInfo{};
    const float timeMs = dsp::syncedDelayTime(lawValue(kTime), sync, tempo);
    lineA.setLengthMs(timeMs);
    lineB.setLengthMs(timeMs);

    // Every return from B into A adds a frame: A takes B's output of the frame before.
    const float f = smoothers.process(kSmoothFeedback, lawValue(kFeedback));
    const float a = lineA.process(f * lastB + (dryL + dryR));
    const float b = lineB.process(f * a);
    lastB = b;

    const float hp = smoothers.process(kSmoothLowCut, cutoffNorm(lawValue(kCutHP), rate));
    const float lp = smoothers.process(kSmoothHighCut, cutoffNorm(lawValue(kCutLP), rate));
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
    const float w = smoothers.process(kSmoothWidth, lawValue(kWidth) - 0.5f);
    const float m = smoothers.process(kSmoothMix, lawValue(kMix));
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
