// The bare arithmetic of every effect at its default settings: the filters, curves and
// oscillators that make its sound, both channels, through the same blocks and laws the
// effect uses, with every setting formed once (no effect record, road, parameter
// reading, smoother, bypass, meter or host). Same input, rate and blocks as the
// effects' own benches, so scripts/bench can set each effect's default bench against
// its bare one. Where an effect at its defaults passes the sound through (all bands
// flat, every section off), its bare bench does the same next to nothing.
#include "effect_bench.h"
#include "effects/belltone/plugin.h"
#include "effects/ceiling/plugin.h"
#include "effects/deckbank/plugin.h"
#include "effects/dsp/biquad.h"
#include "effects/dsp/crossover.h"
#include "effects/dsp/crossover_lanes.h"
#include "effects/dsp/dynamics.h"
#include "effects/dsp/dynamics_lanes.h"
#include "effects/dsp/dynamics_laws.h"
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/lfo.h"
#include "effects/dsp/limiter.h"
#include "effects/dsp/modulated_delay.h"
#include "effects/dsp/sidechain_detector.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/echoline/plugin.h"
#include "effects/ensemble/plugin.h"
#include "effects/floorlift/plugin.h"
#include "effects/framework/frames4.h"
#include "effects/grinder/plugin.h"
#include "effects/hallway/plate_reverb.h"
#include "effects/hallway/plugin.h"
#include "effects/hallway/wet_fours.h"
#include "effects/jetstream/plugin.h"
#include "effects/portcullis/plugin.h"
#include "effects/pulsator/plugin.h"
#include "effects/scorcher/plugin.h"
#include "effects/seesaw/plugin.h"
#include "effects/seesaw/tilt_filter.h"
#include "effects/sibilo/plugin.h"
#include "effects/sieve/plugin.h"
#include "effects/slapback/plugin.h"
#include "effects/squeezer/plugin.h"
#include "effects/stripline/plugin.h"
#include "effects/stripline2/plugin.h"
#include "effects/swayer/plugin.h"
#include "effects/sweepstage/phaser_lanes.h"
#include "effects/sweepstage/phaser_unit.h"
#include "effects/sweepstage/plugin.h"
#include "effects/tonebank/plugin.h"
#include "effects/tonesource/plugin.h"
#include "effects/toolbelt/plugin.h"
#include "effects/twinsieve/plugin.h"
#include "effects/wobblebox/ladder_lanes.h"
#include "effects/wobblebox/ladder_low_pass.h"
#include "effects/wobblebox/plugin.h"
#include "platform/math/fpmath.h"
#include "platform/math/fpmath_lanes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

using fxbench::kSampleRate;
using fxbench::runBare;
using fxbench::runBareBlocks;

constexpr float kNyquist = kSampleRate * 0.5f;
constexpr float kQuarterTurn = 1.5707964f;

// The default of a parameter as the effect's table gives it.
template <std::size_t N> float byDefault(const fx::ParamInfo (&table)[N], int index)
{
    return table[static_cast<std::size_t>(index)].defaultValue;
}

// -20..+20 dB as the gain knobs give it (0 dB at their default).
float gainKnob(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

float cubicHz(float v, float spanHz, float lowHz)
{
    return v * v * v * spanHz + lowHz;
}

// An LFO of the shape at a fixed rate.
dsp::Lfo oscillator(dsp::LfoShape shape, bool bipolar, float rateHz)
{
    dsp::Lfo lfo{.shape = shape, .bipolar = bipolar};
    lfo.increment = dsp::lfoIncrement(rateHz, kSampleRate);
    return lfo;
}

// The depth law of the tremolo and the auto-filter: the knob v to -1..1, and a positive
// depth dips where the wave h is low, a negative one where it is high.
float depthOf(float v)
{
    return (v - 0.5f) * 2.0f;
}
float depthLaw(float d, float h)
{
    return d < 0.0f ? 1.0f + d * h : 1.0f - (1.0f - h) * d;
}

// A high-pass and a low-pass section per channel at two fixed frequencies (f/(fs/2)),
// the high-pass first: the delays' tone filters and the reverb's input filters.
struct BandLimit {
    std::array<dsp::BiquadHighPass, 2> high;
    std::array<dsp::BiquadLowPass, 2> low;

    BandLimit(float highPassNorm, float lowPassNorm)
    {
        for (std::size_t c = 0; c < 2; ++c) {
            high[c].c = dsp::frequencyTerm(highPassNorm);
            low[c].c = 1.0f / dsp::frequencyTerm(lowPassNorm);
        }
    }
    float process(std::size_t channel, float x) { return low[channel].process(high[channel].process(x)); }
};

// The equal-power dry and wet gains of a Mix value.
struct EqualPowerMix {
    float dry, wet;
    explicit EqualPowerMix(float m) : dry(fpm::cos(m * kQuarterTurn)), wet(fpm::sin(m * kQuarterTurn)) {}
};

// ---- channel strips and dynamics ----

// Input and output gain, then the lookahead limiter, which runs bypassed while it is
// off: its lines give the strip its latency, and its detector keeps following.
void BM_StriplineBare(benchmark::State& state)
{
    using namespace stripline;
    const float gIn = gainKnob(byDefault(kParams, kInput));
    const float gOut = gainKnob(byDefault(kParams, kOutput));
    const bool bypassed = byDefault(kParams, kLimitOn) <= 0.0f;
    const float threshold = dsp::dbToLinear(dsp::thresholdDb(byDefault(kParams, kLimitThresh)));
    const float clip = dsp::dbToLinear(dsp::clipDb(byDefault(kParams, kLimitClip)));
    auto limiter = std::make_unique<dsp::LookaheadLimiter>();
    limiter->setSampleRate(kSampleRate);
    limiter->release =
        dsp::limiterCoefficient(dsp::releaseMs(byDefault(kParams, kLimitRelease)), kSampleRate);
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = L * gIn * gOut;
        R = R * gIn * gOut;
        limiter->process(L, R, threshold, clip, bypassed);
    });
}

