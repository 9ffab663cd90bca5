// Floorlift, the downward expander: while the detector (main signal or sidechain,
// trimmed and high-passed) stays at or below the threshold, both channels glide down to
// a fixed floor set by Ratio; above it they return to unity. Input and output meters.
#pragma once

#include "effects/dsp/dynamics.h"
#include "effects/dsp/sidechain_detector.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace floorlift {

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
    kNumParams
};

// The meter bank's entries; entries 4 and 5 are never written.
enum Meter { kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight };

// Inputs 3 and 4 are the sidechain.
inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'K'), "MF Floorlift",
                                      "q21",      "Floorlift (*.q21)",           4};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kExternal, "External", L"External", 0.0f, fx::formatSwitch},
    {kListen, "Listen", L"Listen", 0.0f, fx::formatSwitch},
    {kTrim, "Trim", L"Trim", 0.5f, fx::formatGainDb},
    {kLowCut, "Low Cut", L"LowCut", 0.0f, fx::formatLowCut},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kThresh, "Thresh", L"Thresh", 0.0f, fx::formatThreshold},
    // Shown as the ratio 1/floor, as on a compressor; the audio uses the floor gain.
    {kRatio, "Ratio", L"Ratio", 0.0f, fx::formatRatio},
    {kAttack, "Attack", L"Attack", 0.0f, fx::formatAttackTime},
    {kRelease, "Release", L"Release", 0.0f, fx::formatReleaseTime},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The compressor's panel without its make-up, mix and gain meter.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 576, 8),
    fx::onOffSwitch(kListen, 24, 152),
    fx::onOffSwitch(kExternal, 24, 176),
    fx::knob(kInput, 24, 32, "KnobGain", fx::formatGainDb),
    fx::knob(kThresh, 112, 32, "Knob", fx::formatThreshold),
    fx::knob(kRatio, 200, 32, "Knob", fx::formatRatio),
    fx::knob(kAttack, 288, 32, "Knob", fx::formatAttackTime),
    fx::knob(kTrim, 112, 136, "Knob", fx::formatGainDb),
    fx::knob(kLowCut, 200, 136, "Knob", fx::formatLowCut),
    fx::knob(kRelease, 288, 136, "Knob", fx::formatReleaseTime),
    fx::overloadLamp(kMeterInLeft, 414, 22),
    fx::overloadLamp(kMeterInRight, 421, 22),
    fx::levelMeter(kMeterInLeft, 414, 24),
    fx::levelMeter(kMeterInRight, 421, 24),
    fx::overloadLamp(kMeterOutLeft, 438, 22),
    fx::overloadLamp(kMeterOutRight, 445, 22),
    fx::levelMeter(kMeterOutLeft, 438, 24),
    fx::levelMeter(kMeterOutRight, 445, 24),
    fx::presetMenu(528, 180),
};
inline constexpr fx::EditorLayout kEditorLayout{608, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The rate of the gain follower and the detector, and the smoothers, which restart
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

    enum Smoother { kSmoothBypass, kSmoothTrim, kSmoothInput, kSmoothThresh, kSmoothFloor, kNumSmoothers };

private:
    float rate = 44100.0f;
    dsp::GateEnvelope envelope;
    dsp::SidechainDetector detector;
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache attack, release;
};

} // namespace floorlift
