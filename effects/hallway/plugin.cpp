// The reverb's processing: input filters, the reverberator's block and frame settings
// and the linear dry/wet mix.
#include "plugin.h"

namespace hallway {

void formatFreePredelay(float v, char* text)
{
    dsp::formatPredelay(v, text, false);
}

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    core.init();
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kPredelay)
        dsp::formatPredelay(lawValue(kPredelay), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::beginBlock(int sampleFrames)
{
    const dsp::TempoInfo tempo = dsp::readTempoInfo(*this);
    core.predelayMs = dsp::syncedPredelayTime(lawValue(kPredelay), isOn(kSync), tempo);
    // A Roomsize other than the last block's empties the tank.
    core.setRoomSize(lawValue(kRoomsize));
    core.decayControl = 1.0f - lawValue(kDamping);
    core.beginBlock(sampleFrames);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;

    const float nyquist = rate * 0.5f;
    const float lowCut = lawValue(kLowCut), highCut = lawValue(kHighCut);
    const float lc = smoothers.process(kSmoothLowCut, (lowCut * lowCut * 1990.0f + 10.0f) / nyquist);
    const float hc = smoothers.process(kSmoothHighCut, (highCut * highCut * 19000.0f + 1000.0f) / nyquist);
    // The frequency terms are read only when the sections refresh (all four together).
    if (highPassL.counter == 0 || highPassR.counter == 0) {
        highPassL.c = highPassR.c = dsp::frequencyTerm(lc);
        highPassL.damping = highPassR.damping = dsp::kButterworthDamping;
    }
    if (lowPassL.counter == 0 || lowPassR.counter == 0) {
        lowPassL.c = lowPassR.c = 1.0f / dsp::frequencyTerm(hc);
        lowPassL.damping = lowPassR.damping = dsp::kButterworthDamping;
    }
    // Only what enters the reverberator is filtered, never the dry path.
    float revL = lowPassL.process(highPassL.process(dryL));
    float revR = lowPassR.process(highPassR.process(dryR));

    core.density = smoothers.process(kSmoothDensity, lawValue(kDensity));
    core.width = smoothers.process(kSmoothWidth, lawValue(kWidth)) * 0.5f;
    core.process(revL, revR);

    const float m = smoothers.process(kSmoothMix, lawValue(kMix));
    *left = (1.0f - m) * dryL + m * revL;
    *right = (1.0f - m) * dryR + m * revR;

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    highPassL.sanitize();
    highPassR.sanitize();
    lowPassL.sanitize();
    lowPassR.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace hallway
