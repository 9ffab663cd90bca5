// Sieve, the multimode filter: low-pass, high-pass, band-pass or band-stop at one
// smoothed cutoff, 12 to 48 dB per octave from one to four Butterworth sections per
// channel in series.
#pragma once

#include "band_stop_section.h"
#include "effects/dsp/biquad.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

#include <array>

namespace sieve {

enum Param { kBypass, kMode, kSlope, kCut, kNumParams };

enum FilterMode { kLowPass, kHighPass, kBandPass, kBandStop };

// A four-way choice by the thresholds 0.25, 0.5 and 0.75: 0..3.
constexpr int fourWayStep(float v)
{
    return v < 0.25f ? 0 : (v < 0.5f ? 1 : (v < 0.75f ? 2 : 3));
}

void formatFilterMode(float v, char* text); // "LowPass", "HighPass", "BandPass", "BandStop"
void formatSlope(float v, char* text);      // "12 dB/oct" .. "48 dB/oct"
inline constexpr auto& formatCutoff = fx::formatCubicLaw<19990.0f, 10.0f>; // 10..20000 Hz

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'D'), "MF Sieve", "q14", "Sieve (*.q14)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kMode, "Mode", L"Mode", 0.0f, formatFilterMode},
    {kSlope, "Slope", L"Slope", 0.0f, formatSlope},
    {kCut, "Cut", L"Cut", 0.5f, formatCutoff},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 224, 156),
    fx::knob(kCut, 24, 32, "Knob", formatCutoff),
    fx::multiSwitch(kMode, 4, 112, 32, fourWayStep),
    fx::multiSwitch(kSlope, 4, 224, 32, fourWayStep),
    fx::presetMenu(36, 140),
};
inline constexpr fx::EditorLayout kEditorLayout{312, 200, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart; the sections keep their state and meet the new rate
    // through the cutoff's frequency term at their next refresh.
    void setSampleRate(float sampleRate) override;
    // The cut's smoother jumps (the bypass glides).
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any section or smoother state a non-finite sample made non-finite.
    void endBlock() override;

    enum Smoother { kSmoothBypass, kSmoothCut, kNumSmoothers };

    static constexpr int kMaxSections = 4;

private:
    // One cascade: up to four sections per channel, index [channel][section]. A section
    // above the current slope, and every cascade not selected, keeps its histories and
    // counter as they were when it last ran.
    template <class Section> using Cascade = std::array<std::array<Section, kMaxSections>, 2>;

    float rate = 44100.0f;
    Cascade<dsp::BiquadLowPass> lowPass;
    Cascade<dsp::BiquadHighPass> highPass;
    Cascade<dsp::BandSplit> bandPass;
    Cascade<BandStopSection> bandStop;
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache modeStep, slopeStep; // the steps of Mode and Slope
};

} // namespace sieve
