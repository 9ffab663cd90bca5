// The phaser's processing: the block-rate sweep set-up from the tempo and the knobs,
// the smoothed feedback and depth, and its texts.
#include "plugin.h"

#include <algorithm>
#include <cmath>

namespace sweepstage {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kPhaserRate>(v, text, false);
}

void formatSweepRange(float v, char* text)
{
    // Adding 0 turns the -0 of a slightly negative value into 0.
    const double ceilingHz = static_cast<double>(std::trunc(v * 18.0f + 2.0f)) * 100.0 + 0.0;
    fx::formatValue(ceilingHz, fx::kHz0, text);
}

void formatStages(float v, char* text)
{
    const float n = 2.0f * (1.0f - std::trunc(v * -5.0f));
    fx::formatValue(static_cast<double>(n) + 0.0, {0, fx::Unit::none}, text);
}

int stageCount(float v)
{
    const int n = 2 * (1 - static_cast<int>(std::trunc(std::clamp(v, 0.0f, 1.0f) * -5.0f)));
    return std::min(n, PhaserUnit::kMaxStages);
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
    leftUnit.setSampleRate(sampleRate);
    rightUnit.setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kPhaserRate>(lawValue(kRate), text, isOn(kSync));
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
    leftUnit.restartSweep();
    rightUnit.restartSweep();
}

void Plugin::beginBlock(int)
{
    const dsp::TempoInfo t = dsp::readTempoInfo(*this);
    const bool sync = isOn(kSync);
    const float v = lawValue(kRate);
    // The left unit reads 0.9 of the knob: a slower free rate, or an earlier row.
    const float rateL = dsp::syncedLfoRate<dsp::kPhaserRate>(v * 0.9f, sync, t);
    const float rateR = dsp::syncedLfoRate<dsp::kPhaserRate>(v, sync, t);
    const int n = stageCount(lawValue(kStages));
    const float r = lawValue(kRange) * 18.0f + 2.0f;

    leftUnit.rate = rateL;
    leftUnit.stages = n;
    leftUnit.range = r;
    leftUnit.updateSweep();
    rightUnit.rate = rateR;
    rightUnit.range = r;
    rightUnit.stages = n;
    rightUnit.updateSweep();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float g = smoothers.process(kSmoothFeedback, lawValue(kFeedback));
    const float m = smoothers.process(kSmoothDepth, lawValue(kDepth));
    leftUnit.mix = rightUnit.mix = m;
    leftUnit.feedback = rightUnit.feedback = g * 0.95f;
    *left = leftUnit.process(*left);
    *right = rightUnit.process(*right);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    leftUnit.sanitize();
    rightUnit.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace sweepstage