// Every section is off: the input and output gains alone.
void BM_Stripline2Bare(benchmark::State& state)
{
    using namespace stripline2;
    const float gIn = gainKnob(byDefault(kParams, kInput));
    const float gOut = gainKnob(byDefault(kParams, kOutput));
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = L * gIn * gOut;
        R = R * gIn * gOut;
    });
}

// A block of the bench's input times a gain through the crossover as the de-esser's and
// the DJ equaliser's whole calls run it: in lanes while its refreshes change nothing,
// frame by frame otherwise (the first block); each frame's bands as CrossoverLanes gives
// them (highs: highL, highR and the low band's all-pass high-pass halves; lows: midL,
// midR and the low-pass halves, the low band their sum; from the frames, the low band
// plus -0, which leaves it as it is).
struct CrossoverBlock {
    static constexpr int h = dsp::CrossoverLanes::kHistory;
    dsp::ThreeBandCrossover crossover;
    alignas(16) __m128 highStore[h + fxbench::kBlockSize], lowStore[h + fxbench::kBlockSize];
    __m128* const highs = highStore + h;
    __m128* const lows = lowStore + h;

    void run(const float* inL, const float* inR, float g)
    {
        constexpr int n = fxbench::kBlockSize;
        if (!crossover.runsInLanes(n)) {
            for (int k = 0; k < n; ++k) {
                dsp::CrossoverBands b;
                b.lowL = inL[k] * g;
                b.lowR = inR[k] * g;
                crossover.process(b);
                highs[k] = _mm_setr_ps(b.highL, b.highR, b.lowL, b.lowR);
                lows[k] = _mm_setr_ps(b.midL, b.midR, -0.0f, -0.0f);
            }
            return;
        }
        alignas(16) __m128 x[n];
        const __m128 gain = _mm_set1_ps(g);
        for (int k = 0; k < n; k += 4) {
            const __m128 L = _mm_mul_ps(_mm_loadu_ps(inL + k), gain),
                         R = _mm_mul_ps(_mm_loadu_ps(inR + k), gain);
            dsp::framePairs(_mm_unpacklo_ps(L, R), x + k);
            dsp::framePairs(_mm_unpackhi_ps(L, R), x + k + 2);
        }
        dsp::CrossoverLanes lanes = dsp::CrossoverLanes::from(crossover);
        for (int first = 0; first < n; first += dsp::CrossoverLanes::kMaxFrames) {
            const int count = std::min(dsp::CrossoverLanes::kMaxFrames, n - first);
            lanes.runChunk(count, x + first, highs + first, lows + first);
        }
        lanes.storeTo(crossover);
        crossover.countLaneFrames(n);
    }
};

