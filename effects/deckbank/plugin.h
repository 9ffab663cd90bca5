// Deckbank, the DJ equaliser: after an input gain a three-band Linkwitz-Riley split,
// each band scaled from silence to +6 dB or cut at once by its kill switch, then
// summed again (an all-pass at the centre gains).
#pragma once

#include "effects/dsp/crossover.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace deckbank {

enum Param {
    kBypass,
    kInput,
    kFreqLo,
    kFreqHi,
    kGainLo,
    kGainMid,
    kGainHi,
    kKillLo,
    kKillMid,
    kKillHi,
    kNumParams
};

// The crossover frequencies' texts, cubic like their laws (50..5000 Hz and 200..18000 Hz).
inline constexpr auto& formatCrossoverLowFreq = fx::formatCubicLaw<4950.0f, 50.0f>;
inline constexpr auto& formatCrossoverHighFreq = fx::formatCubicLaw<17800.0f, 200.0f>;
// A band's gain 2v in dB: "-inf" at 0, 0.0 dB at the centre, +6.0 dB at the top.
inline constexpr auto& formatBandGain = fx::formatLevel<fx::LevelLaw::doubled, fx::kDb1>;

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'P'), "MF Deckbank", "q26", "Deckbank (*.q26)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kFreqLo, "FreqLo", L"FreqLo", 0.34314284f, formatCrossoverLowFreq}, // 250 Hz
    {kFreqHi, "FreqHi", L"FreqHi", 0.505556f, formatCrossoverHighFreq},  // 2500 Hz
    {kGainLo, "GainLo", L"GainLo", 0.5f, formatBandGain},
    {kGainMid, "GainMid", L"GainMid", 0.5f, formatBandGain},
    {kGainHi, "GainHi", L"GainHi", 0.5f, formatBandGain},
    {kKillLo, "KillLo", L"KillLo", 0.0f, fx::formatSwitch},
    {kKillMid, "KillMid", L"KillMid", 0.0f, fx::formatSwitch},
    {kKillHi, "KillHi", L"KillHi", 0.0f, fx::formatSwitch},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Input and the three band gains along the top; under them the kill switches stacked at
// the left and the two crossovers below the low and mid gains.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 340, 196),
    fx::knob(kInput, 24, 32, "KnobInput", fx::formatGainDb),
    fx::knob(kGainLo, 112, 32, "Knob", formatBandGain),
    fx::knob(kGainMid, 200, 32, "Knob", formatBandGain),
    fx::knob(kGainHi, 288, 32, "Knob", formatBandGain),
    fx::knob(kFreqLo, 112, 136, "Knob", formatCrossoverLowFreq),
    fx::knob(kFreqHi, 200, 136, "Knob", formatCrossoverHighFreq),
    fx::onOffSwitch(kKillLo, 24, 144),
    fx::onOffSwitch(kKillMid, 24, 168),
    fx::onOffSwitch(kKillHi, 24, 192),
    fx::presetMenu(300, 148),
};
inline constexpr fx::EditorLayout kEditorLayout{384, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart and take their next targets at once; the crossover runs on.
    void setSampleRate(float sampleRate) override;
    // A jump of every smoother but the bypass.
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any crossover or smoother state a non-finite sample made non-finite.
    void endBlock() override;
    // A whole call while every smoother rests and the crossover's sections may run in
    // lanes for it: the crossover over each chunk, then the gains, the bypass and the
    // clip two frames at a time. Otherwise false, and the frames run.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

    enum Smoother {
        kSmoothBypass,
        kSmoothInput,
        kSmoothGainLo,
        kSmoothGainMid,
        kSmoothGainHi,
        kSmoothFreqLo,
        kSmoothFreqHi,
        kNumSmoothers
    };

private:
    float rate = 44100.0f;
    dsp::ThreeBandCrossover crossover;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace deckbank
