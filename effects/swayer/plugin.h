// Swayer, the auto-pan: a sine LFO sweeps an equal-power pan angle, the left input
// weighted by its cosine and the right by its sine, and Width spreads the two
// weighted signals from swapped through mono to fully apart.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace swayer {

enum Param { kBypass, kSync, kRate, kWidth, kNumParams };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '8'), "MF Swayer", "q09", "Swayer (*.q09)", 2};

// The rate as the host sees it with the Sync switch on or off.
inline void formatRate(float v, char* text, bool sync)
{
    dsp::formatLfoRate<dsp::kAutoPanRate>(v, text, sync);
}
// The free rate: the table's text, and the range the panel shows.
inline void formatFreeRate(float v, char* text)
{
    formatRate(v, text, false);
}

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.0f, formatFreeRate}, // getParameterDisplay follows Sync
    {kWidth, "Width", L"Width", 0.5f, fx::formatBipolarPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 360, 8),
    fx::onOffSwitch(kSync, 40, 72),
    fx::knob(kRate, 112, 32, "Knob", dsp::formatSyncedValue<formatRate>, kSync),
    fx::knob(kWidth, 200, 32, "Knob", fx::formatBipolarPercent),
    fx::presetMenu(308, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{392, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    // The width jumps to its next value.
    void resetRunningState() override;
    // The sweep restarts at phase 0, the centre of its swing.
    void onTransportStart() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // A whole call four frames at a time, the sines and cosines of each quad side by
    // side in SSE2 lanes, giving the frames' samples; false (nothing done) when the
    // sweep's phase or step is so large that the phase could leave the float range (or
    // its output range is not 0..1).
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;
    void getParameterDisplay(VstInt32 index, char* text) override;

private:
    dsp::CallTempo hostTempo; // the tempo once per process call
    dsp::LfoStep<dsp::kAutoPanRate> lfoStep;
    enum Smoother { kSmoothBypass, kSmoothWidth, kNumSmoothers };

    dsp::Lfo sweep; // unipolar sine, 0..1 for the angle 0..pi/2
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace swayer
