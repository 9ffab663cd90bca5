// Jetstream, the stereo flanger: per channel a short delay line (0.1..10 ms) swept by a
// sine LFO around its base delay, with feedback; the line's output (the average of
// input and delayed signal) is mixed with the dry signal by Depth. The left LFO runs
// at 0.707 times the right's rate.
#pragma once

#include "effects/dsp/modulated_delay.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace jetstream {

enum Param { kBypass, kSync, kRate, kDelay, kRange, kFeedback, kDepth, kNumParams };

// The free rate's text (the host's text follows Sync, see Plugin::getParameterDisplay).
void formatFreeRate(float v, char* text); // "%.2f Hz" of 0.1..20 Hz
inline constexpr auto& formatModDelay = fx::formatSquareLaw<9.9f, 0.1f, fx::kMs2>;

// The longest base delay, and the lines' size: twice it, for the widest sweep.
inline constexpr float kMaxDelayMs = 10.0f;

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', '6'), "MF Jetstream",
                                      "q07",      "Jetstream (*.q07)",           2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.141776f, formatFreeRate}, // 0.5 Hz
    {kDelay, "Delay", L"Delay", 0.5f, formatModDelay},   // 2.575 ms
    {kRange, "Range", L"Range", 0.5f, fx::formatPercent},
    {kFeedback, "Feedback", L"Feedback", 0.5f, fx::formatPercent},
    {kDepth, "Depth", L"Depth", 1.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Sync beside the Rate knob, the knobs in a row, bypass and the preset menu on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 616, 8),
    fx::onOffSwitch(kSync, 40, 72),
    fx::knob(kRate, 112, 32, "Knob", dsp::formatSyncedValue<dsp::formatLfoRate<dsp::kFlangerRate>>, kSync),
    fx::knob(kDelay, 200, 32, "Knob", formatModDelay),
    fx::knob(kRange, 288, 32, "Knob", fx::formatPercent),
    fx::knob(kFeedback, 376, 32, "Knob", fx::formatPercent),
    fx::knob(kDepth, 464, 32, "Knob", fx::formatPercent),
    fx::presetMenu(568, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{648, 136, kControls};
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

    enum Smoother {
        kSmoothBypass,
        kSmoothRate,
        kSmoothDelay,
        kSmoothRange,
        kSmoothFeedback,
        kSmoothDepth,
        kNumSmoothers
    };

private:
    dsp::CallTempo hostTempo; // the tempo once per process call
    dsp::LfoRate<dsp::kFlangerRate> rateLaw;
    dsp::PairedLfoSteps lineSteps;
    dsp::ModulatedDelay leftLine;
    dsp::ModulatedDelay rightLine;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace jetstream
