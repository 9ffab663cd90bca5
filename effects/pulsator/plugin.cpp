// The tremolo's processing: the wave at the free or synced rate, the 40 ms smoothing
// of the square and ramp edges and of the depth, and the gain law.
#include "plugin.h"

#include "effects/framework/converters.h"

namespace pulsator {

void formatTremoloShape(float v, char* text)
{
    static constexpr const char* kNames[] = {"Sine", "Square", "Saw"};
    fx::copyShortText(kNames[shapeChoice(v)], text);
}

dsp::LfoShape shapeOf(float v)
{
    static constexpr dsp::LfoShape kShapes[] = {dsp::LfoShape::Cosine, dsp::LfoShape::Square,
                                                dsp::LfoShape::RampDown};
    return kShapes[shapeChoice(v)];
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    wave.shape = dsp::LfoShape::Cosine;
    wave.bipolar = false;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    wave.phase = 0.0f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // The host's tempo matters only to a synced rate.
    const bool sync = isOn(kSync);
    const dsp::TempoInfo t = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const auto shape = static_cast<dsp::LfoShape>(
        waveShape.of(*this, kShape, [](float v) { return static_cast<float>(shapeOf(v)); }));
    wave.increment = lfoStep(*this, kRate, sync, t, getSampleRate());
    wave.shape = shape;
    float h = wave.next();
    // The cosine is smooth already; the edges of the square and the ramp's jump are
    // rounded off. While the cosine plays, the wave smoother keeps its state.
    if (shape != dsp::LfoShape::Cosine)
        h = smoothers.process(kSmoothWave, h);
    const float d = smoothers.follow(kSmoothDepth, *this, kDepth, [](float v) { return (v - 0.5f) * 2.0f; });
    // A positive depth dips where the wave is low, a negative one where it is high.
    const float gain = d < 0.0f ? 1.0f + d * h : 1.0f - (1.0f - h) * d;
    *left = gain * *left;
    *right = gain * *right;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    wave.sanitize();
    smoothers.restoreNonFinite();
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        formatRate(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

} // namespace pulsator
