// The channel strip's processing: its parameter laws, the stage order, the smoothers'
// stepping rules and the meters.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <algorithm>
#include <cmath>

namespace stripline {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    return fpm::pow(2.0f, (v - 0.5f) * 2.0f * 3.321928f);
}

// -40..0 dB; the top of the knob is exactly 0 dB rather than a hair below it.
float thresholdDb(float v)
{
    const float dB = (1.0f - v) * -40.0f;
    return dB > -0.001f ? 0.0f : dB;
}

// 1/ratio, from 1:1 at 0 to 10:1 at 1 along a cube-root knob.
float slopeLaw(float v)
{
    return (1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f;
}

// -40..0 dB below the middle, 0..+3 dB above it.
float clipDb(float v)
{
    return v < 0.5f ? (0.5f - v) * -80.0f : (v - 0.5f) * 6.0f;
}

float attackMs(float v)
{
    return v * v * 199.9f + 0.1f;
}

float releaseMs(float v)
{
    return v * v * 950.0f + 50.0f;
}

// Square-law frequency in Hz, as the knobs show it.
float squareLawHz(float v, float spanHz, float lowHz)
{
    return v * v * spanHz + lowHz;
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster)
    : fx::MeteredPlugin(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f})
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
    gate.sampleRate = sampleRate;
    compressor.sampleRate = sampleRate;
    limiter.setSampleRate(sampleRate);
    setInitialDelay(static_cast<VstInt32>(limiter.latencySamples()));
    smoothers.setSampleRate(sampleRate);
    for (fx::LawCache* c : {&gateAttack, &gateRelease, &compAttack, &compRelease, &limitRelease})
        c->forget();
}

