// Slapback, the ping-pong delay of the mono sum: two delay lines of one length in a
// loop give two alternating echo taps, each filtered, spread across the channels by a
// width control and mixed with the input by an equal-power law.
#pragma once

#include "effects/dsp/echo_tone.h"
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace slapback {

enum Param { kBypass, kSync, kTime, kFeedback, kCutHP, kCutLP, kWidth, kMix, kNumParams };

// The longest time between two echoes; a longer one (a slow tempo with Sync on) stops here.
inline constexpr float kCapacityMs = 6000.0f;

// "%.0f Hz" of v*v*v*19990 + 10: 10 Hz at 0, 20000 Hz at 1.
inline constexpr auto& formatCutoff = fx::formatCubicLaw<19990.0f, 10.0f>;
// The time as the free law shows it (the host's text follows Sync).
void formatFreeDelayTime(float v, char* text);

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'B'), "MF Slapback", "q12", "Slapback (*.q12)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kTime, "Time", L"Time", 0.0f, formatFreeDelayTime},
    {kFeedback, "Feedback", L"Feedback", 0.0f, fx::formatPercent},
    {kCutHP, "Low Cut", L"CutHP", 0.0f, formatCutoff},
    {kCutLP, "High Cut", L"CutLP", 1.0f, formatCutoff},
    {kWidth, "Width", L"Width", 0.5f, fx::formatBipolarPercent},
    {kMix, "Mix", L"Mix", 0.5f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// One row of knobs; the time's display follows the Sync switch on screen.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 720, 8),
    fx::onOffSwitch(kSync, 40, 72),
    fx::knob(kTime, 112, 32, "Knob", dsp::formatSyncedValue<dsp::formatDelayTime>, kSync),
    fx::knob(kFeedback, 200, 32, "Knob", fx::formatPercent),
    fx::knob(kCutHP, 288, 32, "Knob", formatCutoff),
    fx::knob(kCutLP, 376, 32, "Knob", formatCutoff),
    fx::knob(kWidth, 464, 32, "Knob", fx::formatBipolarPercent),
    fx::knob(kMix, 552, 32, "Knob", fx::formatPercent),
    fx::presetMenu(664, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{752, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // Rebuilds (and so empties) both lines at the rate and restarts the smoothers.
    void setSampleRate(float sampleRate) override;
    // The time follows Sync; the rest as the table says.
    void getParameterDisplay(VstInt32 index, char* text) override;
    // A jump of every smoother but the bypass.
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any filter or smoother state a non-finite input made non-finite.
    void endBlock() override;
    // A whole call while every smoother rests, the lines are at least a chunk long and
    // no refresh of the tone sections in it changes them: each chunk's line reads and
    // writes, tone sections and mix as passes over the chunk, the samples of the frames.
    // Otherwise false, and the frames run.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

    enum Smoother {
        kSmoothBypass,
        kSmoothFeedback,
        kSmoothWidth,
        kSmoothMix,
        kSmoothLowCut,
        kSmoothHighCut,
        kNumSmoothers
    };

    // Line A (0) or B (1).
    dsp::FeedbackDelayPair::Lane line(int which) const { return lines.lane(which); }

private:
    // Both lines' length as the Sync switch and the Time knob set it.
    void setLength();
    // One chunk of a whole call at the feedback f: the inputs as floats in left and right
    // (as forEachChunk gives them), the outputs to the host.
    template <class T>
    void runChunk(const float* left, const float* right, T* outLeft, T* outRight, int count, float f,
                  const dsp::EchoMix& mix);

    dsp::CallTempo hostTempo; // the tempo once per process call
    float rate = 44100.0f;
    // Lane 0 is line A, lane 1 line B: A takes the input sum and B's fed-back output; B
    // takes A's. Their own feedback stays 0: the plug-in closes the loop through lastB.
    // Both always have one length, so they step at one position.
    dsp::FeedbackDelayPair lines;
    float lastB = 0.0f;
    dsp::EchoTone tone; // chain A on tap A, chain B on tap B
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache mixCos, mixSin;
    fx::LawCache freeTime; // the time while not synced, by its knob
};

} // namespace slapback
