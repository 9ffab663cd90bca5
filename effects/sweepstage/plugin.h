// Sweepstage, the stereo phaser: per channel a chain of 2 to 12 all-pass stages with
// feedback, its corner sweeping between 100 Hz and a ceiling, free or tempo-synced;
// the left sweep runs from 0.9 times the Rate knob, so the channels drift apart.
#pragma once

#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"
#include "phaser_unit.h"

namespace sweepstage {

enum Param { kBypass, kSync, kRate, kRange, kStages, kFeedback, kDepth, kNumParams };

// Texts of the knobs: the free rate (the host's text follows Sync, see
// Plugin::getParameterDisplay), the sweep ceiling and the stage count.
void formatFreeRate(float v, char* text);   // "%.2f Hz" of 0.01..10 Hz
void formatSweepRange(float v, char* text); // "%d Hz" of trunc(2 + 18v)*100
void formatStages(float v, char* text);     // "%d" of 2*(1 - trunc(-5v))

// The stage count of a Stages value in 0..1: 2, 4, 6, 8, 10, and 12 only at 1.
int stageCount(float v);

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', '7'), "MF Sweepstage",
                                      "q08",      "Sweepstage (*.q08)",          2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.1379f, formatFreeRate}, // 0.2 Hz
    {kRange, "Range", L"Range", 0.5f, formatSweepRange},
    {kStages, "Stages", L"Stages", 0.5f, formatStages},
    {kFeedback, "Feedback", L"Feedback", 0.5f, fx::formatPercent},
    {kDepth, "Depth", L"Depth", 0.5f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Sync beside the Rate knob, the knobs in a row, bypass and the preset menu on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 616, 8),
    fx::onOffSwitch(kSync, 40, 72),
    fx::knob(kRate, 112, 32, "Knob", dsp::formatSyncedValue<dsp::formatLfoRate<dsp::kPhaserRate>>, kSync),
    fx::knob(kRange, 200, 32, "Knob", formatSweepRange),
    fx::knob(kStages, 288, 32, "Knob", formatStages),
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

    // Both units clear their stages and restart their sweeps at the floor; the
    // smoothers restart.
    void setSampleRate(float sampleRate) override;
    // Rate follows the Sync parameter; every other text is the table's.
    void getParameterDisplay(VstInt32 index, char* text) override;
    void resetRunningState() override;
    // Both sweeps go back to 100 Hz.
    void onTransportStart() override;
    // Tempo, rates, range and stage count, once per block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // A whole call with both units side by side in SSE2 lanes, giving the frames'
    // samples; false (nothing done) when a unit's states are not in step with the stage
    // count, as in the call after the count changed.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;

    const PhaserUnit& unit(int channel) const { return channel == 0 ? leftUnit : rightUnit; }

    enum Smoother { kSmoothBypass, kSmoothFeedback, kSmoothDepth, kNumSmoothers };

private:
    // The parameters' values as a call read them.
    struct CallInputs {
        float feedback, depth, bypass;
    };
    // The frames of a call through the lanes with N stages.
    template <std::size_t N, class T> void runLanes(const CallInputs& in, T** inputs, T** outputs, int count);

    PhaserUnit leftUnit;
    PhaserUnit rightUnit;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace sweepstage
