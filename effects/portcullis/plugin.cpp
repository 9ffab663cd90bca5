// The gate's processing: input gain, the detector and its meters, the gain follower
// between unity and silence with its hold, the bypass crossfade, output meters and Listen.
#include "plugin.h"

#include "effects/dsp/dynamics_laws.h"

namespace portcullis {

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    envelope.sampleRate = sampleRate;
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
    envelope.attack = attack(lawValue(kAttack), [this](float v) {
        return dsp::timeCoefficient(dsp::attackMs(v), envelope.sampleRate);
    });
    // Kept with its fraction: a fractional hold holds one frame more than its integer part.
    envelope.holdSamples = dsp::holdLength(dsp::holdMs(lawValue(kHold)), envelope.sampleRate);
    envelope.release = release(lawValue(kRelease), [this](float v) {
        return dsp::timeCoefficient(dsp::releaseMs(v), envelope.sampleRate);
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

    const float theta = smoothers.follow(kSmoothThresh, *this, kThresh,
                                         [](float v) { return dsp::dbToLinear(dsp::thresholdDb(v)); });
    // A gate closes completely.
    envelope.process(L, R, theta, 0.0f, level);
    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);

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
    envelope.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace portcullis
