// Wobblebox, the auto-filter: a resonant four-pole ladder low-pass on both channels
// whose cutoff (20 Hz..20 kHz on a cubic law) an LFO pulls down from the Cut setting
// by up to the Depth amount; cosine, square or falling-ramp LFO, free or tempo-synced.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"
#include "ladder_low_pass.h"

namespace wobblebox {

enum Param { kBypass, kSync, kShape, kRate, kDepth, kCut, kRes, kNumParams };

// The free rate's text (the host's text follows Sync, see Plugin::getParameterDisplay).
void formatFreeRate(float v, char* text); // "%.3f Hz" of 0.01..20 Hz
inline constexpr auto& formatCutFreq = fx::formatCubicLaw<19980.0f, 20.0f>;

// The Shape switch's position: below 0.3 Cosine ("Sine"), below 0.6 Square, else
// RampDown ("Saw").
inline constexpr auto& shapeChoice = fx::stepChoice<0.3f, 0.6f>;
// The LFO shape of a Shape value.
dsp::LfoShape lfoShape(float v);
// The panel's names of the shape switch's positions, "Sine", "Square", "Saw" (the
// host shows the value as a percentage).
void formatShapeName(float v, char* text);

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'N'), "MF Wobblebox",
                                      "q24",      "Wobblebox (*.q24)",           2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kShape, "Shape", L"Shape", 0.0f, fx::formatPercent},
    {kRate, "Rate", L"Rate", 0.0f, formatFreeRate},
    {kDepth, "Depth", L"Depth", 0.5f, fx::formatBipolarPercent},
    {kCut, "Cut", L"Cut", 1.0f, formatCutFreq},
    {kRes, "Res", L"Res", 0.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The shape switch above Sync on the left, the knobs in a row, bypass and the preset
// menu on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 552, 8),
    fx::onOffSwitch(kSync, 40, 88),
    fx::multiSwitch(kShape, 3, 40, 16, shapeChoice, formatShapeName),
    fx::knob(kRate, 128, 32, "Knob", dsp::formatSyncedValue<dsp::formatLfoRate<dsp::kAutoFilterRate>>, kSync),
    fx::knob(kDepth, 216, 32, "Knob", fx::formatBipolarPercent),
    fx::knob(kCut, 304, 32, "Knob", formatCutFreq),
    fx::knob(kRes, 392, 32, "Knob", fx::formatPercent),
    fx::presetMenu(500, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{584, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The LFO's rate and the smoothers; the ladder keeps its states.
    void setSampleRate(float sampleRate) override;
    // Rate follows the Sync parameter; every other text is the table's.
    void getParameterDisplay(VstInt32 index, char* text) override;
    void resetRunningState() override;
    // The LFO restarts at phase 0 (the top of Cosine, Square and RampDown).
    void onTransportStart() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // A whole call while the bypass and the resonance rest: both channels of the ladder
    // side by side in SSE2 lanes.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;

    const LadderLowPass& ladder() const { return filter; }
    const dsp::Lfo& modulator() const { return lfo; }

    enum Smoother { kSmoothBypass, kSmoothCutoff, kSmoothRes, kNumSmoothers };

private:
    // The depth d (-1..1) and the Cut position (0..1) of the cutoff law.
    struct Sweep {
        float depth, cut;
    };
    // The LFO's rate and shape for this frame (or call), and the depth and Cut position.
    Sweep sweep();
    // The normalised cutoff fc/fs where the LFO stands at h.
    float cutoffAt(float h, Sweep s) const;
    // The ladder's integrator gain of the smoothed cutoff, formed only when it moves.
    float integratorGain(float cutoff);
    // The ladder's feedback and output gain of the smoothed resonance.
    void setResonance(float res);

    dsp::CallTempo hostTempo; // the tempo once per process call
    dsp::LfoStep<dsp::kAutoFilterRate> lfoStep;
    LadderLowPass filter;
    dsp::Lfo lfo{.shape = dsp::LfoShape::Sine, .bipolar = false};
    float lfoSampleRate = 44100.0f;
    float rate = 44100.0f;
    // The cutoff smoother glides the normalised cutoff fc/fs, not the knob.
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache cutoffTerm;
    fx::LawCache lfoShapeStep; // the Shape step
};

} // namespace wobblebox
