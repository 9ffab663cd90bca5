// Toolbelt, the channel utility: polarity inversion, input routing (with a mid/side
// matrix), trim, panning through one of four pan laws, output level, an output
// mid/side matrix and a hard clip at 0 dBFS, with input and output peak meters.
#pragma once

#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_frames.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace toolbelt {

enum Param {
    kBypass,
    kTrim,
    kPan,
    kLevel,
    kInMode,
    kInvertL,
    kInvertR,
    kPanLaw,
    kMidSide,
    kHardClip,
    kNumParams
};

enum Meter { kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight };

// The input modes, by the InMode value (thresholds 0.1, 0.3, 0.5, 0.7, 0.9).
enum class InputMode { normal, swap, leftOnly, rightOnly, monoMix, midSide };
inline constexpr auto& inputModeChoice = fx::stepChoice<0.1f, 0.3f, 0.5f, 0.7f, 0.9f>;
InputMode inputModeStep(float v);
// The pan laws, by the Pan Law value (thresholds 0.25, 0.5, 0.75).
enum class PanLaw { inactive, constantPower, ssl45, linear };
inline constexpr auto& panLawChoice = fx::stepChoice<0.25f, 0.5f, 0.75f>;
PanLaw panLawOf(float v);

void formatInputMode(float v, char* text); // "Normal" .. "Mid/Side"
void formatPanLaw(float v, char* text);    // "Inactive", "ConstPwr", "SSL45", "Linear"
void formatPan(float v, char* text);       // "100 L" .. "C" .. "100 R"
inline constexpr auto& formatLevel = fx::formatLevel<fx::LevelLaw::square>; // dB of v*v, "-inf" at 0

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'F'), "MF Toolbelt", "q16", "Toolbelt (*.q16)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kTrim, "Trim", L"Trim", 0.5f, fx::formatGainDb},
    {kPan, "Pan", L"Pan", 0.5f, formatPan},
    {kLevel, "Level", L"Level", 1.0f, formatLevel},
    {kInMode, "InMode", L"InMode", 0.0f, formatInputMode},
    {kInvertL, "Invert L", L"InvertL", 0.0f, fx::formatSwitch},
    {kInvertR, "Invert R", L"InvertR", 0.0f, fx::formatSwitch},
    {kPanLaw, "Pan Law", L"PanLaw", 0.0f, formatPanLaw},
    {kMidSide, "Mid/Side", L"MidSide", 0.0f, fx::formatSwitch},
    {kHardClip, "HardClip", L"HardClip", 0.0f, fx::formatSwitch},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The editor: inversions and input mode on the left, the meters in the middle,
// the gain knobs, then the pan law, the output switches and the bypass on the right.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 384, 268),
    fx::onOffSwitch(kInvertL, 24, 32),
    fx::onOffSwitch(kInvertR, 24, 56),
    fx::multiSwitch(kInMode, 6, 24, 128, inputModeChoice),
    fx::multiSwitch(kPanLaw, 4, 384, 32, panLawChoice),
    fx::onOffSwitch(kMidSide, 384, 176),
    fx::onOffSwitch(kHardClip, 384, 200),
    fx::knob(kTrim, 272, 32, "Knob", fx::formatGainDb),
    fx::knob(kPan, 272, 120, "Knob", formatPan),
    fx::knob(kLevel, 272, 208, "Knob", formatLevel),
    fx::overloadLamp(kMeterInLeft, 174, 38),
    fx::overloadLamp(kMeterInRight, 181, 38),
    fx::levelMeter(kMeterInLeft, 174, 40),
    fx::levelMeter(kMeterInRight, 181, 40),
    fx::overloadLamp(kMeterOutLeft, 198, 38),
    fx::overloadLamp(kMeterOutRight, 205, 38),
    fx::levelMeter(kMeterOutLeft, 198, 40),
    fx::levelMeter(kMeterOutRight, 205, 40),
    fx::presetMenu(173, 252),
};
inline constexpr fx::EditorLayout kEditorLayout{496, 312, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While the utility only scales its channels (no inversion, routing, matrix or clip of
    // its own, every smoother at rest), the whole call four frames at a time; else false.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;

    enum Smoother { kSmoothBypass, kSmoothTrim, kSmoothPan, kSmoothLevel, kNumSmoothers };

private:
    // The two channel gains of the pan law at the smoothed position, formed again
    // only when either changes.
    void updatePanGains(float p, PanLaw law);

    fx::SmootherBank<kNumSmoothers> smoothers;
    float panPosition = 0.5f;
    PanLaw panLaw = PanLaw::inactive;
    bool panValid = false;
    float panLeft = 1.0f, panRight = 1.0f;
};

} // namespace toolbelt
