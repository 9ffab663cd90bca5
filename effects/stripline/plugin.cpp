// The channel strip's processing: the shared strip stages, then the output gain into
// the lookahead limiter with its clip ceiling, and the meters.
#include "plugin.h"

namespace stripline {

namespace {

// -40..0 dB below the middle, 0..+3 dB above it.
float clipDb(float v)
{
    return v < 0.5f ? (0.5f - v) * -80.0f : (v - 0.5f) * 6.0f;
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}, kHfQ)
{
    // The lookahead (and so the latency a host may read before it sets a rate) and the
    // smoothers start at the base's default rate.
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    strip::ChannelStrip<kNumSmoothers>::setSampleRate(sampleRate);
    limiter.setSampleRate(sampleRate);
    setInitialDelay(static_cast<VstInt32>(limiter.latencySamples()));
    limitRelease.forget();
}

void Plugin::outputStage(float& L, float& R)
{
    outputGainStage(L, R);
    const bool limiterBypass = !isOn(kLimitOn) || param(kBypass) > 0.0f;
    const float threshold = smoothers.follow(kSmoothLimitThresh, *this, kLimitThresh,
                                             [](float v) { return dsp::dbToLinear(strip::thresholdDb(v)); });
    const float clip =
        smoothers.follow(kSmoothClip, *this, kLimitClip, [](float v) { return dsp::dbToLinear(clipDb(v)); });
    const float gain = limiter.process(L, R, threshold, clip, limiterBypass);
    if (!limiterBypass)
        meters.lowerGain(kMeterLimit, gain);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    float L = dryL, R = dryR;
    inputGainStage(L, R);
    inputFilterStage(L, R);
    setDynamicsTimes();
    if (isOn(kLimitOn))
        limiter.release = limitRelease(lawValue(kLimitRelease), [this](float v) {
            return dsp::limiterCoefficient(strip::releaseMs(v), rate);
        });
    orderedStages(L, R);
    outputStage(L, R);

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    limiter.sanitize();
    strip::ChannelStrip<kNumSmoothers>::endBlock();
}

} // namespace stripline
