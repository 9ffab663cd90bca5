// Stripline2, the second channel strip: input gain with per-channel polarity
// inversion and input routing, high-pass and low-pass filters, a gate, a compressor
// and a four-band equaliser in one of three orders, and output gain, with input,
// output and compressor meters. No limiter and no latency.
#pragma once

#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/road.h"
#include "effects/strip/channel_strip.h"

namespace stripline2 {

enum Param {
    kBypass,
    kInput,
    kHpfOn,
    kHpfCut,
    kLpfOn,
    kLpfCut,
    kGceOrder,
    kEqOn,
    kLfFreq,
    kLfQ,
    kLfGain,
    kLmfFreq,
    kLmfQ,
    kLmfGain,
    kHmfFreq,
    kHmfQ,
    kHmfGain,
    kHfFreq,
    kHfGain,
    kGateOn,
    kGateThresh,
    kGateAttack,
    kGateHold,
    kGateRelease,
    kCompOn,
    kCompThresh,
    kCompRatio,
    kCompAttack,
    kCompRelease,
    kCompMakeup,
    kCompMix,
    kOutput,
    kInMode,
    kInvertL,
    kInvertR,
    kHfQ,
    kNumParams
};

// The meter bank's entries; entry 3 is never written (it answers 0).
enum Meter { kMeterInLeft, kMeterInRight, kMeterComp, kMeterUnused, kMeterOutLeft, kMeterOutRight };

// The input routing, by the InMode value: "Normal", "Swap L/R", "L Only", "R Only", "Mono Mix".
enum class Routing { normal, swap, leftOnly, rightOnly, monoMix };
inline constexpr auto& routingChoice = fx::stepChoice<0.2f, 0.4f, 0.6f, 0.8f>; // 0..4
Routing routingOf(float v);
void formatRoutingMode(float v, char* text);

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'O'), "MF Stripline2",
                                      "q25",      "Stripline2 (*.q25)",          2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kHpfOn, "HPFOn", L"HPFOn", 0.0f, fx::formatSwitch},
    {kHpfCut, "HPFCut", L"HPFCut", 0.0f, fx::formatHpfFreq},
    {kLpfOn, "LPFOn", L"LPFOn", 0.0f, fx::formatSwitch},
    {kLpfCut, "LPFCut", L"LPFCut", 1.0f, fx::formatLpfFreq},
    {kGceOrder, "GCEOrder", L"GCEOrder", 0.0f, fx::formatGceOrder},
    {kEqOn, "EQOn", L"EQOn", 0.0f, fx::formatSwitch},
    {kLfFreq, "LFFreq", L"LFFreq", 0.5f, fx::formatLfFreq},
    {kLfQ, "LFQ", L"LFQ", 0.0f, fx::formatPercent},
    {kLfGain, "LFGain", L"LFGain", 0.5f, fx::formatEqGain},
    {kLmfFreq, "LMFFreq", L"LMFFreq", 0.5f, fx::formatLmfFreq},
    {kLmfQ, "LMFQ", L"LMFQ", 0.0f, fx::formatPercent},
    {kLmfGain, "LMFGain", L"LMFGain", 0.5f, fx::formatEqGain},
    {kHmfFreq, "HMFFreq", L"HMFFreq", 0.5f, fx::formatHmfFreq},
    {kHmfQ, "HMFQ", L"HMFQ", 0.0f, fx::formatPercent},
    {kHmfGain, "HMFGain", L"HMFGain", 0.5f, fx::formatEqGain},
    {kHfFreq, "HFFreq", L"HFFreq", 0.5f, fx::formatHfFreq},
    {kHfGain, "HFGain", L"HFGain", 0.5f, fx::formatEqGain},
    {kGateOn, "GateOn", L"GateOn", 0.0f, fx::formatSwitch},
    {kGateThresh, "GTThresh", L"GTThresh", 0.0f, fx::formatThreshold},
    {kGateAttack, "GTAtt", L"GTAtt", 0.0f, fx::formatAttackTime},
    {kGateHold, "GTHold", L"GTHold", 0.0f, fx::formatHoldTime},
    {kGateRelease, "GTRel", L"GTRel", 0.0f, fx::formatReleaseTime},
    {kCompOn, "CompOn", L"CompOn", 0.0f, fx::formatSwitch},
    {kCompThresh, "CPThresh", L"CPThresh", 1.0f, fx::formatThreshold},
    {kCompRatio, "CPRatio", L"CPRatio", 0.0f, fx::formatRatio},
    {kCompAttack, "CPAtt", L"CPAtt", 0.0f, fx::formatAttackTime},
    {kCompRelease, "CPRel", L"CPRel", 0.0f, fx::formatReleaseTime},
    {kCompMakeup, "CPMakeup", L"CPMakeup", 0.0f, fx::formatMakeup},
    {kCompMix, "CPMix", L"CPMix", 1.0f, fx::formatPercent},
    {kOutput, "Output", L"Output", 0.5f, fx::formatGainDb},
    {kInMode, "InMode", L"InMode", 0.0f, formatRoutingMode},
    {kInvertL, "Invert L", L"InvertL", 0.0f, fx::formatSwitch},
    {kInvertR, "Invert R", L"InvertR", 0.0f, fx::formatSwitch},
    {kHfQ, "HFQ", L"HFQ", 0.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));
