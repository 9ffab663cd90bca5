// Sibilo, the split-band de-esser: a three-band crossover whose mid band (the
// sibilance range) goes through a compressor keyed on itself, summed back with the
// untouched low and high bands; Listen plays the compressed mid band alone.
#pragma once

#include "effects/dsp/crossover.h"
#include "effects/dsp/dynamics.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace sibilo {

enum Param { kBypass, kListen, kInput, kFreqLo, kFreqHi, kThresh, kAmount, kAttack, kRelease, kNumParams };

// The meter bank's entries; entry 5 is never written.
enum Meter { kMeterInLeft, kMeterInRight, kMeterGain, kMeterOutLeft, kMeterOutRight };

// Threshold (1 - v)*-80 dB, exactly 0 dB at the top of the knob.
float thresholdDb(float v);

void formatBandThreshold(float v, char* text);                                           // 0..-80 dB
inline constexpr auto& formatBandLowFreq = fx::formatCubicLaw<9000.0f, 1000.0f>;         // 1..10 kHz
inline constexpr auto& formatBandHighFreq = fx::formatCubicLaw<13500.0f, 1500.0f>;       // 1.5..15 kHz
inline constexpr auto& formatBandAttack = fx::formatSquareLaw<99.0f, 1.0f, fx::kMs1>;    // 1..100 ms
inline constexpr auto& formatBandRelease = fx::formatSquareLaw<200.0f, 50.0f, fx::kMs1>; // 50..250 ms

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'M'), "MF Sibilo", "q23", "Sibilo (*.q23)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kListen, "Listen", L"Listen", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kFreqLo, "FreqLo", L"FreqLo", 0.48074985f, formatBandLowFreq}, // 2000 Hz
    {kFreqHi, "FreqHi", L"FreqHi", 0.8570939f, formatBandHighFreq}, // 10000 Hz
    {kThresh, "Thresh", L"Thresh", 1.0f, formatBandThreshold},
    {kAmount, "Amount", L"Amount", 0.5f, fx::formatPercent},
    {kAttack, "Attack", L"Attack", 0.0f, formatBandAttack},
    {kRelease, "Release", L"Release", 0.0f, formatBandRelease},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The editor: input and the compressor's knobs in two rows, Listen under the input,
// the meters to the right, the bypass and the preset menu at the right edge.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 576, 8),
    fx::onOffSwitch(kListen, 24, 176),
    fx::knob(kInput, 24, 32, "KnobGain", fx::formatGainDb),
    fx::knob(kThresh, 112, 32, "Knob", formatBandThreshold),
    fx::knob(kAmount, 200, 32, "Knob", fx::formatPercent),
    fx::knob(kAttack, 288, 32, "Knob", formatBandAttack),
    fx::knob(kFreqLo, 112, 136, "Knob", formatBandLowFreq),
    fx::knob(kFreqHi, 200, 136, "Knob", formatBandHighFreq),
    fx::knob(kRelease, 288, 136, "Knob", formatBandRelease),
    fx::overloadLamp(kMeterInLeft, 414, 22),
    fx::overloadLamp(kMeterInRight, 421, 22),
    fx::levelMeter(kMeterInLeft, 414, 24),
    fx::levelMeter(kMeterInRight, 421, 24),
    fx::reductionMeter(kMeterGain, 429, 24, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(kMeterOutLeft, 438, 22),
    fx::overloadLamp(kMeterOutRight, 445, 22),
    fx::levelMeter(kMeterOutLeft, 438, 24),
    fx::levelMeter(kMeterOutRight, 445, 24),
    fx::presetMenu(528, 180),
};
inline constexpr fx::EditorLayout kEditorLayout{608, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The compressor's rate and the smoothers; the crossover and the follower keep
    // their state.
    void setSampleRate(float sampleRate) override;
    void resetRunningState() override;
    // Attack and release from their knobs, once per block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;
    // A whole call while every smoother rests and the crossover's sections may run in
    // lanes for it: per chunk the input gain and meter, the crossover, the compressor
    // frame by frame on the mid band, then the sum, the bypass, the output meters and
    // the clip two frames at a time. Otherwise false, and the frames run.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

    enum Smoother {
        kSmoothBypass,
        kSmoothInput,
        kSmoothLower,
        kSmoothUpper,
        kSmoothThresh,
        kSmoothSlope,
        kNumSmoothers
    };

private:
    float rate = 44100.0f;
    dsp::ThreeBandCrossover crossover;
    dsp::CompressorGain compressor;
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache attack, release;
};

} // namespace sibilo
