// What the two channel strips share: parameters 0..31, the input gain and its meters,
// the input filters, the gate, compressor and equaliser stages in the order switch's
// order, and the output gain, on a metered plug-in base that each strip completes.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/dynamics.h"
#include "effects/dsp/eq_bands.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_frames.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/stepped_choice.h"
#include "platform/math/fpmath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace strip {

// The parameters both strips hold at these indices; a strip's own follow from 32.
enum SharedParam {
    kBypass,
    kInput,
    kHpfOn,
    kHpfCut,
    kLpfOn,
    kLpfCut,
    kGceOrder,
    kEqOn,
    kLfFreq,
    kLfQ,
    kLfGain,
    kLmfFreq,
    kLmfQ,
    kLmfGain,
    kHmfFreq,
    kHmfQ,
    kHmfGain,
    kHfFreq,
    kHfGain,
    kGateOn,
    kGateThresh,
    kGateAttack,
    kGateHold,
    kGateRelease,
    kCompOn,
    kCompThresh,
    kCompRatio,
    kCompAttack,
    kCompRelease,
    kCompMakeup,
    kCompMix,
    kOutput,
    kNumSharedParams
};

// Their host names, which a strip's table must repeat in its first rows.
inline constexpr std::string_view kSharedNames[kNumSharedParams] = {
    "Bypass",  "Input",    "HPFOn",   "HPFCut",  "LPFOn",    "LPFCut",   "GCEOrder", "EQOn",
    "LFFreq",  "LFQ",      "LFGain",  "LMFFreq", "LMFQ",     "LMFGain",  "HMFFreq",  "HMFQ",
    "HMFGain", "HFFreq",   "HFGain",  "GateOn",  "GTThresh", "GTAtt",    "GTHold",   "GTRel",
    "CompOn",  "CPThresh", "CPRatio", "CPAtt",   "CPRel",    "CPMakeup", "CPMix",    "Output",
};

// For a static_assert beside a strip's table: its first rows are the shared parameters.
constexpr bool hasSharedParams(fx::ParamTable table)
{
    if (table.size() < static_cast<std::size_t>(kNumSharedParams))
        return false;
    for (int i = 0; i < kNumSharedParams; ++i)
        if (!table[static_cast<std::size_t>(i)].name ||
            table[static_cast<std::size_t>(i)].name != kSharedNames[i])
            return false;
    return true;
}

// The meter entries both strips write: input peaks after the Input gain, the
// compressor's smallest gain, output peaks after the bypass crossfade.
enum SharedMeter {
    kMeterInLeft = 0,
    kMeterInRight = 1,
    kMeterComp = 2,
    kMeterOutLeft = 4,
    kMeterOutRight = 5
};

// The smoothers both strips hold, in this order; a strip's own follow them.
enum SharedSmoother {
    kSmoothBypass,
    kSmoothInput,
    kSmoothHpfFreq,
    kSmoothLpfFreq,
    kSmoothLfFreq,
    kSmoothLfGain,
    kSmoothLmfFreq,
    kSmoothLmfGain,
    kSmoothHmfFreq,
    kSmoothHmfGain,
    kSmoothHfFreq,
    kSmoothHfGain,
    kSmoothGateThresh,
    kSmoothCompThresh,
    kSmoothCompSlope,
    kSmoothMakeup,
    kSmoothMix,
    kSmoothOutput,
    kNumSharedSmoothers
};

// ---- the laws both strips use ----

// -20..+20 dB as 2^((v-0.5)*2*log2(10)).
inline float gainLaw(float v)
{
    return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f);
}

// -40..0 dB; the top of the knob is exactly 0 dB rather than a hair below it.
inline float thresholdDb(float v)
{
    const float dB = (1.0f - v) * -40.0f;
    return dB > -0.001f ? 0.0f : dB;
}

// 1/ratio, from 1:1 at 0 to 10:1 at 1 along a cube-root knob.
inline float slopeLaw(float v)
{
    return (1.0f - fpm::pow(v, 0.33333334f)) * 0.9f + 0.1f;
}

inline float attackMs(float v)
{
    return v * v * 199.9f + 0.1f;
}

inline float releaseMs(float v)
{
    return v * v * 950.0f + 50.0f;
}

// Square-law frequency in Hz, as the knobs show it.
inline float squareLawHz(float v, float spanHz, float lowHz)
{
    return v * v * spanHz + lowHz;
}

