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

// One band on both channels, its q (the law value of parameter qParam) read only when
// it runs. A band whose gain is exactly flat is not called at all, so its histories
// and refresh counter stand still until it is turned again.
template <class Band>
void runBand(Band& l, Band& r, float& L, float& R, float fNorm, const fx::PluginBase& plugin, int qParam,
             float gain)
{
    if (gain == 0.5f)
        return;
    const float q = plugin.lawValue(qParam);
    L = l.process(L, fNorm, q, gain);
    R = r.process(R, fNorm, q, gain);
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

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* leftSample, float* rightSample, float* aux1, float* aux2, int frame)
{
    const float dryL = *leftSample, dryR = *rightSample;
    const float gIn = smoothers.follow(kSmoothInput, *this, kInput, gainLaw);
    float L = dryL * gIn;
    float R = dryR * gIn;

    const float nyquist = rate * 0.5f;
    const auto same = [](float v) { return v; };
    const float lfNorm = smoothers.follow(kSmoothLfFreq, *this, kLfFreq, [nyquist](float v) {
        return squareLawHz(v, 570.0f, 30.0f) / nyquist;
    });
    const float lfGain = smoothers.follow(kSmoothLfGain, *this, kLfGain, same);
    if (isOn(kLfPeakOn))
        runBand(left.lfBell, right.lfBell, L, R, lfNorm, *this, kLfQ, lfGain);
    else
        runBand(left.lfShelf, right.lfShelf, L, R, lfNorm, *this, kLfQ, lfGain);

    const float lmfNorm = smoothers.follow(kSmoothLmfFreq, *this, kLmfFreq, [nyquist](float v) {
        return squareLawHz(v, 1850.0f, 150.0f) / nyquist;
    });
    const float lmfGain = smoothers.follow(kSmoothLmfGain, *this, kLmfGain, same);
    runBand(left.lmf, right.lmf, L, R, lmfNorm, *this, kLmfQ, lmfGain);

    const float hmfNorm = smoothers.follow(kSmoothHmfFreq, *this, kHmfFreq, [nyquist](float v) {
        return squareLawHz(v, 7600.0f, 400.0f) / nyquist;
    });
    const float hmfGain = smoothers.follow(kSmoothHmfGain, *this, kHmfGain, same);
    runBand(left.hmf, right.hmf, L, R, hmfNorm, *this, kHmfQ, hmfGain);

    // At rates of 40 kHz and below the top of this range reaches half the sample rate;
    // the bands' frequency term keeps it just below (dsp::frequencyTerm).
    const float hfNorm = smoothers.follow(kSmoothHfFreq, *this, kHfFreq, [nyquist](float v) {
        return squareLawHz(v, 18500.0f, 1500.0f) / nyquist;
    });
    const float hfGain = smoothers.follow(kSmoothHfGain, *this, kHfGain, same);
    if (isOn(kHfPeakOn))
        runBand(left.hfBell, right.hfBell, L, R, hfNorm, *this, kHfQ, hfGain);
    else
        runBand(left.hfShelf, right.hfShelf, L, R, hfNorm, *this, kHfQ, hfGain);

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
