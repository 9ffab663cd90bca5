// The limiter's processing: input gain and meters, the lookahead limiter, the bypass
// crossfade against the undelayed input, and the output meters.
#include "plugin.h"

#include "effects/dsp/dynamics.h"
#include "effects/dsp/dynamics_laws.h"

namespace ceiling {

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
{
    // The lookahead (and so the latency a host may read before it sets a rate) and the
    // smoothers start at the base's default rate.
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    limiter.setSampleRate(sampleRate);
    setInitialDelay(static_cast<VstInt32>(limiter.latencySamples()));
    smoothers.setSampleRate(sampleRate);
    release.forget();
}

void Plugin::resetRunningState()
{
    fx::MeteredPlugin::resetRunningState();
    smoothers.jumpAllButBypass();
}

void Plugin::beginBlock(int sampleFrames)
{
    limiter.release = release(lawValue(kRelease),
                              [this](float v) { return dsp::limiterCoefficient(dsp::releaseMs(v), rate); });
    fx::MeteredPlugin::beginBlock(sampleFrames);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float g = smoothers.follow(kSmoothInput, *this, kInput, dsp::knobGain);
    float L = dryL * g;
    float R = dryR * g;
    meters.raisePeak(kMeterInLeft, L);
    meters.raisePeak(kMeterInRight, R);

    const float clip =
        smoothers.follow(kSmoothClip, *this, kClip, [](float v) { return dsp::dbToLinear(dsp::clipDb(v)); });
    const float thresh = smoothers.follow(kSmoothThresh, *this, kThresh,
                                          [](float v) { return dsp::dbToLinear(dsp::thresholdDb(v)); });
    // The crossfade's share of the dry signal; the limiter stands aside only once the
    // output is all dry, so while the crossfade runs the processed part is still limited.
    const float m =
        smoothers[kSmoothBypass].follow(param(kBypass), [](float v) { return v != 0.0f ? 1.0f : 0.0f; });
    const float gain = limiter.process(L, R, thresh, clip, m == 1.0f);
    // The dry signal is the undelayed input.
    fx::mixBypass(m, dryL, dryR, &L, &R);

    meters.lowerGain(kMeterGain, gain);
    meters.raisePeak(kMeterOutLeft, L);
    meters.raisePeak(kMeterOutRight, R);
    *left = L;
    *right = R;
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    limiter.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace ceiling