// The shared stages read parameters 0..31 and write meters 0..2, 4 and 5 by their shared names.
static_assert(strip::hasSharedParams(kParams) && static_cast<int>(kOutput) == strip::kOutput &&
              static_cast<int>(kMeterComp) == strip::kMeterComp &&
              static_cast<int>(kMeterOutLeft) == strip::kMeterOutLeft);

// The editor: gate, compressor and equaliser columns, filters and gains on the right
// with the polarity and routing switches, the meters between them, the order switch
// and bypass at the bottom left.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 24, 532),
    fx::multiSwitch(kGceOrder, 3, 24, 424, fx::gceOrderChoice),
    fx::onOffSwitch(kGateOn, 8, 8),
    fx::knob(kGateThresh, 24, 32, "KnobGate", fx::formatThreshold),
    fx::knob(kGateAttack, 24, 120, "KnobGate", fx::formatAttackTime),
    fx::knob(kGateHold, 24, 208, "KnobGate", fx::formatHoldTime),
    fx::knob(kGateRelease, 24, 296, "KnobGate", fx::formatReleaseTime),
    fx::onOffSwitch(kCompOn, 120, 8),
    fx::knob(kCompThresh, 136, 32, "KnobComp", fx::formatThreshold),
    fx::knob(kCompRatio, 136, 120, "KnobComp", fx::formatRatio),
    fx::knob(kCompAttack, 136, 208, "KnobComp", fx::formatAttackTime),
    fx::knob(kCompRelease, 136, 296, "KnobComp", fx::formatReleaseTime),
    fx::knob(kCompMakeup, 136, 384, "KnobComp", fx::formatMakeup),
    fx::knob(kCompMix, 136, 472, "KnobComp", fx::formatPercent),
    fx::onOffSwitch(kEqOn, 232, 8),
    fx::knob(kHfFreq, 248, 32, "KnobEQ2", fx::formatHfFreq),
    fx::knob(kHfQ, 320, 76, "KnobEQ2", fx::formatPercent),
    fx::knob(kHfGain, 392, 32, "KnobEQ2", fx::formatEqGain),
    fx::knob(kHmfFreq, 248, 164, "KnobEQ1", fx::formatHmfFreq),
    fx::knob(kHmfQ, 320, 208, "KnobEQ1", fx::formatPercent),
    fx::knob(kHmfGain, 392, 164, "KnobEQ1", fx::formatEqGain),
    fx::knob(kLmfFreq, 248, 296, "KnobEQ2", fx::formatLmfFreq),
    fx::knob(kLmfQ, 320, 340, "KnobEQ2", fx::formatPercent),
    fx::knob(kLmfGain, 392, 296, "KnobEQ2", fx::formatEqGain),
    fx::knob(kLfFreq, 248, 428, "KnobEQ1", fx::formatLfFreq),
    fx::knob(kLfQ, 320, 472, "KnobEQ1", fx::formatPercent),
    fx::knob(kLfGain, 392, 428, "KnobEQ1", fx::formatEqGain),
    fx::onOffSwitch(kHpfOn, 488, 8),
    fx::knob(kHpfCut, 504, 32, "KnobFilter", fx::formatHpfFreq),
    fx::onOffSwitch(kLpfOn, 600, 8),
    fx::knob(kLpfCut, 616, 32, "KnobFilter", fx::formatLpfFreq),
    fx::knob(kInput, 504, 164, "KnobGain", fx::formatGainDb),
    fx::knob(kOutput, 616, 164, "KnobGain", fx::formatGainDb),
    fx::onOffSwitch(kInvertL, 602, 296),
    fx::onOffSwitch(kInvertR, 602, 320),
    fx::multiSwitch(kInMode, 5, 602, 392, routingChoice),
    fx::overloadLamp(kMeterInLeft, 518, 302),
    fx::overloadLamp(kMeterInRight, 525, 302),
    fx::levelMeter(kMeterInLeft, 518, 304),
    fx::levelMeter(kMeterInRight, 525, 304),
    fx::reductionMeter(kMeterComp, 533, 304, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(kMeterOutLeft, 542, 302),
    fx::overloadLamp(kMeterOutRight, 549, 302),
    fx::levelMeter(kMeterOutLeft, 542, 304),
    fx::levelMeter(kMeterOutRight, 549, 304),
    fx::presetMenu(516, 516),
};
inline constexpr fx::EditorLayout kEditorLayout{704, 576, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, strip::ChannelStrip<strip::kNumSharedSmoothers>>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While the strip only scales its channels (every stage off or at rest, the routing
    // normal), the whole call four frames at a time; else false.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);

private:
    // The inversions and the routing, between the input meters and the filters.
    void routeInput(float& L, float& R) const;
};

} // namespace stripline2
