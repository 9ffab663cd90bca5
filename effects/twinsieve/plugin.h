// Twinsieve, the dual filter: on each channel a resonant high-pass and then a resonant
// low-pass, each with its own smoothed cutoff and its resonance.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace twinsieve {

enum Param { kBypass, kHpfCut, kHpfRes, kLpfCut, kLpfRes, kNumParams };

inline constexpr auto& formatCutoff = fx::formatCubicLaw<19990.0f, 10.0f>; // 10..20000 Hz

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'J'), "MF Twinsieve",
                                      "q20",      "Twinsieve (*.q20)",           2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kHpfCut, "HPFCut", L"HPFCut", 0.0f, formatCutoff},
    {kHpfRes, "HPFRes", L"HPFRes", 0.0f, fx::formatPercent},
    {kLpfCut, "LPFCut", L"LPFCut", 1.0f, formatCutoff},
    {kLpfRes, "LPFRes", L"LPFRes", 0.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 456, 8),
    fx::knob(kHpfCut, 24, 32, "Knob", formatCutoff),
    fx::knob(kHpfRes, 112, 32, "Knob", fx::formatPercent),
    fx::knob(kLpfCut, 200, 32, "Knob", formatCutoff),
    fx::knob(kLpfRes, 288, 32, "Knob", fx::formatPercent),
    fx::presetMenu(400, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{488, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart; the sections run on and meet the new rate at their next
    // refresh.
    void setSampleRate(float sampleRate) override;
    // Both cutoff smoothers jump (the bypass glides).
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any section or smoother state a non-finite sample made non-finite.
    void endBlock() override;

    enum Smoother { kSmoothBypass, kSmoothHpfCut, kSmoothLpfCut, kNumSmoothers };

private:
    float rate = 44100.0f;
    dsp::BiquadHighPass highPassL, highPassR;
    dsp::BiquadLowPass lowPassL, lowPassR;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace twinsieve
