// Tonesource, the signal generator: a sine, pink noise or white noise added at an
// adjustable level to both channels of the input.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"
#include "noise_source.h"

namespace tonesource {

enum Param { kBypass, kFreq, kLevel, kFunction, kNumParams };

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'E'), "MF Tonesource",
                                      "q15",      "Tonesource (*.q15)",          2};

// 20..20000 Hz along a cubic knob (440 Hz at the default).
inline constexpr auto& formatCutFreq = fx::formatCubicLaw<19980.0f, 20.0f>;
// The gain v*v in dB, "-inf" at 0.
inline constexpr auto& formatGenLevel = fx::formatLevel<fx::LevelLaw::square, fx::kDb2>;

// What the generator plays, from the Function value (cuts 0.3 and 0.6).
enum class Function { sine, pink, white };
inline constexpr auto& functionChoice = fx::stepChoice<0.3f, 0.6f>;
Function functionOf(float v);
// "Sine", "Pink" or "White" by the function thresholds.
void formatFunction(float v, char* text);

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kFreq, "Freq", L"Freq", 0.276f, formatCutFreq},
    {kLevel, "Level", L"Level", 0.0f, formatGenLevel},
    {kFunction, "Function", L"Function", 0.0f, formatFunction},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 8, 8),
    fx::knob(kFreq, 112, 32, "Knob", formatCutFreq),
    fx::knob(kLevel, 200, 32, "Knob", formatGenLevel),
    fx::multiSwitch(kFunction, 3, 288, 32, functionChoice),
    fx::presetMenu(32, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{416, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    // The frequency and the level jump to their next values.
    void resetRunningState() override;
    // The sine restarts at phase 0, rising from a zero crossing.
    void onTransportStart() override;
    // The noise draws from the rendering thread's generator during the block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While every smoother rests: the call's frames four at a time, as processSample
    // makes them.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;

private:
    enum Smoother { kSmoothBypass, kSmoothFreq, kSmoothLevel, kNumSmoothers };

    // What the Function switch plays now, and the sine's phase step at a frequency.
    Function function();
    float toneIncrement(float hz);

    NoiseSource noise;
    dsp::Lfo tone; // bipolar sine at audio rate
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache toneStep; // the sine's increment, by the smoothed frequency
    fx::LawCache source;   // the Function step
};

} // namespace tonesource