// The crossover, the compressor on the louder channel of the mid band (the levels, the
// targets and the gains four frames at a time, the follower frame by frame and not at all
// while it rests), the bands summed: a block worked out at its start, as the whole calls
// run it.
void BM_SibiloBare(benchmark::State& state)
{
    using namespace sibilo;
    const float g = gainKnob(byDefault(kParams, kInput));
    const float lo = byDefault(kParams, kFreqLo), hi = byDefault(kParams, kFreqHi);
    auto split = std::make_unique<CrossoverBlock>();
    split->crossover.setFrequencies(cubicHz(lo, 9000.0f, 1000.0f) / kNyquist,
                                    cubicHz(hi, 13500.0f, 1500.0f) / kNyquist);
    dsp::CompressorGain compressor;
    compressor.sampleRate = kSampleRate;
    const float a = byDefault(kParams, kAttack), r = byDefault(kParams, kRelease);
    compressor.attack = dsp::timeCoefficient(a * a * 99.0f + 1.0f, kSampleRate);
    compressor.release = dsp::timeCoefficient(r * r * 200.0f + 50.0f, kSampleRate);
    const float threshold = thresholdDb(byDefault(kParams, kThresh));
    const float slope = dsp::ratioSlope(byDefault(kParams, kAmount));
    const float quiet = dsp::CompressorGain::quietLevel(threshold);
    const __m128 restingGain = _mm_set1_ps(dsp::dbToLinear(0.0f * (slope - 1.0f)));
    const __m128 offset = _mm_set1_ps(dsp::kFollowerOffset);

    runBareBlocks<Plugin>(state, [&](const float* inL, const float* inR, float* outL, float* outR) {
        constexpr int frames = fxbench::kBlockSize;
        split->run(inL, inR, g);
        const __m128* highs = split->highs;
        const __m128* lows = split->lows;
        alignas(16) std::array<float, frames> targets, gains;
        __m128 moving = _mm_setzero_ps();
        for (int k = 0; k < frames; k += 4) {
            const __m128 m01 = fx::frames4::magnitude(_mm_movelh_ps(lows[k], lows[k + 1]));
            const __m128 m23 = fx::frames4::magnitude(_mm_movelh_ps(lows[k + 2], lows[k + 3]));
            const __m128 level = _mm_max_ps(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(2, 0, 2, 0)),
                                            _mm_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128 target = dsp::lanes::compressorTargets(level, threshold, quiet);
            moving = _mm_or_ps(moving, _mm_cmpneq_ps(target, offset));
            _mm_store_ps(targets.data() + k, target);
        }
        if (_mm_movemask_ps(moving) == 0 && compressor.state == dsp::kFollowerOffset &&
            compressor.restsAt(dsp::kFollowerOffset)) {
            for (int k = 0; k < frames; k += 4)
                _mm_store_ps(gains.data() + k, restingGain);
        } else {
            for (int k = 0; k < frames; ++k) {
                compressor.follow(targets[static_cast<std::size_t>(k)]);
                gains[static_cast<std::size_t>(k)] = compressor.state;
            }
            for (int k = 0; k < frames; k += 4) {
                const __m128 state = _mm_load_ps(gains.data() + k);
                _mm_store_ps(gains.data() + k, _mm_movemask_ps(_mm_cmpeq_ps(state, offset)) == 0xf
                                                   ? restingGain
                                                   : dsp::lanes::compressorGains(state, slope));
            }
        }
        for (int k = 0; k < frames; k += 4) {
            const __m128 gain4 = _mm_load_ps(gains.data() + k);
            __m128 pairs[2];
            for (int j = 0; j < 2; ++j) {
                const dsp::TwoFrameBands b(highs + k + 2 * j, lows + k + 2 * j);
                const __m128 mid =
                    _mm_mul_ps(b.mid, j == 0 ? _mm_unpacklo_ps(gain4, gain4) : _mm_unpackhi_ps(gain4, gain4));
                pairs[j] = _mm_add_ps(_mm_add_ps(mid, b.low), b.high);
            }
            _mm_store_ps(outL + k, _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_ps(outR + k, _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(3, 1, 3, 1)));
        }
    });
}

// What the three sidechain dynamics effects share: the input gain, then the detector's
// high-pass on the main signal, whose level drives `gain(L, R, level)`.
struct DetectorDefaults {
    float inputGain, trim, cornerHz;

    // Every one of the three names these parameters alike.
    template <class Param, std::size_t N>
    DetectorDefaults(const fx::ParamInfo (&table)[N], Param input, Param trim, Param lowCut)
        : inputGain(dsp::knobGain(byDefault(table, input))), trim(dsp::knobGain(byDefault(table, trim))),
          cornerHz(dsp::lowCutHz(byDefault(table, lowCut)))
    {}
};

// The dynamics effects' benches feed a sidechain pair too, which draws its own noise: the
// main pair is that input's.
template <class P, class Frame> void runDynamics(benchmark::State& state, Frame&& frame)
{
    runBare<P>(
        state, true, [] {}, frame);
}

template <class P, class Gain> void runDetected(benchmark::State& state, DetectorDefaults d, Gain&& gain)
{
    dsp::SidechainDetector detector;
    runDynamics<P>(state, [&](float& L, float& R) {
        L = L * d.inputGain;
        R = R * d.inputGain;
        const float level = detector.process(L, R, 0.0f, 0.0f, false, d.trim, d.cornerHz, kSampleRate);
        gain(L, R, level);
    });
}

void BM_SqueezerBare(benchmark::State& state)
{
    using namespace squeezer;
    dsp::CompressorGain compressor;
    compressor.sampleRate = kSampleRate;
    compressor.attack = dsp::timeCoefficient(dsp::attackMs(byDefault(kParams, kAttack)), kSampleRate);
    compressor.release = dsp::timeCoefficient(dsp::releaseMs(byDefault(kParams, kRelease)), kSampleRate);
    const float threshold = dsp::thresholdDb(byDefault(kParams, kThresh));
    const float slope = dsp::ratioSlope(byDefault(kParams, kRatio));
    const float makeup = byDefault(kParams, kMakeup) * 9.0f + 1.0f;
    const float mix = byDefault(kParams, kMix);
    runDetected<Plugin>(state, {kParams, kInput, kTrim, kLowCut}, [&](float& L, float& R, float level) {
        float cL = L, cR = R;
        compressor.process(cL, cR, threshold, slope, level);
        L = (1.0f - mix) * L + cL * (mix * makeup);
        R = (1.0f - mix) * R + cR * (mix * makeup);
    });
}