// A strip's Plugin derives from this with its number of smoothers (the shared ones
// first) and composes its processSample from the stages, with the switches of one
// reading (stagesOn) for the whole frame:
//   inputGainStage, [its own input steps], inputFilterStage, setDynamicsTimes,
//   orderedStages, outputGainStage, [its own output steps], the bypass crossfade, the
//   output meters and the hard clip.
// Its overrides of the hooks below call these versions.
template <std::size_t NumSmoothers> class ChannelStrip : public fx::MeteredPlugin
{
public:
    using enum SharedSmoother;
    static_assert(NumSmoothers >= kNumSharedSmoothers);

    const fx::ParamSmoother& smoother(std::size_t s) const { return smoothers[s]; }

    // The blocks' rates and the smoothers, which restart and take their next targets at once.
    void setSampleRate(float sampleRate) override;
    // The meters to their reset values and a jump of every smoother but the bypass.
    void resetRunningState() override;
    // The compressor's times whatever CompOn says, then the meters' accumulation.
    void beginBlock(int sampleFrames) override;
    // Puts back any state a non-finite sample or parameter made non-finite (the stages'
    // only if a frame ran through them), then publishes the meters.
    void endBlock() override;

protected:
    // hfQParam: the index of the high shelf's q, the one shared law at a strip's own index.
    ChannelStrip(audioMasterCallback audioMaster, const fx::EffectInfo& info, fx::ParamTable table,
                 const std::array<float, dsp::MeterBank::kCount>& resets, int hfQParam)
        : fx::MeteredPlugin(audioMaster, info, table, resets), hfQParam(hfQParam)
    {}

    // The stages' switches and order as a frame reads them, each stored value once: a
    // switch that another thread turns within the frame cannot leave a stage running
    // with times set while it stood otherwise.
    struct Stages {
        bool hpf, lpf, gate, comp, eq;
        int order; // GCEOrder's choice
    };
    Stages stagesOn() const;

    // The smoothed Input gain, then the input meters.
    void inputGainStage(float& L, float& R);
    // Both filter frequencies smoothed at every frame; the filters that are on run.
    void inputFilterStage(float& L, float& R, const Stages& on);
    // The times of the gate and the compressor that are on.
    void setDynamicsTimes(const Stages& on);
    // Gate, compressor and equaliser (those that are on) in the order of GCEOrder.
    void orderedStages(float& L, float& R, const Stages& on);
    void outputGainStage(float& L, float& R);

    // Whether the shared stages of every frame of a call would only scale it by the
    // resting input and output gains and change no state but the meters: the filters,
    // gate, compressor and equaliser off, the smoothers a frame steps at rest, and the
    // bypass crossfade at rest with the strip fully in.
    bool sharedStagesRest() const;
    // Those gains around the input meters, the shared meters and the hard clip as set.
    fx::PassThrough restingPassThrough() const;

    // The filters and bands of one channel.
    struct Channel {
        dsp::BiquadHighPass hpf;
        dsp::BiquadLowPass lpf;
        dsp::LowShelf lf;
        dsp::PeakingBand lmf;
        dsp::PeakingBand hmf;
        dsp::HighShelf hf;

        void sanitize()
        {
            hpf.sanitize();
            lpf.sanitize();
            lf.sanitize();
            lmf.sanitize();
            hmf.sanitize();
            hf.sanitize();
        }
    };

    // Set by a strip's whole-call path, whose frames leave the state of every stage as
    // the last block's end left it: this block's end then has nothing of theirs to put back.
    bool stagesUntouched = false;
    float rate = 44100.0f;
    dsp::GateEnvelope gate;
    dsp::CompressorGain compressor;
    Channel left;
    Channel right;
    fx::SmootherBank<NumSmoothers> smoothers;

private:
    void setCompressorTimes();
    void gateStage(float& L, float& R, bool on);
    void compressorStage(float& L, float& R, bool on);
    void eqStage(float& L, float& R, bool on);

    const int hfQParam;
    // Costly laws, by what they give.
    fx::LawCache gateAttack, gateRelease, compAttack, compRelease;
};

template <std::size_t N> void ChannelStrip<N>::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    gate.sampleRate = sampleRate;
    compressor.sampleRate = sampleRate;
    smoothers.setSampleRate(sampleRate);
    for (fx::LawCache* c : {&gateAttack, &gateRelease, &compAttack, &compRelease})
        c->forget();
}

template <std::size_t N> void ChannelStrip<N>::resetRunningState()
{
    fx::MeteredPlugin::resetRunningState();
    smoothers.jumpAllButBypass();
}

template <std::size_t N> void ChannelStrip<N>::setCompressorTimes()
{
    compressor.attack = compAttack(lawValue(kCompAttack),
                                   [this](float v) { return dsp::timeCoefficient(attackMs(v), rate); });
    compressor.release = compRelease(lawValue(kCompRelease),
                                     [this](float v) { return dsp::timeCoefficient(releaseMs(v), rate); });
}

