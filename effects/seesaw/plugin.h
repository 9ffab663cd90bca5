// Seesaw, the tilt equaliser: after an input gain each channel's spectrum tilts around
// a split frequency, the lows up and the highs down by the same decibels or the reverse.
#pragma once

#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"
#include "tilt_filter.h"

namespace seesaw {

enum Param { kBypass, kInput, kFreq, kGain, kNumParams };

void formatInputGain(float v, char* text); // -20.0 dB .. +20.0 dB
void formatTiltGain(float v, char* text);  // -12.0 dB .. +12.0 dB
inline constexpr auto& formatTiltFreq = fx::formatSquareLaw<2000.0f, 500.0f, fx::kHz0>; // 500..2500 Hz

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'I'), "MF Seesaw", "q19", "Seesaw (*.q19)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, formatInputGain},
    {kFreq, "Freq", L"Freq", 0.5f, formatTiltFreq},
    {kGain, "Gain", L"Gain", 0.5f, formatTiltGain},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 336, 8),
    fx::knob(kInput, 24, 32, "KnobGain", formatInputGain),
    fx::knob(kFreq, 112, 32, "Knob", formatTiltFreq),
    fx::knob(kGain, 200, 32, "Knob", formatTiltGain),
    fx::presetMenu(296, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{368, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// The tilt's full swing each way, in dB.
inline constexpr float kTiltRangeDb = 12.0f;

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The filters' rate and range; the smoothers restart and take their next targets
    // at once. The filters' low-pass state runs on.
    void setSampleRate(float sampleRate) override;
    // Input, frequency and tilt jump (the bypass glides).
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any filter or smoother state a non-finite sample made non-finite.
    void endBlock() override;

    enum Smoother { kSmoothBypass, kSmoothInput, kSmoothFreq, kSmoothTilt, kNumSmoothers };

private:
    float rate = 44100.0f;
    TiltFilter tiltL, tiltR;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace seesaw