// The gain follower between unity and a floor (the expander's ratio, the gate's 0).
template <class P>
void runGated(benchmark::State& state, DetectorDefaults d, float attack, float hold, float release,
              float threshold, float floor)
{
    dsp::GateEnvelope envelope;
    envelope.sampleRate = kSampleRate;
    envelope.attack = dsp::timeCoefficient(dsp::attackMs(attack), kSampleRate);
    envelope.holdSamples = dsp::holdLength(dsp::holdMs(hold), kSampleRate);
    envelope.release = dsp::timeCoefficient(dsp::releaseMs(release), kSampleRate);
    const float theta = dsp::dbToLinear(dsp::thresholdDb(threshold));
    runDetected<P>(state, d,
                   [&](float& L, float& R, float level) { envelope.process(L, R, theta, floor, level); });
}

void BM_FloorliftBare(benchmark::State& state)
{
    using namespace floorlift;
    runGated<Plugin>(state, {kParams, kInput, kTrim, kLowCut}, byDefault(kParams, kAttack), 0.0f,
                     byDefault(kParams, kRelease), byDefault(kParams, kThresh),
                     dsp::ratioSlope(byDefault(kParams, kRatio)));
}

void BM_PortcullisBare(benchmark::State& state)
{
    using namespace portcullis;
    runGated<Plugin>(state, {kParams, kInput, kTrim, kLowCut}, byDefault(kParams, kAttack),
                     byDefault(kParams, kHold), byDefault(kParams, kRelease), byDefault(kParams, kThresh),
                     0.0f);
}

void BM_CeilingBare(benchmark::State& state)
{
    using namespace ceiling;
    const float g = dsp::knobGain(byDefault(kParams, kInput));
    const float clip = dsp::dbToLinear(dsp::clipDb(byDefault(kParams, kClip)));
    const float threshold = dsp::dbToLinear(dsp::thresholdDb(byDefault(kParams, kThresh)));
    auto limiter = std::make_unique<dsp::LookaheadLimiter>();
    limiter->setSampleRate(kSampleRate);
    limiter->release = dsp::limiterCoefficient(dsp::releaseMs(byDefault(kParams, kRelease)), kSampleRate);
    runDynamics<Plugin>(state, [&](float& L, float& R) {
        L = L * g;
        R = R * g;
        limiter->process(L, R, threshold, clip, false);
    });
}

// ---- equalisers and filters ----

// Every band is flat, so none runs: the input gain alone.
void BM_TonebankBare(benchmark::State& state)
{
    using namespace tonebank;
    const float g = gainKnob(byDefault(kParams, kInput));
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = L * g;
        R = R * g;
    });
}

// The crossover in lanes and the band gains two frames at a time: a block worked out at
// its start, as the whole calls run it.
void BM_DeckbankBare(benchmark::State& state)
{
    using namespace deckbank;
    const float g = gainKnob(byDefault(kParams, kInput));
    auto split = std::make_unique<CrossoverBlock>();
    split->crossover.setFrequencies(cubicHz(byDefault(kParams, kFreqLo), 4950.0f, 50.0f) / kNyquist,
                                    cubicHz(byDefault(kParams, kFreqHi), 17800.0f, 200.0f) / kNyquist);
    const __m128 gLo = _mm_set1_ps(byDefault(kParams, kGainLo) * 2.0f);
    const __m128 gMid = _mm_set1_ps(byDefault(kParams, kGainMid) * 2.0f);
    const __m128 gHi = _mm_set1_ps(byDefault(kParams, kGainHi) * 2.0f);

    runBareBlocks<Plugin>(state, [&](const float* inL, const float* inR, float* outL, float* outR) {
        split->run(inL, inR, g);
        for (int k = 0; k < fxbench::kBlockSize; k += 4) {
            __m128 pairs[2];
            for (int j = 0; j < 2; ++j) {
                const dsp::TwoFrameBands b(split->highs + k + 2 * j, split->lows + k + 2 * j);
                pairs[j] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.mid, gMid), _mm_mul_ps(b.low, gLo)),
                                      _mm_mul_ps(b.high, gHi));
            }
            _mm_store_ps(outL + k, _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_ps(outR + k, _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(3, 1, 3, 1)));
        }
    });
}

