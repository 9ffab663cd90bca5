// Stripline, the channel strip: input gain, high-pass and low-pass filters, a gate, a
// compressor and a four-band equaliser in one of three orders, output gain and a
// lookahead limiter, with input, output and gain-reduction meters.
#pragma once

#include "effects/dsp/limiter.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/road.h"
#include "effects/strip/channel_strip.h"

namespace stripline {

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
    kLimitOn,
    kLimitThresh,
    kLimitRelease,
    kLimitClip,
    kHfQ,
    kNumParams
};

// The meter bank's entries, in the order the editor fetches them.
enum Meter { kMeterInLeft, kMeterInRight, kMeterComp, kMeterLimit, kMeterOutLeft, kMeterOutRight };

inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', '0'), "MF Stripline",
                                      "q01",      "Stripline (*.q01)",           2};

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
    {kLimitOn, "LimitOn", L"LimitOn", 0.0f, fx::formatSwitch},
    {kLimitThresh, "LMThresh", L"LMThresh", 1.0f, fx::formatThreshold},
    {kLimitRelease, "LMRel", L"LMRel", 0.0f, fx::formatReleaseTime},
    {kLimitClip, "LMClip", L"LMClip", 0.5f, fx::formatClipLevel},
    {kHfQ, "HFQ", L"HFQ", 0.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));
// The shared stages read parameters 0..31 and write meters 0..2, 4 and 5 by their shared names.
static_assert(strip::hasSharedParams(kParams) && static_cast<int>(kOutput) == strip::kOutput &&
              static_cast<int>(kMeterComp) == strip::kMeterComp &&
              static_cast<int>(kMeterOutLeft) == strip::kMeterOutLeft);

// The editor: gate, compressor and equaliser columns, filters, gains and limiter on
// the right, the meters between them, the order switch and bypass at the bottom left.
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
    fx::onOffSwitch(kLimitOn, 600, 272),
    fx::knob(kLimitThresh, 616, 296, "KnobLimiter", fx::formatThreshold),
    fx::knob(kLimitRelease, 616, 384, "KnobLimiter", fx::formatReleaseTime),
    fx::knob(kLimitClip, 616, 472, "KnobLimiter", fx::formatClipLevel),
    fx::overloadLamp(kMeterInLeft, 515, 302),
    fx::overloadLamp(kMeterInRight, 522, 302),
    fx::levelMeter(kMeterInLeft, 515, 304),
    fx::levelMeter(kMeterInRight, 522, 304),
    fx::reductionMeter(kMeterComp, 530, 304, "MeterOff", "MeterGR"),
    fx::reductionMeter(kMeterLimit, 537, 304, "MeterOff", "MeterGR"),
    fx::overloadLamp(kMeterOutLeft, 545, 302),
    fx::overloadLamp(kMeterOutRight, 552, 302),
    fx::levelMeter(kMeterOutLeft, 545, 304),
    fx::levelMeter(kMeterOutRight, 552, 304),
    fx::presetMenu(516, 516),
};
inline constexpr fx::EditorLayout kEditorLayout{704, 576, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// The limiter's smoothers follow the strips' shared ones.
enum LimiterSmoother { kSmoothLimitThresh = strip::kNumSharedSmoothers, kSmoothClip, kNumSmoothers };

class Plugin final : public fx::Road<Plugin, strip::ChannelStrip<kNumSmoothers>>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The shared stages' rates and smoothers, and the limiter's lookahead (reported as
    // the latency).
    void setSampleRate(float sampleRate) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While the strip only scales its channels and the limiter, off, only delays them
    // (its detector at rest under the threshold), the whole call four frames at a time;
    // else false.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;

private:
    // The output gain and the limiter, on and bypassed as the frame read them.
    void outputStage(float& L, float& R, bool limitOn, float bypass);
    // `count` frames (4, or 1 in lane 0) into the limiter's lines from frame `first` of the
    // call on, and the frames a lookahead earlier out of them.
    [[gnu::always_inline]] inline void delayFrames(__m128& L, __m128& R, int first, int count);
    // The same where the frames or those a lookahead earlier reach past the lines' end.
    [[gnu::noinline]] void delayFramesAcrossLineEnd(__m128& L, __m128& R, uint32_t write, uint32_t read,
                                                    int count);

    dsp::LookaheadLimiter limiter;
    fx::LawCache limitRelease;
};

} // namespace stripline
