// Tonebank, the parametric equaliser: an input gain and four bands in series on each
// channel (a low shelf or bell, two bells, a high shelf or bell), each with frequency,
// shape and gain.
#pragma once

#include "effects/dsp/eq_bands.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace tonebank {

enum Param {
    kBypass,
    kInput,
    kLfPeakOn,
    kLfFreq,
    kLfQ,
    kLfGain,
    kLmfFreq,
    kLmfQ,
    kLmfGain,
    kHmfFreq,
    kHmfQ,
    kHmfGain,
    kHfPeakOn,
    kHfFreq,
    kHfQ,
    kHfGain,
    kNumParams
};

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '1'), "MF Tonebank", "q02", "Tonebank (*.q02)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kLfPeakOn, "LFPeakOn", L"LFPeakOn", 0.0f, fx::formatSwitch},
    {kLfFreq, "LFFreq", L"LFFreq", 0.5f, fx::formatLfFreq},
    {kLfQ, "LFQ", L"LFQ", 0.0f, fx::formatPercent},
    {kLfGain, "LFGain", L"LFGain", 0.5f, fx::formatEqGain},
    {kLmfFreq, "LMFFreq", L"LMFFreq", 0.5f, fx::formatLmfFreq},
    {kLmfQ, "LMFQ", L"LMFQ", 0.0f, fx::formatPercent},
    {kLmfGain, "LMFGain", L"LMFGain", 0.5f, fx::formatEqGain},
    {kHmfFreq, "HMFFreq", L"HMFFreq", 0.5f, fx::formatHmfFreq},
    {kHmfQ, "HMFQ", L"HMFQ", 0.0f, fx::formatPercent},
    {kHmfGain, "HMFGain", L"HMFGain", 0.5f, fx::formatEqGain},
    {kHfPeakOn, "HFPeakOn", L"HFPeakOn", 0.0f, fx::formatSwitch},
    {kHfFreq, "HFFreq", L"HFFreq", 0.5f, fx::formatHfFreq},
    {kHfQ, "HFQ", L"HFQ", 0.0f, fx::formatPercent},
    {kHfGain, "HFGain", L"HFGain", 0.5f, fx::formatEqGain},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The bands from HF at the top to LF at the bottom, each row frequency, Q (a little
// lower) and gain; the shape switches of the outer bands beside their Q knobs.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 8, 8),
    fx::onOffSwitch(kHfPeakOn, 116, 8),
    fx::onOffSwitch(kLfPeakOn, 116, 504),
    fx::knob(kHfFreq, 24, 48, "KnobEQ2", fx::formatHfFreq),
    fx::knob(kHfQ, 96, 72, "KnobEQ2", fx::formatPercent),
    fx::knob(kHfGain, 168, 48, "KnobEQ2", fx::formatEqGain),
    fx::knob(kHmfFreq, 24, 160, "KnobEQ1", fx::formatHmfFreq),
    fx::knob(kHmfQ, 96, 184, "KnobEQ1", fx::formatPercent),
    fx::knob(kHmfGain, 168, 160, "KnobEQ1", fx::formatEqGain),
    fx::knob(kLmfFreq, 24, 272, "KnobEQ2", fx::formatLmfFreq),
    fx::knob(kLmfQ, 96, 296, "KnobEQ2", fx::formatPercent),
    fx::knob(kLmfGain, 168, 272, "KnobEQ2", fx::formatEqGain),
    fx::knob(kLfFreq, 24, 384, "KnobEQ1", fx::formatLfFreq),
    fx::knob(kLfQ, 96, 408, "KnobEQ1", fx::formatPercent),
    fx::knob(kLfGain, 168, 384, "KnobEQ1", fx::formatEqGain),
    fx::knob(kInput, 24, 496, "KnobInput", fx::formatGainDb),
    fx::presetMenu(180, 540),
};
inline constexpr fx::EditorLayout kEditorLayout{256, 600, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart and take their next targets at once; the bands keep their
    // state and meet the new rate through their normalised frequencies.
    void setSampleRate(float sampleRate) override;
    // A jump of every smoother but the bypass.
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any band or smoother state a non-finite sample made non-finite.
    void endBlock() override;

    enum Smoother {
        kSmoothBypass,
        kSmoothInput,
        kSmoothLfGain,
        kSmoothLmfGain,
        kSmoothHmfGain,
        kSmoothHfGain,
        kSmoothLfFreq,
        kSmoothLmfFreq,
        kSmoothHmfFreq,
        kSmoothHfFreq,
        kNumSmoothers
    };

private:
    // Every band record of one channel. The outer bands keep one record per shape;
    // the one not selected stands still and resumes from where it was left.
    struct Channel {
        dsp::LowShelf lfShelf;
        dsp::PeakingBand lfBell;
        dsp::PeakingBand lmf;
        dsp::PeakingBand hmf;
        dsp::HighShelf hfShelf;
        dsp::PeakingBand hfBell;

        void sanitize();
    };

    float rate = 44100.0f;
    Channel left;
    Channel right;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace tonebank