void BM_SeesawBare(benchmark::State& state)
{
    using namespace seesaw;
    const float g = gainKnob(byDefault(kParams, kInput));
    const float f = byDefault(kParams, kFreq);
    const float fNorm = (f * f * 2000.0f + 500.0f) / kSampleRate;
    const float tilt = (byDefault(kParams, kGain) - 0.5f) * 2.0f;
    std::array<TiltFilter, 2> tilts;
    for (TiltFilter& t : tilts) {
        t.sampleRate = kSampleRate;
        t.rangeDb = kTiltRangeDb;
    }
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = tilts[0].process(g * L, fNorm, tilt);
        R = tilts[1].process(g * R, fNorm, tilt);
    });
}

// The low-pass cascade, one section per channel at 12 dB/oct.
void BM_SieveBare(benchmark::State& state)
{
    using namespace sieve;
    const float c = 1.0f / dsp::frequencyTerm(cubicHz(byDefault(kParams, kCut), 19990.0f, 10.0f) / kNyquist);
    std::array<std::array<dsp::BiquadLowPass, Plugin::kMaxSections>, 2> cascade;
    const int sections = fourWayStep(byDefault(kParams, kSlope)) + 1;
    for (auto& channel : cascade)
        for (dsp::BiquadLowPass& s : channel)
            s.c = c;
    runBare<Plugin>(state, [&](float& L, float& R) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(sections); ++i) {
            L = cascade[0][i].process(L);
            R = cascade[1][i].process(R);
        }
    });
}

void BM_TwinsieveBare(benchmark::State& state)
{
    using namespace twinsieve;
    const auto damping = [](float resonance) {
        return dsp::kButterworthDamping - (resonance * 0.95f) * dsp::kButterworthDamping;
    };
    BandLimit filters(cubicHz(byDefault(kParams, kHpfCut), 19990.0f, 10.0f) / kNyquist,
                      cubicHz(byDefault(kParams, kLpfCut), 19990.0f, 10.0f) / kNyquist);
    for (std::size_t c = 0; c < 2; ++c) {
        filters.high[c].damping = damping(byDefault(kParams, kHpfRes));
        filters.low[c].damping = damping(byDefault(kParams, kLpfRes));
    }
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = filters.process(0, L);
        R = filters.process(1, R);
    });
}

// ---- modulation ----

// The LFO and the cutoff law at every frame (the tangent formed again only when the
// cutoff moves: at the default depth it stands still), then the ladder.
void BM_WobbleboxBare(benchmark::State& state)
{
    using namespace wobblebox;
    dsp::Lfo lfo = oscillator(lfoShape(byDefault(kParams, kShape)), false,
                              dsp::freeLaw(byDefault(kParams, kRate), dsp::kAutoFilterRate));
    const float cut = byDefault(kParams, kCut);
    const float res = byDefault(kParams, kRes);
    // Depth 0 at the default: the cutoff is the Cut position's wherever the wave stands,
    // so the LFO only advances.
    const float c = depthLaw(depthOf(byDefault(kParams, kDepth)), 1.0f) * cut;
    float m = (c * c * c * 19980.0f + 20.0f) / kSampleRate;
    m = m > 0.0f ? (m < 0.5f ? m : 0.5f) : 0.0f;
    LadderLowPass filter;
    filter.g = dsp::frequencyTerm(m * 2.0f);
    filter.gain = res * 2.5f + 1.122018f;
    filter.k = res * 4.4444447f;
    // Both channels side by side in lanes, as the effect's whole calls run them (no
    // feedback at the default resonance).
    LadderLanes lanes(filter);
    const __m128 gain = _mm_set1_ps(filter.gain);
    runBare<Plugin>(state, [&](float& L, float& R) {
        lfo.skip();
        const __m128 out = _mm_mul_ps(lanes.processWithoutFeedback(dsp::lanes::pair(L, R)), gain);
        L = dsp::lanes::first(out);
        R = dsp::lanes::second(out);
    });
}

void BM_SweepstageBare(benchmark::State& state)
{
    using namespace sweepstage;
    const float v = byDefault(kParams, kRate);
    std::array<PhaserUnit, 2> units;
    for (std::size_t c = 0; c < 2; ++c) {
        PhaserUnit& u = units[c];
        u.setSampleRate(kSampleRate);
        // The left unit reads 0.9 of the knob.
        u.rate = dsp::freeLaw(c == 0 ? v * 0.9f : v, dsp::kPhaserRate);
        u.stages = stageCount(byDefault(kParams, kStages));
        u.range = byDefault(kParams, kRange) * 18.0f + 2.0f;
        u.updateSweep();
    }
    // Both units side by side in lanes, as the effect's whole calls run them (6 stages).
    PhaserLanes<6> lanes(units[0], units[1]);
    const __m128 feedback = _mm_set1_ps(byDefault(kParams, kFeedback) * 0.95f);
    const __m128 mix = _mm_set1_ps(byDefault(kParams, kDepth));
    runBare<Plugin>(state, [&](float& L, float& R) {
        const __m128 out = lanes.process(dsp::lanes::pair(L, R), feedback, mix);
        L = dsp::lanes::first(out);
        R = dsp::lanes::second(out);
    });
}

