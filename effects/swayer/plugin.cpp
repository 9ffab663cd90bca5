// The auto-pan's processing: the pan angle from the LFO at the free or synced rate,
// the equal-power weights and the width mix.
#include "plugin.h"

#include "platform/math/fpmath.h"

namespace swayer {

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    sweep.shape = dsp::LfoShape::Sine;
    sweep.bipolar = false;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    sweep.phase = 0.0f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const dsp::TempoInfo t = dsp::readTempoInfo(*this);
    const float rateHz = dsp::syncedLfoRate<dsp::kAutoPanRate>(lawValue(kRate), isOn(kSync), t);
    sweep.increment = dsp::lfoIncrement(rateHz, getSampleRate());
    const float theta = sweep.next() * 1.5707964f;
    const float a = fpm::cos(theta) * *left;
    const float b = fpm::sin(theta) * *right;
    const float w = smoothers.process(kSmoothWidth, lawValue(kWidth) - 0.5f);
    *left = (0.5f + w) * a + (0.5f - w) * b;
    *right = (0.5f + w) * b + (0.5f - w) * a;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    sweep.sanitize();
    smoothers.restoreNonFinite();
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        formatRate(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

} // namespace swayer