void Plugin::applyAllParameters()
{
    fx::MeteredPlugin::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::setCompressorTimes()
{
    compressor.attack = compAttack(lawValue(kCompAttack),
                                   [this](float v) { return dsp::timeCoefficient(attackMs(v), rate); });
    compressor.release = compRelease(lawValue(kCompRelease),
                                     [this](float v) { return dsp::timeCoefficient(releaseMs(v), rate); });
}

void Plugin::beginBlock(int sampleFrames)
{
    setCompressorTimes();
    fx::MeteredPlugin::beginBlock(sampleFrames);
}

void Plugin::inputStage(float& L, float& R)
{
    const float g = smooth(kSmoothInput, inputGain(lawValue(kInput), gainLaw));
    L = L * g;
    R = R * g;
    meters.raisePeak(kMeterInLeft, L);
    meters.raisePeak(kMeterInRight, R);

    const float nyquist = rate * 0.5f;
    const float hpfNorm = smooth(kSmoothHpfFreq, squareLawHz(lawValue(kHpfCut), 1490.0f, 10.0f) / nyquist);
    const float lpfNorm = smooth(kSmoothLpfFreq, squareLawHz(lawValue(kLpfCut), 13500.0f, 1500.0f) / nyquist);
    // The sections read their frequency term only when they refresh (both channels
    // together), so the tangent is formed only then.
    if (isOn(kHpfOn)) {
        if (left.hpf.counter == 0 || right.hpf.counter == 0)
            left.hpf.c = right.hpf.c = dsp::frequencyTerm(hpfNorm);
        left.hpf.damping = right.hpf.damping = dsp::kButterworthDamping;
        L = left.hpf.process(L);
        R = right.hpf.process(R);
    }
    if (isOn(kLpfOn)) {
        if (left.lpf.counter == 0 || right.lpf.counter == 0)
            left.lpf.c = right.lpf.c = 1.0f / dsp::frequencyTerm(lpfNorm);
        left.lpf.damping = right.lpf.damping = dsp::kButterworthDamping;
        L = left.lpf.process(L);
        R = right.lpf.process(R);
    }
}

void Plugin::setDynamicsTimes()
{
    if (isOn(kGateOn)) {
        gate.attack = gateAttack(lawValue(kGateAttack),
                                 [this](float v) { return dsp::timeCoefficient(attackMs(v), rate); });
        const float hold = lawValue(kGateHold);
        gate.holdSamples = dsp::holdLength(hold * hold * 1000.0f, rate);
        gate.release = gateRelease(lawValue(kGateRelease),
                                   [this](float v) { return dsp::timeCoefficient(releaseMs(v), rate); });
    }
    if (isOn(kCompOn))
        setCompressorTimes();
    if (isOn(kLimitOn))
        limiter.release = limitRelease(
            lawValue(kLimitRelease), [this](float v) { return dsp::limiterCoefficient(releaseMs(v), rate); });
}

void Plugin::gateStage(float& L, float& R)
{
    if (!isOn(kGateOn))
        return;
    const float threshold =
        smooth(kSmoothGateThresh,
               gateThreshold(lawValue(kGateThresh), [](float v) { return dsp::dbToLinear(thresholdDb(v)); }));
    const float level = std::max(std::fabs(L), std::fabs(R));
    gate.process(L, R, threshold, 0.0f, level);
}

void Plugin::compressorStage(float& L, float& R)
{
    if (!isOn(kCompOn))
        return;
    const float thresh = smooth(kSmoothCompThresh, thresholdDb(lawValue(kCompThresh)));
    const float slope = smooth(kSmoothCompSlope, compSlope(lawValue(kCompRatio), slopeLaw));
    const float level = std::max(std::fabs(L), std::fabs(R));
    float cL = L, cR = R;
    const float gain = compressor.process(cL, cR, thresh, slope, level);
    const float makeup = smooth(kSmoothMakeup, 1.0f + 9.0f * lawValue(kCompMakeup));
    const float mix = smooth(kSmoothMix, lawValue(kCompMix));
    L = mix * cL * makeup + (1.0f - mix) * L;
    R = mix * cR * makeup + (1.0f - mix) * R;
    meters.lowerGain(kMeterComp, gain);
}

void Plugin::eqStage(float& L, float& R)
{
    if (!isOn(kEqOn))
        return;
    const float nyquist = rate * 0.5f;
    // A band whose smoothed gain sits exactly at the centre is skipped, and its
    // sections keep the state they had.
    const float lfFreq = smooth(kSmoothLfFreq, squareLawHz(lawValue(kLfFreq), 570.0f, 30.0f) / nyquist);
    const float lfGain = smooth(kSmoothLfGain, lawValue(kLfGain));
    if (lfGain != 0.5f) {
        const float q = lawValue(kLfQ);
        L = left.lf.process(L, lfFreq, q, lfGain);
        R = right.lf.process(R, lfFreq, q, lfGain);
    }
    const float lmfFreq = smooth(kSmoothLmfFreq, squareLawHz(lawValue(kLmfFreq), 1850.0f, 150.0f) / nyquist);
    const float lmfGain = smooth(kSmoothLmfGain, lawValue(kLmfGain));
    if (lmfGain != 0.5f) {
        const float q = lawValue(kLmfQ);
        L = left.lmf.process(L, lmfFreq, q, lmfGain);
        R = right.lmf.process(R, lmfFreq, q, lmfGain);
    }
    const float hmfFreq = smooth(kSmoothHmfFreq, squareLawHz(lawValue(kHmfFreq), 7600.0f, 400.0f) / nyquist);
    const float hmfGain = smooth(kSmoothHmfGain, lawValue(kHmfGain));
    if (hmfGain != 0.5f) {
        const float q = lawValue(kHmfQ);
        L = left.hmf.process(L, hmfFreq, q, hmfGain);
        R = right.hmf.process(R, hmfFreq, q, hmfGain);
    }
    const float hfFreq = smooth(kSmoothHfFreq, squareLawHz(lawValue(kHfFreq), 18500.0f, 1500.0f) / nyquist);
    const float hfGain = smooth(kSmoothHfGain, lawValue(kHfGain));
    if (hfGain != 0.5f) {
        const float q = lawValue(kHfQ);
        L = left.hf.process(L, hfFreq, q, hfGain);
        R = right.hf.process(R, hfFreq, q, hfGain);
    }
}

void Plugin::outputStage(float& L, float& R)
{
    const float g = smooth(kSmoothOutput, outputGain(lawValue(kOutput), gainLaw));
    L = L * g;
    R = R * g;
    const bool limiterBypass = !isOn(kLimitOn) || param(kBypass) > 0.0f;
    const float threshold = smooth(kSmoothLimitThresh, limitThreshold(lawValue(kLimitThresh), [](float v) {
                                       return dsp::dbToLinear(thresholdDb(v));
                                   }));
    const float clip = smooth(
        kSmoothClip, clipLevel(lawValue(kLimitClip), [](float v) { return dsp::dbToLinear(clipDb(v)); }));
    const float gain = limiter.process(L, R, threshold, clip, limiterBypass);
    if (!limiterBypass)
        meters.lowerGain(kMeterLimit, gain);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    float L = dryL, R = dryR;
    inputStage(L, R);
    setDynamicsTimes();
    const float order = lawValue(kGceOrder);
    if (order < 0.33f) {
        gateStage(L, R);
        compressorStage(L, R);
        eqStage(L, R);
    } else if (order < 0.66f) {
        gateStage(L, R);
        eqStage(L, R);
        compressorStage(L, R);
    } else {
        eqStage(L, R);
        gateStage(L, R);
        compressorStage(L, R);
    }
    outputStage(L, R);

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::Channel::sanitize()
{
    hpf.sanitize();
    lpf.sanitize();
    lf.sanitize();
    lmf.sanitize();
    hmf.sanitize();
    hf.sanitize();
}

void Plugin::endBlock()
{
    left.sanitize();
    right.sanitize();
    gate.sanitize();
    compressor.sanitize();
    limiter.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace stripline