// Both modulated lines (the left LFO at 0.707 of the rate) and the depth mix.
template <class P>
void runModulatedLines(benchmark::State& state, float maxDelayMs, float delayMs, float rateHz, float range,
                       float feedback, float depth)
{
    std::array<dsp::ModulatedDelay, 2> lines;
    for (std::size_t c = 0; c < 2; ++c) {
        dsp::ModulatedDelay& line = lines[c];
        line.init(kSampleRate, maxDelayMs);
        line.baseDelay = delayMs * 0.001f * line.sampleRate;
        line.lfo.increment = dsp::lfoIncrement(c == 0 ? rateHz * 0.707f : rateHz, line.lfoSampleRate);
        line.range = range;
        line.feedback = feedback;
    }
    runBare<P>(state, [&](float& L, float& R) {
        const __m128 x = dsp::lanes::pair(L, R);
        const __m128 y = dsp::processBoth(lines[0], lines[1], x);
        const __m128 out =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - depth), x), _mm_mul_ps(y, _mm_set1_ps(depth)));
        L = dsp::lanes::first(out);
        R = dsp::lanes::second(out);
    });
}

void BM_JetstreamBare(benchmark::State& state)
{
    using namespace jetstream;
    const float delay = byDefault(kParams, kDelay);
    runModulatedLines<Plugin>(state, kMaxDelayMs, delay * delay * 9.9f + 0.1f,
                              dsp::freeLaw(byDefault(kParams, kRate), dsp::kFlangerRate),
                              byDefault(kParams, kRange), byDefault(kParams, kFeedback) * 0.99f,
                              byDefault(kParams, kDepth));
}

// The chorus's lines have no feedback.
void BM_EnsembleBare(benchmark::State& state)
{
    using namespace ensemble;
    const float delay = byDefault(kParams, kDelay);
    runModulatedLines<Plugin>(state, kMaxDelayMs, delay * delay * 49.0f + 1.0f,
                              dsp::freeLaw(byDefault(kParams, kRate), dsp::kChorusRate),
                              byDefault(kParams, kRange), 0.0f, byDefault(kParams, kDepth));
}

// The wave and the gain law (the cosine needs no edge smoothing).
void BM_PulsatorBare(benchmark::State& state)
{
    using namespace pulsator;
    dsp::Lfo wave = oscillator(shapeOf(byDefault(kParams, kShape)), false,
                               dsp::freeLaw(byDefault(kParams, kRate), dsp::kTremoloRate));
    const float d = depthOf(byDefault(kParams, kDepth));
    runBare<Plugin>(state, [&](float& L, float& R) {
        const float h = wave.next();
        const float gain = depthLaw(d, h);
        L = gain * L;
        R = gain * R;
    });
}

// The sweep, the equal-power weights of its angle and the width mix. The weights need
// no input: as the effect's whole calls do, a block's angles are formed first, then
// their weights, four frames at a time in lanes.
void BM_SwayerBare(benchmark::State& state)
{
    using namespace swayer;
    const float step =
        dsp::lfoIncrement(dsp::freeLaw(byDefault(kParams, kRate), dsp::kAutoPanRate), kSampleRate);
    float phase = 0.0f;
    const float w = byDefault(kParams, kWidth) - 0.5f;
    alignas(16) std::array<float, fxbench::kBlockSize> cosTheta, sinTheta;
    std::size_t n = 0;
    const auto weights = [&] {
        float p = phase;
        for (std::size_t k = 0; k < cosTheta.size(); k += 4) {
            float quad[4];
            for (float& x : quad) {
                x = p;
                p += step;
                if (p >= dsp::kTwoPi)
                    p -= dsp::kTwoPi;
            }
            const __m128 s = fpm::lanes::sinOfPhases(_mm_setr_ps(quad[0], quad[1], quad[2], quad[3]));
            const __m128 u = _mm_mul_ps(_mm_add_ps(s, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f));
            _mm_store_ps(cosTheta.data() + k, _mm_mul_ps(u, _mm_set1_ps(kQuarterTurn)));
        }
        phase = p;
        for (std::size_t k = 0; k < cosTheta.size(); k += 4) {
            __m128 s, c;
            fpm::lanes::sinCosFirstQuadrant(_mm_load_ps(cosTheta.data() + k), &s, &c);
            _mm_store_ps(cosTheta.data() + k, c);
            _mm_store_ps(sinTheta.data() + k, s);
        }
        n = 0;
    };
    runBare<Plugin>(state, false, weights, [&](float& L, float& R) {
        const float a = cosTheta[n] * L;
        const float b = sinTheta[n] * R;
        ++n;
        L = (0.5f + w) * a + (0.5f - w) * b;
        R = (0.5f + w) * b + (0.5f - w) * a;
    });
}

void BM_BelltoneBare(benchmark::State& state)
{
    using namespace belltone;
    const float v = byDefault(kParams, kRate);
    dsp::Lfo carrier = oscillator(dsp::LfoShape::Sine, true, v * v * 1998.0f + 2.0f);
    const float m = byDefault(kParams, kMix);
    runBare<Plugin>(state, [&](float& L, float& R) {
        const float c = carrier.next();
        L = (1.0f - m) * L + m * (c * L);
        R = (1.0f - m) * R + m * (c * R);
    });
}

