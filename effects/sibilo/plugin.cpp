// The de-esser's processing: input gain and meters, the crossover at its two smoothed
// frequencies, the mid band compressed on its own louder channel, and the bands
// summed again (or the mid band alone while listening).
#include "plugin.h"

#include "effects/dsp/crossover_lanes.h"
#include "effects/dsp/dynamics_lanes.h"
#include "effects/framework/converters.h"
#include "effects/framework/metered_frames.h"
#include "effects/framework/steady_call.h"
#include "platform/math/fpmath.h"

#include <cmath>
#include <limits>

namespace sibilo {

namespace {

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
float gainLaw(float v)
{
    // At v = 1 the exponent is log2(10), giving 10 (+20 dB); at 0.5 it is 0, giving unity; at 0 it
    // gives 0.1 (-20 dB).
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

// 1/ratio: 1:1 at 0, about 3.5:1 at 0.5, 10:1 at 1.
float slopeLaw(float v)
{
    // The cube root shapes the knob. At v = 0.5 it is about 0.794, so (1 - 0.794)*0.9 + 0.1 is
    // about 0.286, near 1/3.5. At v = 0 the result is 1 and at v = 1 it is 0.1.
    return (1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f;
}

} // namespace

float thresholdDb(float v)
{
    const float t = (1.0f - v) * -80.0f;
    // At v = 1 the product is -0, and any value above -0.001 dB becomes exactly 0. For example, v
    // = 0.5 gives -40 dB.
    return t > -0.001f ? 0.0f : t;
}

void formatBandThreshold(float v, char* text)
{
    fx::formatValue(thresholdDb(v), fx::kDb1, text);
}

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
{
    // Qualified, so the constructor runs this class's version and sets the rate, the compressor's
    // rate and the smoothers before any frame.
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    compressor.sampleRate = sampleRate;
    smoothers.setSampleRate(sampleRate);
    // The coefficient lambdas in beginBlock depend on the rate, which the knob values alone don't
    // reflect. Forgetting the caches makes the next block form both coefficients again for the new
    // rate.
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
    const float fs = compressor.sampleRate;
    // The attack runs 1..100 ms along a square law; v = 0.5 gives 0.25*99 + 1 = 25.75 ms. The
    // release runs 50..250 ms the same way. fs is captured by value from the compressor's rate.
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
    // The cubic law is in Hz, then normalised to half the rate. The default 0.48075 cubes to about
    // 1/9, so 1000 + 1000 = 2000 Hz, which is about 0.0907 at 44.1 kHz.
    const float fLo = smoothers.follow(kSmoothLower, *this, kFreqLo, [nyquist](float v) {
        return (v * v * v * 9000.0f + 1000.0f) / nyquist;
    });
    const float fHi = smoothers.follow(kSmoothUpper, *this, kFreqHi, [nyquist](float v) {
        return (v * v * v * 13500.0f + 1500.0f) / nyquist;
    });
    crossover.setFrequencies(fLo, fHi);
    dsp::CrossoverBands bands;
    // The input enters through the low fields; after process the three bands are read back from
    // bands.
    bands.lowL = L;
    bands.lowR = R;
    crossover.process(bands);

    const float threshold = smoothers.follow(kSmoothThresh, *this, kThresh, thresholdDb);
    const float s = smoothers.follow(kSmoothSlope, *this, kAmount, slopeLaw);
    // Both channels are compressed by one gain, keyed on the larger mid magnitude of the frame.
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

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    // Each smoother must rest at its parameter's target, so every value can be read once for the
    // whole call. On false, the host's frames take the per-sample path.
    if (!smoothers.allRestAt(*this, {{kSmoothBypass, kBypass},
                                     {kSmoothInput, kInput},
                                     {kSmoothLower, kFreqLo},
                                     {kSmoothUpper, kFreqHi},
                                     {kSmoothThresh, kThresh},
                                     {kSmoothSlope, kAmount}}))
        return false;
    // What every frame would set; the frames set it again if the call runs them.
    crossover.setFrequencies(smoothers[kSmoothLower].value, smoothers[kSmoothUpper].value);
    if (!crossover.runsInLanes(sampleFrames))
        return false;

    const __m128 g = _mm_set1_ps(smoothers[kSmoothInput].value);
    const float threshold = smoothers[kSmoothThresh].value;
    const float slope = smoothers[kSmoothSlope].value;
    const float quiet = dsp::CompressorGain::quietLevel(threshold);
    // The gain of a follower at rest, (offset - offset)*(slope - 1) dB.
    const __m128 restingGain = _mm_set1_ps(dsp::dbToLinear(0.0f * (slope - 1.0f)));
    const bool listen = isOn(kListen);
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);
    fx::frames4::PeakLanes inPeakL, inPeakR, outPeakL, outPeakR;
    // The crossover's state is worked on in this copy and written back only after all chunks.
    // processSample must not run in between.
    dsp::CrossoverLanes lanes = dsp::CrossoverLanes::from(crossover);
    forEachChunk<dsp::CrossoverChunk::kFrames>(
        inputs, sampleFrames, [&](const float* left, const float* right, int count, int first) {
            // The zeros after the chunk's frames raise no meter.
            const dsp::CrossoverChunk chunk(lanes, left, right, count, [&](__m128& L, __m128& R) {
                L = _mm_mul_ps(L, g);
                R = _mm_mul_ps(R, g);
                inPeakL.raise(L);
                inPeakR.raise(R);
            });
            const int groups = chunk.groups();

            // The compressor: the louder channel of the mid band four frames at a time (MAXPS
            // keeps its second operand unless the first is larger, as the frames' choice does)
            // and its target, the follower frame by frame, and the gains four frames at a time.
            // While the follower rests at the offset and every target is the offset (no level
            // over the threshold), every frame gives the gain of the resting follower.
            alignas(16) float targets[dsp::CrossoverChunk::kFrames], gains[dsp::CrossoverChunk::kFrames];
            const __m128 offset = _mm_set1_ps(dsp::kFollowerOffset);
            __m128 moving = _mm_setzero_ps();
            for (int k = 0; k < groups; ++k) {
                const __m128 first2 = fx::frames4::magnitude(chunk.bands(2 * k).mid);
                const __m128 second2 = fx::frames4::magnitude(chunk.bands(2 * k + 1).mid);
                // Each TwoFrameBands holds L, R, L, R of two frames. The even lanes of both give
                // the four left samples and the odd lanes the four right ones, so the max picks
                // the louder channel per frame.
                const __m128 level = _mm_max_ps(_mm_shuffle_ps(first2, second2, _MM_SHUFFLE(2, 0, 2, 0)),
                                                _mm_shuffle_ps(first2, second2, _MM_SHUFFLE(3, 1, 3, 1)));
                const __m128 target = dsp::lanes::compressorTargets(level, threshold, quiet);
                // A lane is set when its target differs from the offset. A NaN target also sets
                // it, so NaN frames never take the resting shortcut.
                moving = _mm_or_ps(moving, _mm_cmpneq_ps(target, offset));
                _mm_store_ps(targets + 4 * k, target);
            }
            if (_mm_movemask_ps(moving) == 0 && compressor.state == dsp::kFollowerOffset &&
                compressor.restsAt(dsp::kFollowerOffset)) {
                for (int k = 0; k < groups; ++k)
                    _mm_store_ps(gains + 4 * k, restingGain);
                // The meter needs only one call here, because every frame shares the resting gain.
                meters.lowerGain(kMeterGain, _mm_cvtss_f32(restingGain));
            } else {
                alignas(16) float states[dsp::CrossoverChunk::kFrames];
                // The follower runs frame by frame, since each state depends on the one before it.
                for (int i = 0; i < count; ++i) {
                    compressor.follow(targets[i]);
                    states[i] = compressor.state;
                }
                // Padding with the offset lets the last group load defined values. Those padded
                // lanes are never metered and never reach the output.
                for (int i = count; i < 4 * groups; ++i)
                    states[i] = dsp::kFollowerOffset;
                // The gain meter's running minimum in four lanes (MINPS keeps the meter's lane
                // where the gain is a NaN, as lowerGain keeps the meter).
                __m128 lowest = _mm_set1_ps(std::numeric_limits<float>::infinity());
                for (int k = 0; k < groups; ++k) {
                    const __m128 state = _mm_load_ps(states + 4 * k);
                    // When all four lanes rest, compressorGains is skipped and the resting gain is
                    // stored instead.
                    const bool resting = _mm_movemask_ps(_mm_cmpeq_ps(state, offset)) == 0xf;
                    const __m128 gain = resting ? restingGain : dsp::lanes::compressorGains(state, slope);
                    _mm_store_ps(gains + 4 * k, gain);
                    // Full groups fold into the lane minimum. The partial last group meters only
                    // its real frames, so zero-padded frames can't lower the meter.
                    if (4 * k + 4 <= count)
                        lowest = _mm_min_ps(gain, lowest);
                    else
                        for (int i = 4 * k; i < count; ++i)
                            meters.lowerGain(kMeterGain, gains[i]);
                }
                alignas(16) float lanesLowest[4];
                _mm_store_ps(lanesLowest, lowest);
                for (float g : lanesLowest)
                    meters.lowerGain(kMeterGain, g);
            }

            chunk.finish(
                outputs[0] + first, outputs[1] + first, end,
                [&](const dsp::TwoFrameBands& b, int pair) {
                    const __m128 gain4 = _mm_load_ps(gains + 4 * (pair / 2));
                    // Each pair covers two frames of the four-frame group. Even pairs take gains 0
                    // and 1, duplicated to match L, R, L, R; odd pairs take gains 2 and 3. For
                    // example, pair 3 reads gains 4..7 and uses 6 and 7.
                    const __m128 mid = _mm_mul_ps(b.mid, pair % 2 == 0 ? _mm_unpacklo_ps(gain4, gain4)
                                                                       : _mm_unpackhi_ps(gain4, gain4));
                    return listen ? mid : _mm_add_ps(_mm_add_ps(mid, b.low), b.high);
                },
                [&](__m128 L, __m128 R) {
                    outPeakL.raise(L);
                    outPeakR.raise(R);
                });
        });
    // The peaks gathered across all chunks reach the meters once per call.
    inPeakL.raiseMeter(meters, kMeterInLeft);
    inPeakR.raiseMeter(meters, kMeterInRight);
    outPeakL.raiseMeter(meters, kMeterOutLeft);
    outPeakR.raiseMeter(meters, kMeterOutRight);
    lanes.storeTo(crossover);
    // The crossover learns how many frames ran in lanes, since its own per-frame steps were
    // bypassed.
    crossover.countLaneFrames(sampleFrames);
    return true;
}

// Instantiated for both float and double host buffers, which share this one body.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    // Any state a non-finite sample spoiled during the block is put back before the next one.
    crossover.sanitize();
    compressor.sanitize();
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace sibilo
