// The DJ equaliser's processing: the crossover frequencies and band gains smoothed at
// every frame, the kills acting at once on top of the smoothed gains.
#include "plugin.h"

#include "effects/dsp/crossover_lanes.h"
#include "effects/framework/steady_call.h"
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

void Plugin::resetRunningState()
{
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

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    if (!smoothers.allRestAt(*this, {{kSmoothBypass, kBypass},
                                     {kSmoothInput, kInput},
                                     {kSmoothGainLo, kGainLo},
                                     {kSmoothGainMid, kGainMid},
                                     {kSmoothGainHi, kGainHi},
                                     {kSmoothFreqLo, kFreqLo},
                                     {kSmoothFreqHi, kFreqHi}}))
        return false;
    // What every frame would set; the frames set it again if the call runs them.
    crossover.setFrequencies(smoothers[kSmoothFreqLo].value, smoothers[kSmoothFreqHi].value);
    if (!crossover.runsInLanes(sampleFrames))
        return false;

    const __m128 g = _mm_set1_ps(smoothers[kSmoothInput].value);
    const __m128 gLo = _mm_set1_ps(isOn(kKillLo) ? 0.0f : smoothers[kSmoothGainLo].value);
    const __m128 gMid = _mm_set1_ps(isOn(kKillMid) ? 0.0f : smoothers[kSmoothGainMid].value);
    const __m128 gHi = _mm_set1_ps(isOn(kKillHi) ? 0.0f : smoothers[kSmoothGainHi].value);
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);
    dsp::CrossoverLanes lanes = dsp::CrossoverLanes::from(crossover);
    forEachChunk<dsp::CrossoverChunk::kFrames>(
        inputs, sampleFrames, [&](const float* left, const float* right, int count, int first) {
            const dsp::CrossoverChunk chunk(lanes, left, right, count, [g](__m128& L, __m128& R) {
                L = _mm_mul_ps(g, L);
                R = _mm_mul_ps(g, R);
            });
            chunk.finish(
                outputs[0] + first, outputs[1] + first, end,
                [&](const dsp::TwoFrameBands& b, int) {
                    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.mid, gMid), _mm_mul_ps(b.low, gLo)),
                                      _mm_mul_ps(b.high, gHi));
                },
                [](__m128, __m128) {});
        });
    lanes.storeTo(crossover);
    crossover.countLaneFrames(sampleFrames);
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    crossover.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace deckbank
