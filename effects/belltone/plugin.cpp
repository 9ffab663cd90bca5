// The ring modulator's processing: the carrier at the Rate of every frame, the
// smoothed mix of the modulated and the plain signal.
#include "plugin.h"

namespace belltone {

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    carrier.shape = dsp::LfoShape::Sine;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
    carrier.bipolar = true;
}

void Plugin::setSampleRate(float rate)
{
    fx::PluginBase::setSampleRate(rate);
    smoothers.setSampleRate(rate);
    // The cached increment was formed at the old rate; forgetting it makes the next frame form it
    // again.
    carrierStep.forget();
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    carrier.phase = 0.0f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // The Rate knob v maps along a square law to v*v*1998 + 2 Hz. For example, 0 gives 2 Hz, the
    // default 0.5 gives 0.25*1998 + 2 = 501.5 Hz, and 1 gives 2000 Hz.
    carrier.increment = carrierStep.of(
        *this, kRate, [this](float v) { return dsp::lfoIncrement(v * v * 1998.0f + 2.0f, getSampleRate()); });
    const float c = carrier.next();
    // With m as the smoothed Mix, each channel becomes (1-m)*x + m*c*x: m = 1 is pure ring
    // modulation, and m = 0.5 gives x*(0.5 + 0.5*c).
    const float m = smoothers.follow(kSmoothMix, *this, kMix, [](float v) { return v; });
    *left = (1.0f - m) * *left + m * (c * *left);
    *right = (1.0f - m) * *right + m * (c * *right);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    carrier.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace belltone
