// Echoline, the stereo delay: a feedback delay line per channel whose echoes pass a
// high-pass and a low-pass filter and a width control before an equal-power mix, with
// the right channel linkable to the left and both times syncable to the host's tempo.
#pragma once

#include "effects/dsp/echo_tone.h"
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

#include <atomic>

namespace echoline {

enum Param {
    kBypass,
    kLink,
    kSync,
    kLTime,
    kLFBack,
    kRTime,
    kRFBack,
    kCutHP,
    kCutLP,
    kWidth,
    kMix,
    kNumParams
};

// The longest echo: a longer time (a slow tempo with Sync on) stops at this length.
inline constexpr float kCapacityMs = 6000.0f;

// "%.0f Hz" of v*v*v*19990 + 10: 10 Hz at 0, 20000 Hz at 1.
inline constexpr auto& formatCutoff = fx::formatCubicLaw<19990.0f, 10.0f>;
// A delay time as the free law shows it (the host's text adds Sync and Link).
void formatFreeDelayTime(float v, char* text);
// "Inactive" while the right channel follows the left, else the percentage.
void formatFeedback(float v, char* text, bool inactive);

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'A'), "MF Echoline", "q11", "Echoline (*.q11)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kLink, "Link", L"Link", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kLTime, "L Time", L"LTime", 0.0f, formatFreeDelayTime},
    {kLFBack, "L FBack", L"LFBack", 0.0f, fx::formatPercent},
    {kRTime, "R Time", L"RTime", 0.0f, formatFreeDelayTime},
    {kRFBack, "R FBack", L"RFBack", 0.0f, fx::formatPercent},
    {kCutHP, "Low Cut", L"CutHP", 0.0f, formatCutoff},
    {kCutLP, "High Cut", L"CutLP", 1.0f, formatCutoff},
    {kWidth, "Width", L"Width", 1.0f, fx::formatPercent},
    {kMix, "Mix", L"Mix", 0.5f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Times and feedbacks on the top row, the tone, width and mix below them, Link and
// Sync at the left; the time and right-feedback displays get their converters from
// the Editor (they read its link/sync flags).
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 520, 8),
    fx::onOffSwitch(kLink, 24, 152),
    fx::onOffSwitch(kSync, 24, 176),
    fx::knob(kLTime, 112, 32, "Knob", formatFreeDelayTime),
    fx::knob(kLFBack, 200, 32, "Knob", fx::formatPercent),
    fx::knob(kRTime, 288, 32, "Knob", formatFreeDelayTime),
    fx::knob(kRFBack, 376, 32, "Knob", fx::formatPercent),
    fx::knob(kCutHP, 112, 136, "Knob", formatCutoff),
    fx::knob(kCutLP, 200, 136, "Knob", formatCutoff),
    fx::knob(kWidth, 288, 136, "Knob", fx::formatPercent),
    fx::knob(kMix, 376, 136, "Knob", fx::formatPercent),
    fx::presetMenu(480, 180),
};
inline constexpr fx::EditorLayout kEditorLayout{552, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// What the editor's time and right-feedback displays read: the Link and Sync switches
// as the editor last saw them. Written by whichever thread sets a parameter, read by
// the displays on the user-interface thread.
struct DisplayFlags {
    std::atomic<bool> link{false};
    std::atomic<bool> sync{false};
};

// The editor's display converters; each writes nothing without its flags.
void formatLeftTime(float v, char* text, void* flags);
void formatRightTime(float v, char* text, void* flags);
void formatRightFeedback(float v, char* text, void* flags);

class Editor : public fx::EditorBase
{
public:
    Editor(fx::PluginBase* plugin, const float* defaults, float scalingFactor);

    // The table's window, then the flags from the switches and the flag-reading
    // converters on the time and right-feedback displays.
    bool open(void* parentWindow) override;
    // The flags follow Link and Sync.
    void setParameter(VstInt32 index, float value) override;

    const DisplayFlags& displayFlags() const { return flags; }

private:
    DisplayFlags flags;
};

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // Rebuilds (and so empties) both lines at the rate and restarts the smoothers; the
    // filters keep their state.
    void setSampleRate(float sampleRate) override;
    // The times follow Sync (and the right ones Link); the rest as the table says.
    void getParameterDisplay(VstInt32 index, char* text) override;
    // A jump of the tone, width and mix smoothers.
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any filter or smoother state a non-finite input made non-finite.
    void endBlock() override;
    // A whole call while every smoother rests and no refresh of the tone sections in it
    // changes them: for each chunk (no longer than either line, so its frames visit no
    // slot twice) the lines' reads, their writes, the tone sections in four lanes and
    // the mix as passes over the chunk. Otherwise false, and the frames run.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

    enum Smoother { kSmoothBypass, kSmoothLowCut, kSmoothHighCut, kSmoothWidth, kSmoothMix, kNumSmoothers };

    dsp::FeedbackDelayPair::Lane line(int channel) const { return lines.lane(channel); }

private:
    // The lines' lengths and feedbacks as the switches and knobs set them.
    void setLines();
    // One chunk of a whole call: the inputs as floats in left and right (as forEachChunk
    // gives them), the outputs to the host.
    template <class T>
    void runChunk(const float* left, const float* right, T* outLeft, T* outRight, int count,
                  const dsp::EchoMix& mix);

    dsp::CallTempo hostTempo; // the tempo once per process call
    float rate = 44100.0f;
    dsp::FeedbackDelayPair lines; // lane 0 left, lane 1 right
    dsp::EchoTone tone;           // chain A left, chain B right
    fx::SmootherBank<kNumSmoothers> smoothers;
    // The mix's cosine and sine, formed again only while the mix moves; the free times
    // and the feedbacks by their knobs.
    fx::LawCache mixCos, mixSin, freeTimeL, freeTimeR, feedbackL, feedbackR;
};

} // namespace echoline
