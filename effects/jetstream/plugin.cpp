// The flanger's processing: tempo and rate, the smoothed delay, range, feedback and
// depth at every frame, both modulated lines and the mix.
#include "plugin.h"

namespace jetstream {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kFlangerRate>(v, text, false);
}

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    forceHardClip = true;
    watchTransport = true;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    leftLine.init(sampleRate, kMaxDelayMs);
    rightLine.init(sampleRate, kMaxDelayMs);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kFlangerRate>(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    leftLine.lfo.reset();
    rightLine.lfo.reset();
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    leftLine.lfo.reset();
    rightLine.lfo.reset();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const dsp::TempoInfo t = dsp::readTempoInfo(*this);

    const float delay = lawValue(kDelay);
    float dms = smoothers.process(kSmoothDelay, delay * delay * 9.9f + 0.1f);
    if (dms > kMaxDelayMs)
        dms = kMaxDelayMs;
    leftLine.baseDelay = dms * 0.001f * leftLine.sampleRate;
    rightLine.baseDelay = dms * 0.001f * rightLine.sampleRate;

    const float rateHz = smoothers.process(
        kSmoothRate, dsp::syncedLfoRate<dsp::kFlangerRate>(lawValue(kRate), isOn(kSync), t));
    leftLine.lfo.increment = dsp::lfoIncrement(rateHz * 0.707f, leftLine.lfoSampleRate);
    rightLine.lfo.increment = dsp::lfoIncrement(rateHz, rightLine.lfoSampleRate);

    leftLine.range = rightLine.range = smoothers.process(kSmoothRange, lawValue(kRange));
    leftLine.feedback = rightLine.feedback = smoothers.process(kSmoothFeedback, lawValue(kFeedback)) * 0.99f;
    const float dp = smoothers.process(kSmoothDepth, lawValue(kDepth));

    const float yl = leftLine.process(*left);
    const float yr = rightLine.process(*right);
    *left = (1.0f - dp) * *left + yl * dp;
    *right = (1.0f - dp) * *right + yr * dp;

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    leftLine.sanitize();
    rightLine.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace jetstream
