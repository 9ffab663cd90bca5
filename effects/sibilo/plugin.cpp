// The de-esser's processing: input gain and meters, the crossover at its two smoothed
// frequencies, the mid band compressed on its own louder channel, and the bands
// summed again (or the mid band alone while listening).
#include "plugin.h"

#include "effects/framework/converters.h"
#include "platform/math/fpmath.h"

#include <cmath>

namespace sibilo {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

// 1/ratio: 1:1 at 0, about 3.5:1 at 0.5, 10:1 at 1.
float slopeLaw(float v)
{
    return (1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f;
}

} // namespace

float thresholdDb(float v)
{
    const float t = (1.0f - v) * -80.0f;
    return t > -0.001f ? 0.0f : t;
}

void formatBandThreshold(float v, char* text)
{
    fx::formatValue(thresholdDb(v), fx::kDb1, text);
}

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

void Plugin::applyAllParameters()
{
    fx::MeteredPlugin::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::beginBlock(int sampleFrames)
{
    const float fs = compressor.sampleRate;
    compressor.attack =
        attack(lawValue(kAttack), [fs](float v) { return dsp::timeCoefficient(v * v * 99.0f + 1.0f, fs); });
    compressor.release = release(lawValue(kRelease),
                                 [fs](float v) { return dsp::timeCoefficient(v * v * 200.0f + 50.0f, fs); });
    fx::MeteredPlugin::beginBlock(sampleFrames);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float g = smoothers.follow(kSmoothInput, *this, kInput, gainLaw);
    const float L = dryL * g;
    const float R = dryR * g;
    meters.raisePeak(kMeterInLeft, L);
    meters.raisePeak(kMeterInRight, R);

    const float nyquist = rate * 0.5f;
    const float fLo = smoothers.follow(kSmoothLower, *this, kFreqLo, [nyquist](float v) {
        return (v * v * v * 9000.0f + 1000.0f) / nyquist;
    });
    const float fHi = smoothers.follow(kSmoothUpper, *this, kFreqHi, [nyquist](float v) {
        return (v * v * v * 13500.0f + 1500.0f) / nyquist;
    });
    crossover.setFrequencies(fLo, fHi);
    dsp::CrossoverBands bands;
    bands.lowL = L;
    bands.lowR = R;
    crossover.process(bands);

    const float threshold = smoothers.follow(kSmoothThresh, *this, kThresh, thresholdDb);
    const float s = smoothers.follow(kSmoothSlope, *this, kAmount, slopeLaw);
    const float level =
        std::fabs(bands.midL) > std::fabs(bands.midR) ? std::fabs(bands.midL) : std::fabs(bands.midR);
    const float gain = compressor.process(bands.midL, bands.midR, threshold, s, level);

    if (isOn(kListen)) {
        *left = bands.midL;
        *right = bands.midR;
    } else {
        *left = (bands.midL + bands.lowL) + bands.highL;
        *right = (bands.midR + bands.lowR) + bands.highR;
    }
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    meters.lowerGain(kMeterGain, gain);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    crossover.sanitize();
    compressor.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace sibilo