template <std::size_t N> void ChannelStrip<N>::beginBlock(int sampleFrames)
{
    setCompressorTimes();
    stagesUntouched = false;
    fx::MeteredPlugin::beginBlock(sampleFrames);
}

template <std::size_t N> void ChannelStrip<N>::endBlock()
{
    if (!stagesUntouched) {
        left.sanitize();
        right.sanitize();
        gate.sanitize();
        compressor.sanitize();
    }
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

template <std::size_t N> typename ChannelStrip<N>::Stages ChannelStrip<N>::stagesOn() const
{
    return {isOn(kHpfOn),  isOn(kLpfOn), isOn(kGateOn),
            isOn(kCompOn), isOn(kEqOn),  fx::gceOrderChoice(lawValue(kGceOrder))};
}

template <std::size_t N> void ChannelStrip<N>::inputGainStage(float& L, float& R)
{
    const float g = smoothers.follow(kSmoothInput, *this, kInput, gainLaw);
    L = L * g;
    R = R * g;
    meters.raisePeak(kMeterInLeft, L);
    meters.raisePeak(kMeterInRight, R);
}

template <std::size_t N> void ChannelStrip<N>::inputFilterStage(float& L, float& R, const Stages& on)
{
    const float nyquist = rate * 0.5f;
    const float hpfNorm = smoothers.follow(kSmoothHpfFreq, *this, kHpfCut, [nyquist](float v) {
        return squareLawHz(v, 1490.0f, 10.0f) / nyquist;
    });
    const float lpfNorm = smoothers.follow(kSmoothLpfFreq, *this, kLpfCut, [nyquist](float v) {
        return squareLawHz(v, 13500.0f, 1500.0f) / nyquist;
    });
    // The sections read their frequency term only when they refresh (both channels
    // together), so the tangent is formed only then.
    if (on.hpf) {
        if (left.hpf.counter == 0 || right.hpf.counter == 0)
            left.hpf.c = right.hpf.c = dsp::frequencyTerm(hpfNorm);
        left.hpf.damping = right.hpf.damping = dsp::kButterworthDamping;
        L = left.hpf.process(L);
        R = right.hpf.process(R);
    }
    if (on.lpf) {
        if (left.lpf.counter == 0 || right.lpf.counter == 0)
            left.lpf.c = right.lpf.c = 1.0f / dsp::frequencyTerm(lpfNorm);
        left.lpf.damping = right.lpf.damping = dsp::kButterworthDamping;
        L = left.lpf.process(L);
        R = right.lpf.process(R);
    }
}

template <std::size_t N> void ChannelStrip<N>::setDynamicsTimes(const Stages& on)
{
    if (on.gate) {
        gate.attack = gateAttack(lawValue(kGateAttack),
                                 [this](float v) { return dsp::timeCoefficient(attackMs(v), rate); });
        const float hold = lawValue(kGateHold);
        gate.holdSamples = dsp::holdLength(hold * hold * 1000.0f, rate);
        gate.release = gateRelease(lawValue(kGateRelease),
                                   [this](float v) { return dsp::timeCoefficient(releaseMs(v), rate); });
    }
    if (on.comp)
        setCompressorTimes();
}

template <std::size_t N> void ChannelStrip<N>::orderedStages(float& L, float& R, const Stages& on)
{
    switch (on.order) {
    case 0:
        gateStage(L, R, on.gate);
        compressorStage(L, R, on.comp);
        eqStage(L, R, on.eq);
        break;
    case 1:
        gateStage(L, R, on.gate);
        eqStage(L, R, on.eq);
        compressorStage(L, R, on.comp);
        break;
    default:
        eqStage(L, R, on.eq);
        gateStage(L, R, on.gate);
        compressorStage(L, R, on.comp);
        break;
    }
}

template <std::size_t N> void ChannelStrip<N>::gateStage(float& L, float& R, bool on)
{
    if (!on)
        return;
    const float threshold = smoothers.follow(kSmoothGateThresh, *this, kGateThresh,
                                             [](float v) { return dsp::dbToLinear(thresholdDb(v)); });
    const float level = std::max(std::fabs(L), std::fabs(R));
    gate.process(L, R, threshold, 0.0f, level);
}

template <std::size_t N> void ChannelStrip<N>::compressorStage(float& L, float& R, bool on)
{
    if (!on)
        return;
    const float thresh = smoothers.follow(kSmoothCompThresh, *this, kCompThresh, thresholdDb);
    const float slope = smoothers.follow(kSmoothCompSlope, *this, kCompRatio, slopeLaw);
    const float level = std::max(std::fabs(L), std::fabs(R));
    float cL = L, cR = R;
    const float gain = compressor.process(cL, cR, thresh, slope, level);
    const float makeup =
        smoothers.follow(kSmoothMakeup, *this, kCompMakeup, [](float v) { return 1.0f + 9.0f * v; });
    const float mix = smoothers.follow(kSmoothMix, *this, kCompMix, [](float v) { return v; });
    L = mix * cL * makeup + (1.0f - mix) * L;
    R = mix * cR * makeup + (1.0f - mix) * R;
    meters.lowerGain(kMeterComp, gain);
}

template <std::size_t N> void ChannelStrip<N>::eqStage(float& L, float& R, bool on)
{
    if (!on)
        return;
    const float nyquist = rate * 0.5f;
    // A band whose smoothed gain sits exactly at the centre is skipped, and its
    // sections keep the state they had.
    const auto same = [](float v) { return v; };
    const float lfFreq = smoothers.follow(kSmoothLfFreq, *this, kLfFreq, [nyquist](float v) {
        return squareLawHz(v, 570.0f, 30.0f) / nyquist;
    });
    const float lfGain = smoothers.follow(kSmoothLfGain, *this, kLfGain, same);
    if (lfGain != 0.5f) {
        const float q = lawValue(kLfQ);
        L = left.lf.process(L, lfFreq, q, lfGain);
        R = right.lf.process(R, lfFreq, q, lfGain);
    }
    const float lmfFreq = smoothers.follow(kSmoothLmfFreq, *this, kLmfFreq, [nyquist](float v) {
        return squareLawHz(v, 1850.0f, 150.0f) / nyquist;
    });
    const float lmfGain = smoothers.follow(kSmoothLmfGain, *this, kLmfGain, same);
    if (lmfGain != 0.5f) {
        const float q = lawValue(kLmfQ);
        L = left.lmf.process(L, lmfFreq, q, lmfGain);
        R = right.lmf.process(R, lmfFreq, q, lmfGain);
    }
    const float hmfFreq = smoothers.follow(kSmoothHmfFreq, *this, kHmfFreq, [nyquist](float v) {
        return squareLawHz(v, 7600.0f, 400.0f) / nyquist;
    });
    const float hmfGain = smoothers.follow(kSmoothHmfGain, *this, kHmfGain, same);
    if (hmfGain != 0.5f) {
        const float q = lawValue(kHmfQ);
        L = left.hmf.process(L, hmfFreq, q, hmfGain);
        R = right.hmf.process(R, hmfFreq, q, hmfGain);
    }
    const float hfFreq = smoothers.follow(kSmoothHfFreq, *this, kHfFreq, [nyquist](float v) {
        return squareLawHz(v, 18500.0f, 1500.0f) / nyquist;
    });
    const float hfGain = smoothers.follow(kSmoothHfGain, *this, kHfGain, same);
    if (hfGain != 0.5f) {
        const float q = lawValue(hfQParam);
        L = left.hf.process(L, hfFreq, q, hfGain);
        R = right.hf.process(R, hfFreq, q, hfGain);
    }
}

template <std::size_t N> void ChannelStrip<N>::outputGainStage(float& L, float& R)
{
    const float g = smoothers.follow(kSmoothOutput, *this, kOutput, gainLaw);
    L = L * g;
    R = R * g;
}

template <std::size_t N> bool ChannelStrip<N>::sharedStagesRest() const
{
    return !isOn(kHpfOn) && !isOn(kLpfOn) && !isOn(kGateOn) && !isOn(kCompOn) && !isOn(kEqOn) &&
           smoothers.restsAt(kSmoothInput, *this, kInput) &&
           smoothers.restsAt(kSmoothHpfFreq, *this, kHpfCut) &&
           smoothers.restsAt(kSmoothLpfFreq, *this, kLpfCut) &&
           smoothers.restsAt(kSmoothOutput, *this, kOutput) && smoothers.bypassRestsIn(param(kBypass));
}

template <std::size_t N> fx::PassThrough ChannelStrip<N>::restingPassThrough() const
{
    fx::PassThrough how;
    const float in = smoothers[kSmoothInput].value;
    const float out = smoothers[kSmoothOutput].value;
    how.inGain = {in, in};
    how.outGains = {{{out, 1.0f, 1.0f}, {out, 1.0f, 1.0f}}};
    how.inMeters = {kMeterInLeft, kMeterInRight};
    how.outMeters = {kMeterOutLeft, kMeterOutRight};
    how.hardClip = enableHardClip || forceHardClip;
    return how;
}

} // namespace strip
