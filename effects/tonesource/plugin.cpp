// The signal generator's processing: the gliding sine frequency, the choice of
// source and the smoothed level of what is added to the input.
#include "plugin.h"

#include "effects/framework/converters.h"

#include <cmath>

namespace tonesource {

void formatFunction(float v, char* text)
{
    static constexpr const char* kNames[] = {"Sine", "Pink", "White"};
    fx::copyShortText(kNames[functionChoice(v)], text);
}

Function functionOf(float v)
{
    return static_cast<Function>(functionChoice(v));
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    tone.shape = dsp::LfoShape::Sine;
    tone.bipolar = true;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
    toneStep.forget();
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    tone.phase = 0.0f;
}

void Plugin::beginBlock(int sampleFrames)
{
    noise.state = threadNoiseState();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const auto function = static_cast<Function>(
        source.of(*this, kFunction, [](float v) { return static_cast<float>(functionOf(v)); }));
    const float hz =
        smoothers.follow(kSmoothFreq, *this, kFreq, [](float v) { return v * v * v * 19980.0f + 20.0f; });
    // Past the sample rate a step would exceed a whole turn, which the oscillator wraps
    // only once; a step of whole turns less is the same sine.
    tone.increment = toneStep(
        hz, [this](float f) { return std::fmod(dsp::lfoIncrement(f, getSampleRate()), dsp::kTwoPi); });
    const float s = function == Function::sine ? tone.next() : noise.next(function == Function::pink);
    const float g = smoothers.follow(kSmoothLevel, *this, kLevel, [](float v) { return v * v; });
    // One mono signal on both channels.
    *left = s * g + *left;
    *right = s * g + *right;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    setThreadNoiseState(noise.state);
    tone.sanitize();
    noise.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace tonesource
