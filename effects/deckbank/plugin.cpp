// The DJ equaliser's processing: the crossover frequencies and band gains smoothed at
// every frame, the kills acting at once on top of the smoothed gains.
#include "plugin.h"

#include "platform/math/fpmath.h"

namespace deckbank {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

float cubicLawHz(float v, float spanHz, float lowHz)
{
    return v * v * v * spanHz + lowHz;
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float nyquist = rate * 0.5f;
    // Either knob may hold the lower crossover; the crossover orders them. Below 36 kHz
    // the top of FreqHi passes half the sample rate, and the crossover's frequency
    // term keeps it just below.
    const float lo = smoothers.follow(kSmoothFreqLo, *this, kFreqLo,
                                      [nyquist](float v) { return cubicLawHz(v, 4950.0f, 50.0f) / nyquist; });
    const float hi = smoothers.follow(kSmoothFreqHi, *this, kFreqHi, [nyquist](float v) {
        return cubicLawHz(v, 17800.0f, 200.0f) / nyquist;
    });
    crossover.setFrequencies(lo, hi);

    const float g = smoothers.follow(kSmoothInput, *this, kInput, gainLaw);
    dsp::CrossoverBands bands;
    bands.lowL = g * dryL;
    bands.lowR = g * dryR;
    crossover.process(bands);

    const auto twice = [](float v) { return v * 2.0f; };
    // The gains glide also while their band is killed, so releasing a kill brings the
    // band back at once at its smoothed gain.
    float gLo = smoothers.follow(kSmoothGainLo, *this, kGainLo, twice);
    float gMid = smoothers.follow(kSmoothGainMid, *this, kGainMid, twice);
    float gHi = smoothers.follow(kSmoothGainHi, *this, kGainHi, twice);
    if (isOn(kKillLo))
        gLo = 0.0f;
    if (isOn(kKillMid))
        gMid = 0.0f;
    if (isOn(kKillHi))
        gHi = 0.0f;

    *left = (bands.midL * gMid + bands.lowL * gLo) + bands.highL * gHi;
    *right = (bands.midR * gMid + bands.lowR * gLo) + bands.highR * gHi;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    crossover.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace deckbank