// The sine runs and is added at the default level, which is 0: the input passes.
void BM_TonesourceBare(benchmark::State& state)
{
    using namespace tonesource;
    const float v = byDefault(kParams, kFreq);
    // Past the sample rate a step would exceed a whole turn; the effect takes it modulo one.
    dsp::Lfo tone = oscillator(dsp::LfoShape::Sine, true, 0.0f);
    tone.increment = std::fmod(dsp::lfoIncrement(cubicHz(v, 19980.0f, 20.0f), kSampleRate), dsp::kTwoPi);
    const float level = byDefault(kParams, kLevel);
    const float g = level * level;
    runBare<Plugin>(state, [&](float& L, float& R) {
        const float s = tone.next();
        L = s * g + L;
        R = s * g + R;
    });
}

// ---- delays and reverb ----

void BM_EcholineBare(benchmark::State& state)
{
    using namespace echoline;
    const dsp::TempoInfo tempo;
    dsp::FeedbackDelayPair lines;
    lines.init(kSampleRate, kCapacityMs);
    for (int c = 0; c < 2; ++c) {
        lines.setLengthMs(c,
                          dsp::syncedDelayTime(byDefault(kParams, c == 0 ? kLTime : kRTime), false, tempo));
        lines.feedback[c] = byDefault(kParams, c == 0 ? kLFBack : kRFBack);
    }
    BandLimit tone(cubicHz(byDefault(kParams, kCutHP), 19990.0f, 10.0f) / kNyquist,
                   cubicHz(byDefault(kParams, kCutLP), 19990.0f, 10.0f) / kNyquist);
    const float w = byDefault(kParams, kWidth) * 0.5f;
    const EqualPowerMix mix(byDefault(kParams, kMix));
    runBare<Plugin>(state, [&](float& L, float& R) {
        float yL, yR;
        lines.process(L, R, yL, yR);
        const float wL = tone.process(0, yL);
        const float wR = tone.process(1, yR);
        const float wetL = (0.5f + w) * wL + (0.5f - w) * wR;
        const float wetR = (0.5f + w) * wR + (0.5f - w) * wL;
        L = mix.dry * L + mix.wet * wetL;
        R = mix.dry * R + mix.wet * wetR;
    });
}

// Two lines in a loop on the mono sum, their taps filtered and spread.
void BM_SlapbackBare(benchmark::State& state)
{
    using namespace slapback;
    dsp::FeedbackDelayPair lines; // lane 0 line A, lane 1 line B
    lines.init(kSampleRate, kCapacityMs);
    for (int c = 0; c < 2; ++c)
        lines.setLengthMs(c, dsp::syncedDelayTime(byDefault(kParams, kTime), false, dsp::TempoInfo{}));
    const float f = byDefault(kParams, kFeedback);
    BandLimit tone(cubicHz(byDefault(kParams, kCutHP), 19990.0f, 10.0f) / kNyquist,
                   cubicHz(byDefault(kParams, kCutLP), 19990.0f, 10.0f) / kNyquist);
    const float w = byDefault(kParams, kWidth) - 0.5f;
    const EqualPowerMix mix(byDefault(kParams, kMix));
    float lastB = 0.0f;
    runBare<Plugin>(state, [&](float& L, float& R) {
        const __m128 due = lines.read();
        const float a = dsp::lanes::first(due);
        const float b = dsp::lanes::second(due);
        lines.write(due, dsp::lanes::pair(f * lastB + (L + R), f * a));
        lastB = b;
        const float tA = tone.process(0, a);
        const float tB = tone.process(1, b);
        L = mix.dry * L + mix.wet * ((0.5f + w) * tB + (0.5f - w) * tA);
        R = mix.dry * R + mix.wet * ((0.5f + w) * tA + (0.5f - w) * tB);
    });
}

