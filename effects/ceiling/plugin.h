// Ceiling, the lookahead limiter: input gain, then a limiter with threshold, release
// and clip ceiling, with input, gain-reduction and output meters.
#pragma once

#include "effects/dsp/limiter.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/metered_plugin.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace ceiling {

enum Param { kBypass, kInput, kClip, kThresh, kRelease, kNumParams };

// The meter bank's entries; entry 5 is never written.
enum Meter { kMeterInLeft, kMeterInRight, kMeterGain, kMeterOutLeft, kMeterOutRight };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', '4'), "MF Ceiling", "q05", "Ceiling (*.q05)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kInput, "Input", L"Input", 0.5f, fx::formatGainDb},
    {kClip, "Clip", L"Clip", 0.5f, fx::formatClipLevel},
    {kThresh, "Thresh", L"Thresh", 1.0f, fx::formatThreshold},
    {kRelease, "Release", L"Release", 0.0f, fx::formatReleaseTime},
};
static_assert(fx::isValidTable(kInfo, kParams));

// Gain and threshold above clip and release, the meters to their right (input pair,
// limiter gain, output pair), bypass and the preset menu at the right edge.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 384, 8),
    fx::knob(kInput, 24, 32, "KnobGain", fx::formatGainDb),
    fx::knob(kThresh, 112, 32, "Knob", fx::formatThreshold),
    fx::knob(kClip, 24, 136, "Knob", fx::formatClipLevel),
    fx::knob(kRelease, 112, 136, "Knob", fx::formatReleaseTime),
    fx::overloadLamp(kMeterInLeft, 238, 22),
    fx::overloadLamp(kMeterInRight, 245, 22),
    fx::levelMeter(kMeterInLeft, 238, 24),
    fx::levelMeter(kMeterInRight, 245, 24),
    fx::reductionMeter(kMeterGain, 253, 24, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(kMeterOutLeft, 262, 22),
    fx::overloadLamp(kMeterOutRight, 269, 22),
    fx::levelMeter(kMeterOutLeft, 262, 24),
    fx::levelMeter(kMeterOutRight, 269, 24),
    fx::presetMenu(344, 180),
};
inline constexpr fx::EditorLayout kEditorLayout{416, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The limiter's rate and lookahead (reported as the latency) and the smoothers,
    // which restart and take their next targets at once.
    void setSampleRate(float sampleRate) override;
    // The meters to their reset values and a jump of every smoother but the bypass.
    void resetRunningState() override;
    // The release is read once per block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // Puts back any state a non-finite sample or parameter made non-finite, then
    // publishes the meters.
    void endBlock() override;

    enum Smoother { kSmoothBypass, kSmoothInput, kSmoothClip, kSmoothThresh, kNumSmoothers };

private:
    float rate = 44100.0f;
    dsp::LookaheadLimiter limiter;
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache release;
};

} // namespace ceiling
