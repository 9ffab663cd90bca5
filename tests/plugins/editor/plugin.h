// The editor's test effect: one of every control the effects' editors use (knobs
// on several strips, on/off and n-way switches, a knob whose display reads a Sync
// switch, level and gain-reduction meters with overload lamps, the preset menu),
// a drive-and-limit processing that feeds the meters, and a background drawn from
// its control table.
#pragma once

#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/plugin_base.h"

namespace edtest {

enum Param { kBypass, kDrive, kTone, kMix, kThresh, kMode, kShape, kSync, kRate, kNumParams };

// Meter bank entries: input peaks, the limiter's gain, output peaks.
enum Meter { kInLeft, kInRight, kGain, kOutLeft, kOutRight, kNumMeters };

// The rate's display: a note value while the Sync switch (the user data) is on,
// else Hz; nothing without a switch.
void formatRate(float value, char* text, void* syncSwitch);
// The host's text of the rate, which reads the Sync parameter instead.
void formatRateFree(float value, char* text);
// The four-way Shape switch's positions (cuts 0.25, 0.5, 0.75).
inline constexpr auto& shapeChoice = fx::stepChoice<0.25f, 0.5f, 0.75f>;

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'e'), "MF EdTest", "qed", "EdTest (*.qed)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kDrive, "Drive", L"Drive", 0.5f, fx::formatGainDb},
    {kTone, "Tone", L"Tone", 0.3f, fx::formatHpfFreq},
    {kMix, "Mix", L"Mix", 1.0f, fx::formatPercent},
    {kThresh, "Thresh", L"Thresh", 1.0f, fx::formatThreshold},
    {kMode, "Order", L"Order", 0.0f, fx::formatGceOrder},
    {kShape, "Shape", L"Shape", 0.0f, nullptr},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.5f, formatRateFree},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 24, 252),
    fx::knob(kDrive, 40, 40, "KnobGain", fx::formatGainDb),
    fx::knob(kTone, 128, 40, "KnobFilter", fx::formatHpfFreq),
    fx::knob(kMix, 216, 40, "Knob", fx::formatPercent),
    fx::knob(kThresh, 304, 40, "KnobLimiter", fx::formatThreshold),
    fx::multiSwitch(kMode, 3, 24, 152, fx::gceOrderChoice),
    fx::multiSwitch(kShape, 4, 120, 152, shapeChoice),
    fx::onOffSwitch(kSync, 216, 152),
    fx::knob(kRate, 240, 168, "KnobEQ1", formatRate, kSync),
    fx::overloadLamp(kInLeft, 408, 38),
    fx::overloadLamp(kInRight, 415, 38),
    fx::levelMeter(kInLeft, 408, 40),
    fx::levelMeter(kInRight, 415, 40),
    fx::reductionMeter(kGain, 423, 40, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(kOutLeft, 432, 38),
    fx::overloadLamp(kOutRight, 439, 38),
    fx::levelMeter(kOutLeft, 432, 40),
    fx::levelMeter(kOutRight, 439, 40),
    fx::presetMenu(408, 260),
};
inline constexpr fx::EditorLayout kEditorLayout{480, 296, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin : public fx::PluginBase
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    fx::EditorBase* editorBase() { return static_cast<fx::EditorBase*>(getEditor()); }

    void setSampleRate(float sampleRate) override;
    void resetRunningState() override;
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;
    // The published value, then its reset value in its place; 0 outside the bank.
    float getMeter(int index) override;

    // Published at block ends, running during a block (peaks rise, the gain falls).
    float published[kNumMeters] = {};
    float running[kNumMeters] = {};
    static constexpr float kReset[kNumMeters] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

private:
    fx::ParamSmoother bypass;
    fx::ParamSmoother drive;
};

} // namespace edtest
