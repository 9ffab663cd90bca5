// Ensemble, the stereo chorus: per channel a delay line (1..50 ms) swept by a sine LFO
// around its base delay, without feedback; the line's output (the average of input
// and delayed signal) is mixed with the dry signal by Depth. The left LFO runs at
// 0.707 times the right's rate.
#pragma once

#include "effects/dsp/modulated_delay.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace ensemble {

enum Param { kBypass, kSync, kRate, kDelay, kRange, kDepth, kNumParams };

// The free rate's text (the host's text follows Sync, see Plugin::getParameterDisplay).
void formatFreeRate(float v, char* text); // "%.2f Hz" of 0.01..20 Hz
inline constexpr auto& formatModDelay = fx::formatSquareLaw<49.0f, 1.0f, fx::kMs2>;

// The longest base delay, and the lines' size: twice it, for the widest sweep.
inline constexpr float kMaxDelayMs = 50.0f;

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '5'), "MF Ensemble", "q06", "Ensemble (*.q06)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.070889f, formatFreeRate}, // 0.11 Hz
    {kDelay, "Delay", L"Delay", 0.5f, formatModDelay},   // 13.25 ms
    {kRange, "Range", L"Range", 0.5f, fx::formatPercent},
    {kDepth, "Depth", L"Depth", 1.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Sync beside the Rate knob, the knobs in a row, bypass and the preset menu on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 536, 8),
    fx::onOffSwitch(kSync, 40, 72),
    fx::knob(kRate, 112, 32, "Knob", dsp::formatSyncedValue<dsp::formatLfoRate<dsp::kChorusRate>>, kSync),
    fx::knob(kDelay, 200, 32, "Knob", formatModDelay),
    fx::knob(kRange, 288, 32, "Knob", fx::formatPercent),
    fx::knob(kDepth, 376, 32, "Knob", fx::formatPercent),
    fx::presetMenu(484, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{568, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // Both lines are built anew for the rate, empty (their LFO phases stay); the
    // smoothers restart.
    void setSampleRate(float sampleRate) override;
    // Rate follows the Sync parameter; every other text is the table's.
    void getParameterDisplay(VstInt32 index, char* text) override;
    // Both LFOs restart at phase 0 (the lines keep their contents); every smoother but
    // the bypass jumps.
    void resetRunningState() override;
    void onTransportStart() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;

    const dsp::ModulatedDelay& line(int channel) const { return channel == 0 ? leftLine : rightLine; }

    enum Smoother { kSmoothBypass, kSmoothRate, kSmoothDelay, kSmoothRange, kSmoothDepth, kNumSmoothers };

private:
    dsp::CallTempo hostTempo; // the tempo once per process call
    dsp::LfoRate<dsp::kChorusRate> rateLaw;
    dsp::PairedLfoSteps lineSteps;
    // Their feedback stays 0, as init leaves it.
    dsp::ModulatedDelay leftLine;
    dsp::ModulatedDelay rightLine;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace ensemble