// The input's sections in pairs of lanes and the reverberator four frames at a time, as
// the effect's whole calls run them. The reverberator gives a group's outputs with the
// next group's step, so a block is worked out at its start, from the bench's input at
// the block's place, and its frames hand out the outputs.
void BM_HallwayBare(benchmark::State& state)
{
    using namespace hallway;
    const float lowCut = byDefault(kParams, kLowCut), highCut = byDefault(kParams, kHighCut);
    BandLimit filters((lowCut * lowCut * 1990.0f + 10.0f) / kNyquist,
                      (highCut * highCut * 19000.0f + 1000.0f) / kNyquist);
    auto core = std::make_unique<PlateReverb>();
    core->init();
    core->predelayMs = dsp::syncedPredelayTime(byDefault(kParams, kPredelay), false, dsp::TempoInfo{});
    core->setRoomSize(byDefault(kParams, kRoomsize));
    core->decayControl = 1.0f - byDefault(kParams, kDamping);
    core->density = byDefault(kParams, kDensity);
    core->width = byDefault(kParams, kWidth) * 0.5f;
    const float m = byDefault(kParams, kMix);
    const __m128 dryShare = _mm_set1_ps(1.0f - m), wetShare = _mm_set1_ps(m);

    runBareBlocks<Plugin>(state, [&](const float* inL, const float* inR, float* outL, float* outR) {
        core->beginBlock(fxbench::kBlockSize);
        wetFours(
            *core, filters.high[0], filters.high[1], filters.low[0], filters.low[1], fxbench::kBlockSize,
            [&](int i, __m128& left, __m128& right) {
                left = _mm_loadu_ps(inL + i);
                right = _mm_loadu_ps(inR + i);
            },
            [&](__m128& left, __m128& right) {
                fx::frames4::eachFrame(left, right, 4, [&](float& l, float& r) {
                    l = filters.process(0, l);
                    r = filters.process(1, r);
                });
            },
            [&](int i, __m128 wetL, __m128 wetR, __m128 dryL, __m128 dryR) {
                _mm_store_ps(outL + i, _mm_add_ps(_mm_mul_ps(dryShare, dryL), _mm_mul_ps(wetShare, wetL)));
                _mm_store_ps(outR + i, _mm_add_ps(_mm_mul_ps(dryShare, dryR), _mm_mul_ps(wetShare, wetR)));
            });
    });
}

// ---- the rest ----

// Zero stuffing to eight times the rate, the low-pass pair before and after the clipper,
// every eighth sample kept.
void BM_ScorcherBare(benchmark::State& state)
{
    using namespace scorcher;
    struct Pair {
        std::array<dsp::BiquadLowPass, 2> sections;
        float process(float x) { return sections[1].process(sections[0].process(x)); }
    };
    std::array<Pair, 4> pairs; // pre and post of the left channel, then of the right
    const float K = dsp::frequencyTerm(kCornerHz * 2.0f / (kSampleRate * static_cast<float>(kOversampling)));
    for (Pair& p : pairs)
        for (dsp::BiquadLowPass& s : p.sections)
            s.c = 1.0f / K;
    const float drive = byDefault(kParams, kDrive) * 45.0f + 5.0f;
    const float v = byDefault(kParams, kLevel);
    const float level = v * v;
    const auto overdrive = [&](Pair& pre, Pair& post, float x) {
        const float first = post.process(softClip(drive * pre.process(x)) * level);
        for (int i = 1; i < kOversampling; ++i)
            post.process(softClip(drive * pre.process(0.0f)) * level);
        return first;
    };
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = overdrive(pairs[0], pairs[1], L);
        R = overdrive(pairs[2], pairs[3], R);
    });
}

// At 16 bits with no hold: the truncation alone.
void BM_GrinderBare(benchmark::State& state)
{
    using namespace grinder;
    const float scale = static_cast<float>(1 << bitsOf(byDefault(kParams, kCrush)));
    const int hold = holdLengthOf(byDefault(kParams, kDecimate));
    Hold held;
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = std::trunc(scale * L) / scale;
        R = std::trunc(scale * R) / scale;
        if (hold > 1)
            held.apply(L, R, hold);
    });
}

// Normal routing, a centred pan with the law inactive, full level: the gains alone.
void BM_ToolbeltBare(benchmark::State& state)
{
    using namespace toolbelt;
    const float g = gainKnob(byDefault(kParams, kTrim));
    const float v = byDefault(kParams, kLevel);
    const float level = v * v;
    runBare<Plugin>(state, [&](float& L, float& R) {
        L = L * g * level;
        R = R * g * level;
    });
}

BENCHMARK(BM_StriplineBare);
BENCHMARK(BM_Stripline2Bare);
BENCHMARK(BM_SibiloBare);
BENCHMARK(BM_SqueezerBare);
BENCHMARK(BM_FloorliftBare);
BENCHMARK(BM_PortcullisBare);
BENCHMARK(BM_CeilingBare);
BENCHMARK(BM_TonebankBare);
BENCHMARK(BM_DeckbankBare);
BENCHMARK(BM_SeesawBare);
BENCHMARK(BM_SieveBare);
BENCHMARK(BM_TwinsieveBare);
BENCHMARK(BM_WobbleboxBare);
BENCHMARK(BM_SweepstageBare);
BENCHMARK(BM_JetstreamBare);
BENCHMARK(BM_EnsembleBare);
BENCHMARK(BM_PulsatorBare);
BENCHMARK(BM_SwayerBare);
BENCHMARK(BM_BelltoneBare);
BENCHMARK(BM_TonesourceBare);
BENCHMARK(BM_EcholineBare);
BENCHMARK(BM_SlapbackBare);
BENCHMARK(BM_HallwayBare);
BENCHMARK(BM_ScorcherBare);
BENCHMARK(BM_GrinderBare);
BENCHMARK(BM_ToolbeltBare);

} // namespace

BENCHMARK_MAIN();
