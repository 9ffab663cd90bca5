// The DJ equaliser's processing: the crossover frequencies and band gains smoothed at
// every frame, the kills acting at once on top of the smoothed gains.
#include "plugin.h"

#include "effects/dsp/crossover_lanes.h"
#include "effects/framework/steady_call.h"
#include "platform/math/fpmath.h"

#include <algorithm>
#include <utility>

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

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    const std::pair<Smoother, Param> knobs[] = {{kSmoothBypass, kBypass}, {kSmoothInput, kInput},
                                                {kSmoothGainLo, kGainLo}, {kSmoothGainMid, kGainMid},
                                                {kSmoothGainHi, kGainHi}, {kSmoothFreqLo, kFreqLo},
                                                {kSmoothFreqHi, kFreqHi}};
    for (const auto& [smoother, index] : knobs)
        if (!smoothers.restsAt(smoother, *this, index))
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
    static_assert(kChunkFrames <= dsp::CrossoverLanes::kMaxFrames);
    dsp::CrossoverLanes lanes = dsp::CrossoverLanes::from(crossover);
    for (VstInt32 first = 0; first < sampleFrames; first += kChunkFrames) {
        const int count = static_cast<int>(std::min<VstInt32>(kChunkFrames, sampleFrames - first));
        const int groups = (count + 3) / 4;
        // The chunk's inputs as floats, in whole groups of four (the end's zeros are left
        // behind), all read before any output is written; left and right of each frame
        // side by side, two frames to a register.
        alignas(16) float dryL[kChunkFrames], dryR[kChunkFrames];
        for (int i = 0; i < count; ++i) {
            dryL[i] = static_cast<float>(inputs[0][first + i]);
            dryR[i] = static_cast<float>(inputs[1][first + i]);
        }
        for (int i = count; i < 4 * groups; ++i)
            dryL[i] = dryR[i] = 0.0f;
        constexpr int h = dsp::CrossoverLanes::kHistory;
        alignas(16) __m128 x[kChunkFrames], highStore[h + kChunkFrames], lowStore[h + kChunkFrames];
        __m128* const highs = highStore + h;
        __m128* const lows = lowStore + h;
        alignas(16) __m128 dry[kChunkFrames / 2];
        for (int k = 0; k < groups; ++k) {
            const __m128 L = _mm_load_ps(dryL + 4 * k), R = _mm_load_ps(dryR + 4 * k);
            dry[2 * k] = _mm_unpacklo_ps(L, R);
            dry[2 * k + 1] = _mm_unpackhi_ps(L, R);
            dsp::framePairs(_mm_mul_ps(g, dry[2 * k]), x + 4 * k);
            dsp::framePairs(_mm_mul_ps(g, dry[2 * k + 1]), x + 4 * k + 2);
        }
        for (int i = count; i < 4 * groups; ++i)
            highs[i] = lows[i] = _mm_setzero_ps();
        lanes.runChunk(count, x, highs, lows);
        for (int k = 0; k < groups; ++k) {
            __m128 pairs[2];
            for (int j = 0; j < 2; ++j) {
                const dsp::TwoFrameBands b(highs + 4 * k + 2 * j, lows + 4 * k + 2 * j);
                const __m128 wet = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.mid, gMid), _mm_mul_ps(b.low, gLo)),
                                              _mm_mul_ps(b.high, gHi));
                pairs[j] = end(wet, dry[2 * k + j]);
            }
            const __m128 L = _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 R = _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(3, 1, 3, 1));
            const int at = static_cast<int>(first) + 4 * k;
            if (4 * k + 4 <= count) {
                fx::frames4::store(outputs[0] + at, L);
                fx::frames4::store(outputs[1] + at, R);
            } else {
                alignas(16) float l[4], r[4];
                _mm_store_ps(l, L);
                _mm_store_ps(r, R);
                for (int i = 0; i < count - 4 * k; ++i) {
                    outputs[0][at + i] = static_cast<T>(l[i]);
                    outputs[1][at + i] = static_cast<T>(r[i]);
                }
            }
        }
    }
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
