// Belltone, the ring modulator: both channels multiplied by one sine carrier of
// 2..2000 Hz and mixed with the unmodulated input.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

namespace belltone {

enum Param { kBypass, kRate, kMix, kNumParams };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'H'), "MF Belltone", "q18", "Belltone (*.q18)", 2};

// 2..2000 Hz along a square-law knob (501.5 Hz at the default).
inline constexpr auto& formatCarrierRate = fx::formatSquareLaw<1998.0f, 2.0f, fx::kHz0>;

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kRate, "Rate", L"Rate", 0.5f, formatCarrierRate},
    {kMix, "Mix", L"Mix", 1.0f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 280, 8),
    fx::knob(kRate, 24, 32, "Knob", formatCarrierRate),
    fx::knob(kMix, 112, 32, "Knob", fx::formatPercent),
    fx::presetMenu(224, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{312, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    // The mix jumps to its next value; the carrier runs on.
    void resetRunningState() override;
    // The carrier restarts at sin(0) = 0.
    void onTransportStart() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;

private:
    enum Smoother { kSmoothBypass, kSmoothMix, kNumSmoothers };

    dsp::Lfo carrier; // bipolar sine; its increment follows Rate at every frame, at the base's rate
    fx::SmootherBank<kNumSmoothers> smoothers;
    fx::LawCache carrierStep; // the carrier's increment
};

} // namespace belltone
