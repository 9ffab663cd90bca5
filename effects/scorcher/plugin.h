// Scorcher, the overdrive: each channel raised to eight times the host rate by zero
// stuffing, low-passed, driven into a soft clipper, scaled by the level, low-passed
// again and taken back to the host rate by keeping the first of every eight samples.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

#include <array>
#include <cmath>

namespace scorcher {

enum Param { kBypass, kDrive, kLevel, kNumParams };

inline constexpr auto& formatLevel = fx::formatLevel<fx::LevelLaw::square>; // dB of v*v, "-inf" at 0

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'L'), "MF Scorcher", "q22", "Scorcher (*.q22)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kDrive, "Drive", L"Drive", 0.0f, fx::formatPercent},
    {kLevel, "Level", L"Level", 1.0f, formatLevel},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 280, 8),
    fx::knob(kDrive, 24, 32, "Knob", fx::formatPercent),
    fx::knob(kLevel, 112, 32, "Knob", formatLevel),
    fx::presetMenu(224, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{312, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// The raised rate, as a multiple of the host rate.
inline constexpr int kOversampling = 8;
// The corner of every section at the raised rate.
inline constexpr float kCornerHz = 17000.0f;

// Slope 2 at 0, reaching +-1 at +-1 with slope 0, flat beyond.
inline float softClip(float x)
{
    if (x > 1.0f)
        return 1.0f;
    if (x < -1.0f)
        return -1.0f;
    return (2.0f - std::fabs(x)) * x;
}

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart; every section gets the corner for the new rate (the
    // histories stay).
    void setSampleRate(float sampleRate) override;
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;
    // A whole call while the smoothers rest, every sample is finite and bounded and no
    // refresh of the sections in it changes them: the eight sections in lanes (see
    // CascadeLanes), then the bypass and the clip four frames at a time. Otherwise
    // false, and the frames run.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

    enum Smoother { kSmoothBypass, kSmoothDrive, kSmoothLevel, kNumSmoothers };

private:
    // Two low-pass sections in series, one channel's filter before or after the clipper.
    struct Pair {
        std::array<dsp::BiquadLowPass, 2> sections;
        float process(float x) { return sections[1].process(sections[0].process(x)); }
    };
    // One channel at the raised rate: returns the first of the eight sub-samples.
    float overdrive(Pair& pre, Pair& post, float x, float drive, float level);

    std::array<Pair, 2> pre;  // left, right
    std::array<Pair, 2> post; // left, right
    // The last whole-call chunk's flushes changed outputs (a decay into silence): the
    // next one steps exactly at once rather than ahead.
    bool flushedLately = false;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace scorcher
