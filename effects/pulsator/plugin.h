// Pulsator, the tremolo: both channels multiplied by one gain that an LFO (cosine,
// square or falling ramp, free or at a note value of the host's tempo) moves between
// 1 and 1 - |depth|.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace pulsator {

enum Param { kBypass, kSync, kShape, kRate, kDepth, kNumParams };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '9'), "MF Pulsator", "q10", "Pulsator (*.q10)", 2};

// The Shape switch's position: below 0.3 the cosine ("Sine"), below 0.6 Square, else
// the falling ramp ("Saw").
inline constexpr auto& shapeChoice = fx::stepChoice<0.3f, 0.6f>;
// "Sine", "Square" or "Saw" by the shape thresholds (the first drives the cosine wave).
void formatTremoloShape(float v, char* text);
// The rate as the host sees it with the Sync switch on or off.
inline void formatRate(float v, char* text, bool sync)
{
    dsp::formatLfoRate<dsp::kTremoloRate>(v, text, sync);
}
// The free rate: the table's text, and the range the panel shows.
inline void formatFreeRate(float v, char* text)
{
    formatRate(v, text, false);
}

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kShape, "Shape", L"Shape", 0.0f, formatTremoloShape},
    {kRate, "Rate", L"Rate", 0.0f, formatFreeRate}, // getParameterDisplay follows Sync
    {kDepth, "Depth", L"Depth", 0.5f, fx::formatBipolarPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The shape switch and Sync on the left, Rate and Depth in the middle, bypass and
// the preset menu on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 376, 8),
    fx::onOffSwitch(kSync, 40, 88),
    fx::multiSwitch(kShape, 3, 40, 16, shapeChoice),
    fx::knob(kRate, 128, 32, "Knob", dsp::formatSyncedValue<formatRate>, kSync),
    fx::knob(kDepth, 216, 32, "Knob", fx::formatBipolarPercent),
    fx::presetMenu(324, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{408, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// The wave shape of a Shape value.
dsp::LfoShape shapeOf(float v);

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    // The depth and the wave jump to their next values.
    void resetRunningState() override;
    // The wave restarts at phase 0: full gain for a positive depth.
    void onTransportStart() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;
    void getParameterDisplay(VstInt32 index, char* text) override;

private:
    dsp::CallTempo hostTempo; // the tempo once per process call
    dsp::LfoStep<dsp::kTremoloRate> lfoStep;
    fx::LawCache waveShape; // the Shape step
    enum Smoother { kSmoothBypass, kSmoothDepth, kSmoothWave, kNumSmoothers };

    dsp::Lfo wave; // unipolar 0..1
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace pulsator
