// Squeezer, the peak compressor: a detector on the main signal or the sidechain inputs
// (trimmed and high-passed) drives one gain for both channels, followed by make-up gain
// and a dry/wet mix; Listen plays the detector. Input, gain and output meters.
#pragma once

#include "effects/dsp/dynamics.h"
#include "effects/dsp/sidechain_detector.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace squeezer {

enum Param {
    kBypass,
    kExternal,
    kListen,
    kTrim,
    kLowCut,
    kInput,
    kThresh,
    kRatio,
    kAttack,
    kRelease,
    kMakeup,
    kMix,
    kNumParams
};

// The meter bank's entries; entry 5 is never written.
enum Meter { kMeterInLeft, kMeterInRight, kMeterGain, kMeterOutLeft, kMeterOutRight };

// Inputs 3 and 4 are the sidechain.
inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '2'), "MF Squeezer", "q03", "Squeezer (*.q03)", 4};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kExternal, "External", L"External", 0.0f, fx::formatSwitch},
    {kListen, "Listen", L"Listen", 0.0f, fx::formatSwitch},
    {kTrim, "Trim", L"Trim", 0.5f, fx::formatGainDb},
    {kLowCut, "Low Cut", L"LowCut", 0.0f, fx::formatLowCut},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kThresh, "Thresh", L"Thresh", 1.0f, fx::formatThreshold},
    {kRatio, "Ratio", L"Ratio", 0.0f, fx::formatRatio},
    {kAttack, "Attack", L"Attack", 0.0f, fx::formatAttackTime},
    {kRelease, "Release", L"Release", 0.0f, fx::formatReleaseTime},
    {kMakeup, "Makeup", L"Makeup", 0.0f, fx::formatMakeup},
    {kMix, "Mix", L"Mix", 1.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The main controls in the top row, the detector's below them with Listen and
// External at the left, the meters in the middle and make-up and mix to their right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 680, 8),
    fx::onOffSwitch(kListen, 24, 152),
    fx::onOffSwitch(kExternal, 24, 176),
    fx::knob(kInput, 24, 32, "KnobGain", fx::formatGainDb),
    fx::knob(kThresh, 112, 32, "Knob", fx::formatThreshold),
    fx::knob(kRatio, 200, 32, "Knob", fx::formatRatio),
    fx::knob(kAttack, 288, 32, "Knob", fx::formatAttackTime),
    fx::knob(kMakeup, 512, 32, "Knob", fx::formatMakeup),
    fx::knob(kTrim, 112, 136, "Knob", fx::formatGainDb),
    fx::knob(kLowCut, 200, 136, "Knob", fx::formatLowCut),
    fx::knob(kRelease, 288, 136, "Knob", fx::formatReleaseTime),
    fx::knob(kMix, 512, 136, "Knob", fx::formatPercent),
    fx::overloadLamp(kMeterInLeft, 414, 22),
    fx::overloadLamp(kMeterInRight, 421, 22),
    fx::levelMeter(kMeterInLeft, 414, 24),
    fx::levelMeter(kMeterInRight, 421, 24),
    fx::reductionMeter(kMeterGain, 429, 24, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(kMeterOutLeft, 438, 22),
    fx::overloadLamp(kMeterOutRight, 445, 22),
    fx::levelMeter(kMeterOutLeft, 438, 24),
    fx::levelMeter(kMeterOutRight, 445, 24),
    fx::presetMenu(622, 180),
};
inline constexpr fx::EditorLayout kEditorLayout{712, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The rate of the gain computer and the detector, and the smoothers, which restart
    // and take their next targets at once. The detector and the follower keep their state.
    void setSampleRate(float sampleRate) override;
    // The meters to their reset values and a jump of every smoother but the bypass.
    void resetRunningState() override;
    // Attack and release are read once per block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any state a non-finite sample or parameter made non-finite, then
    // publishes the meters.
    void endBlock() override;

    enum Smoother {
        kSmoothBypass,
        kSmoothTrim,
        kSmoothInput,
        kSmoothThresh,
        kSmoothSlope,
        kSmoothMakeup,
        kSmoothMix,
        kNumSmoothers
    };

private:
    float rate = 44100.0f;
    dsp::CompressorGain compressor;
    dsp::SidechainDetector detector;
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache attack, release;
};

} // namespace squeezer
