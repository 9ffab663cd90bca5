// Hallway, the reverb: the input through a high-pass and a low-pass into the plate
// reverberator, mixed linearly with the dry signal; the predelay can follow the host's
// tempo.
#pragma once

#include "effects/dsp/biquad.h"
#include "effects/dsp/tempo_sync.h"
#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"
#include "plate_reverb.h"

namespace hallway {

enum Param {
    kBypass,
    kSync,
    kPredelay,
    kLowCut,
    kHighCut,
    kRoomsize,
    kDamping,
    kWidth,
    kMix,
    kDensity,
    kNumParams
};

// "%.0f Hz" of the input filters' square laws: 10..2000 Hz and 1000..20000 Hz.
inline constexpr auto& formatLowCut = fx::formatSquareLaw<1990.0f, 10.0f, fx::kHz0>;
inline constexpr auto& formatHighCut = fx::formatSquareLaw<19000.0f, 1000.0f, fx::kHz0>;
// The predelay as the free law shows it (the host's text follows Sync).
void formatFreePredelay(float v, char* text);

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'C'), "MF Hallway", "q13", "Hallway (*.q13)", 2};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kSync, "Sync", L"Sync", 0.0f, fx::formatSwitch},
    {kPredelay, "Predelay", L"Predelay", 0.0f, formatFreePredelay},
    {kLowCut, "Low Cut", L"LowCut", 0.0f, formatLowCut},
    {kHighCut, "High Cut", L"HighCut", 1.0f, formatHighCut},
    {kRoomsize, "Roomsize", L"Roomsize", 0.5f, fx::formatPercent},
    {kDamping, "Damping", L"Damping", 0.5f, fx::formatPercent},
    {kWidth, "Width", L"Width", 1.0f, fx::formatPercent},
    {kMix, "Mix", L"Mix", 0.5f, fx::formatPercent},
    {kDensity, "Density", L"Density", 0.5f, fx::formatPercent},
};
static_assert(fx::isValidTable(kInfo, kParams));

// The room on the top row; predelay and input filters below it, Sync at the left.
// The controls are created in this order.
inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 428, 196),
    fx::knob(kRoomsize, 24, 32, "Knob", fx::formatPercent),
    fx::knob(kDamping, 112, 32, "Knob", fx::formatPercent),
    fx::knob(kDensity, 200, 32, "Knob", fx::formatPercent),
    fx::knob(kWidth, 288, 32, "Knob", fx::formatPercent),
    fx::knob(kMix, 376, 32, "Knob", fx::formatPercent),
    fx::onOffSwitch(kSync, 24, 176),
    fx::knob(kPredelay, 112, 136, "Knob", dsp::formatSyncedValue<dsp::formatPredelay>, kSync),
    fx::knob(kLowCut, 200, 136, "Knob", formatLowCut),
    fx::knob(kHighCut, 288, 136, "Knob", formatHighCut),
    fx::presetMenu(388, 144),
};
inline constexpr fx::EditorLayout kEditorLayout{472, 240, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    // The smoothers restart at the rate; the reverberator keeps its own rate and its
    // tail, and the filters their state.
    void setSampleRate(float sampleRate) override;
    // The predelay follows Sync; the rest as the table says.
    void getParameterDisplay(VstInt32 index, char* text) override;
    // A jump of every smoother but the bypass. The tail rings on.
    void resetRunningState() override;
    // Predelay (at the host's tempo), Roomsize and Damping reach the reverberator once
    // per block.
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While every smoother rests and the input filters keep their float form, a whole
    // call four frames at a time (PlateFours), the filters of both channels side by side.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    // Puts back any filter or smoother state a non-finite input made non-finite (the
    // reverberator lets none in).
    void endBlock() override;

    enum Smoother {
        kSmoothBypass,
        kSmoothDensity,
        kSmoothWidth,
        kSmoothMix,
        kSmoothLowCut,
        kSmoothHighCut,
        kNumSmoothers
    };

    const PlateReverb& reverb() const { return core; }

private:
    // processSample up to the bypass crossfade: the input filters, the reverberator and
    // the mix, on the frame in place.
    void wetFrame(float& left, float& right);
    // Both channels through their high-pass and low-pass in place, at the smoothed
    // corners lc and hc (normalised), which the sections read when they refresh.
    void filterInput(float lc, float hc, float& left, float& right);

    float rate = 44100.0f;
    PlateReverb core; // about 5.8 MB of lines, inside the plug-in object
    dsp::BiquadHighPass highPassL, highPassR;
    dsp::BiquadLowPass lowPassL, lowPassR;
    fx::SmootherBank<kNumSmoothers> smoothers;
};

} // namespace hallway
