// The tilt equaliser's processing and its own texts.
#include "plugin.h"

#include "platform/math/fpmath.h"

namespace seesaw {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

} // namespace

// The sign follows the knob: a "+" above its centre.
void formatInputGain(float v, char* text)
{
    const float x = fpm::log(gainLaw(v)) * 8.685889f;
    fx::formatValue(x, fx::kDb1, text, v > 0.5f);
}

void formatTiltGain(float v, char* text)
{
    const float x = (v - 0.5f) * 2.0f * 12.0f;
    fx::formatValue(x, fx::kDb1, text, v > 0.5f);
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    // The tilt's range comes with the rate: set from the start, so the Gain knob works
    // even in a host that never announces a rate.
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    for (TiltFilter* f : {&tiltL, &tiltR}) {
        f->sampleRate = sampleRate;
        f->rangeDb = kTiltRangeDb;
    }
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float g = smoothers.follow(kSmoothInput, *this, kInput, gainLaw);
    const float fNorm = smoothers.follow(kSmoothFreq, *this, kFreq,
                                         [this](float v) { return (v * v * 2000.0f + 500.0f) / rate; });
    const float tilt = smoothers.follow(kSmoothTilt, *this, kGain, [](float v) { return (v - 0.5f) * 2.0f; });
    *left = tiltL.process(g * dryL, fNorm, tilt);
    *right = tiltR.process(g * dryR, fNorm, tilt);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    tiltL.sanitize();
    tiltR.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace seesaw
