// The parametric equaliser's processing: the input gain, then the four bands in series,
// each skipped while its smoothed gain sits exactly at the centre.
#include "plugin.h"

#include "platform/math/fpmath.h"

namespace tonebank {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

// A square-law band frequency in Hz, as the knobs show it.
float squareLawHz(float v, float spanHz, float lowHz)
{
    return v * v * spanHz + lowHz;
}

// One band on both channels. A band whose gain is exactly flat is not called at all,
// so its histories and refresh counter stand still until it is turned again.
template <class Band> void runBand(Band& l, Band& r, float& L, float& R, float fNorm, float q, float gain)
{
    if (gain == 0.5f)
        return;
    L = l.process(L, fNorm, q, gain);
    R = r.process(R, fNorm, q, gain);
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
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

void Plugin::processSample(float* leftSample, float* rightSample, float* aux1, float* aux2, int frame)
{
    const float dryL = *leftSample, dryR = *rightSample;
    const float gIn = smoothers.process(kSmoothInput, inputGain(lawValue(kInput), gainLaw));
    float L = dryL * gIn;
    float R = dryR * gIn;

    const float nyquist = rate * 0.5f;
    const float lfNorm =
        smoothers.process(kSmoothLfFreq, squareLawHz(lawValue(kLfFreq), 570.0f, 30.0f) / nyquist);
    const float lfGain = smoothers.process(kSmoothLfGain, lawValue(kLfGain));
    if (isOn(kLfPeakOn))
        runBand(left.lfBell, right.lfBell, L, R, lfNorm, lawValue(kLfQ), lfGain);
    else
        runBand(left.lfShelf, right.lfShelf, L, R, lfNorm, lawValue(kLfQ), lfGain);

    const float lmfNorm =
        smoothers.process(kSmoothLmfFreq, squareLawHz(lawValue(kLmfFreq), 1850.0f, 150.0f) / nyquist);
    const float lmfGain = smoothers.process(kSmoothLmfGain, lawValue(kLmfGain));
    runBand(left.lmf, right.lmf, L, R, lmfNorm, lawValue(kLmfQ), lmfGain);

    const float hmfNorm =
        smoothers.process(kSmoothHmfFreq, squareLawHz(lawValue(kHmfFreq), 7600.0f, 400.0f) / nyquist);
    const float hmfGain = smoothers.process(kSmoothHmfGain, lawValue(kHmfGain));
    runBand(left.hmf, right.hmf, L, R, hmfNorm, lawValue(kHmfQ), hmfGain);

    // At rates of 40 kHz and below the top of this range reaches half the sample rate;
    // the bands' frequency term keeps it just below (dsp::frequencyTerm).
    const float hfNorm =
        smoothers.process(kSmoothHfFreq, squareLawHz(lawValue(kHfFreq), 18500.0f, 1500.0f) / nyquist);
    const float hfGain = smoothers.process(kSmoothHfGain, lawValue(kHfGain));
    if (isOn(kHfPeakOn))
        runBand(left.hfBell, right.hfBell, L, R, hfNorm, lawValue(kHfQ), hfGain);
    else
        runBand(left.hfShelf, right.hfShelf, L, R, hfNorm, lawValue(kHfQ), hfGain);

    *leftSample = L;
    *rightSample = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, leftSample, rightSample);
    fx::PluginBase::processSample(leftSample, rightSample, aux1, aux2, frame);
}

void Plugin::Channel::sanitize()
{
    lfShelf.sanitize();
    lfBell.sanitize();
    lmf.sanitize();
    hmf.sanitize();
    hfShelf.sanitize();
    hfBell.sanitize();
}

void Plugin::endBlock()
{
    left.sanitize();
    right.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace tonebank
