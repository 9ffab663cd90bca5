// The compressor's processing: input gain, the detector and its meters, the gain
// computer, make-up and parallel mix, the bypass crossfade, the output meters and Listen.
#include "plugin.h"

#include "effects/dsp/dynamics_laws.h"

namespace squeezer {

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    compressor.sampleRate = sampleRate;
    smoothers.setSampleRate(sampleRate);
    attack.forget();
    release.forget();
}

void Plugin::resetRunningState()
{
    fx::MeteredPlugin::resetRunningState();
    smoothers.jumpAllButBypass();
}

void Plugin::beginBlock(int sampleFrames)
{
    compressor.attack = attack(lawValue(kAttack), [this](float v) {
        return dsp::timeCoefficient(dsp::attackMs(v), compressor.sampleRate);
    });
    compressor.release = release(lawValue(kRelease), [this](float v) {
        return dsp::timeCoefficient(dsp::releaseMs(v), compressor.sampleRate);
    });
    fx::MeteredPlugin::beginBlock(sampleFrames);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float gIn = smoothers.follow(kSmoothInput, *this, kInput, dsp::knobGain);
    float L = dryL * gIn;
    float R = dryR * gIn;

    // The main signal enters the detector after the input gain, the sidechain without it;
    // the low cut is read when the detector's sections refresh, the only time it counts.
    const float gTrim = smoothers.follow(kSmoothTrim, *this, kTrim, dsp::knobGain);
    const float level = detector.process(
        L, R, *aux1, *aux2, isOn(kExternal), gTrim, [this] { return dsp::lowCutHz(lawValue(kLowCut)); },
        rate);
    const bool listen = isOn(kListen);
    meters.raisePeak(kMeterInLeft, listen ? detector.left : L);
    meters.raisePeak(kMeterInRight, listen ? detector.right : R);

    float cL = L, cR = R;
    const float t = smoothers.follow(kSmoothThresh, *this, kThresh, dsp::thresholdDb);
    const float s = smoothers.follow(kSmoothSlope, *this, kRatio, dsp::ratioSlope);
    const float g = compressor.process(cL, cR, t, s, level);

    // The uncompressed share keeps the input gain but gets no make-up.
    const float mk = smoothers.follow(kSmoothMakeup, *this, kMakeup, [](float v) { return v * 9.0f + 1.0f; });
    const float m = smoothers.follow(kSmoothMix, *this, kMix, [](float v) { return v; });
    L = (1.0f - m) * L + cL * (m * mk);
    R = (1.0f - m) * R + cR * (m * mk);
    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);

    meters.lowerGain(kMeterGain, g);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    // Listen replaces the output after the crossfade and the meters, so it sounds while
    // bypassed too and the output meters keep showing the processed signal.
    if (listen) {
        *left = detector.left;
        *right = detector.right;
    }
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    detector.sanitize();
    compressor.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace squeezer
