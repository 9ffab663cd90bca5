// The auto-filter's processing: the LFO from the tempo and the knobs at every frame,
// the modulated cutoff law, the smoothed cutoff and resonance, and the ladder.
#include "plugin.h"

#include "effects/dsp/biquad.h"

namespace wobblebox {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kAutoFilterRate>(v, text, false);
}

dsp::LfoShape lfoShape(float v)
{
    static constexpr dsp::LfoShape kShapes[] = {dsp::LfoShape::Cosine, dsp::LfoShape::Square,
                                                dsp::LfoShape::RampDown};
    return kShapes[shapeChoice(v)];
}

void formatShapeName(float v, char* text)
{
    static constexpr const char* kNames[] = {"Sine", "Square", "Saw"};
    fx::copyShortText(kNames[shapeChoice(v)], text);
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
    rate = sampleRate;
    lfoSampleRate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kAutoFilterRate>(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    lfo.reset();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const dsp::TempoInfo t = dsp::readTempoInfo(*this);
    const float lfoRate = dsp::syncedLfoRate<dsp::kAutoFilterRate>(lawValue(kRate), isOn(kSync), t);
    lfo.increment = dsp::lfoIncrement(lfoRate, lfoSampleRate);
    lfo.shape = lfoShape(lawValue(kShape));
    const float h = lfo.next();

    // Positive depth pulls the cutoff down while the LFO is low, negative depth while
    // it is high; |d| is the largest share of the Cut position taken away.
    const float d = (lawValue(kDepth) - 0.5f) * 2.0f;
    const float q = d < 0.0f ? 1.0f + d * h : 1.0f - (1.0f - h) * d;
    const float c = q * lawValue(kCut);
    float m = (c * c * c * 19980.0f + 20.0f) / rate;
    m = m > 0.0f ? m : 0.0f;
    m = m < 0.5f ? m : 0.5f;

    const float res = smoothers.process(kSmoothRes, lawValue(kRes));
    const float mc = smoothers.process(kSmoothCutoff, m);
    // tan(pi*mc), held below its pole at half the sample rate; formed again only when
    // the smoothed cutoff moves.
    filter.g = cutoffTerm(mc, [](float f) { return dsp::frequencyTerm(f * 2.0f); });
    filter.gain = res * 2.5f + 1.122018f;
    filter.k = res * 4.4444447f;
    filter.process(*left, *right);

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    filter.sanitize();
    lfo.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace wobblebox
