// Grinder, the bit crusher: every sample truncated to a grid of 2^-k (16 bits down
// to 1), then optionally held for N frames (1..64), which lowers the sample rate to
// fs/N.
#pragma once

#include "effects/framework/editor_base.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/road.h"

#include <atomic>
#include <cstdint>

namespace grinder {

enum Param { kBypass, kCrush, kDecimate, kNumParams };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'G'), "MF Grinder", "q17", "Grinder (*.q17)", 2};

// The laws: bits k = 16 at Crush 0 down to 1 at 1; hold length N = 1 at Decimate 0
// up to 64 at 1. Both truncate toward zero.
int bitsOf(float crush);
int holdLengthOf(float decimate);

// "16 bits" .. "2 bits", "1 bit".
void formatBitDepth(float v, char* text);
// The hold length, "1 x" .. "64 x": the range the panel shows (the displays show the
// resulting rate, which depends on the sample rate).
void formatHoldLength(float v, char* text);
// "%.0f Hz" of the sample rate divided by the hold length.
void formatHoldRateAt(float v, char* text, float sampleRate);
// The value display's converter, with the plug-in as user data; nothing without it.
void formatHoldRate(float v, char* text, void* plugin);

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kCrush, "Crush", L"Crush", 0.0f, formatBitDepth},
    {kDecimate, "Decimate", L"Decimate", 0.0f, formatHoldLength}, // getParameterDisplay shows the rate
};
static_assert(fx::isValidTable(kInfo, kParams));

inline constexpr fx::ControlRow kControls[] = {
    fx::onOffSwitch(kBypass, 280, 8),
    fx::knob(kCrush, 24, 32, "Knob", formatBitDepth),
    fx::knob(kDecimate, 112, 32, "Knob", formatHoldLength), // the Editor shows the rate
    fx::presetMenu(224, 76),
};
inline constexpr fx::EditorLayout kEditorLayout{312, 136, kControls};
static_assert(fx::isValidLayout(kEditorLayout, kNumParams));

// The run of held samples: the first frame's samples stand for the whole run.
struct Hold {
    int32_t count = 0;
    float left = 0.0f;
    float right = 0.0f;

    // One frame's crushed samples in place, held for a run of `length` frames (> 1).
    // At or past a length that a parameter change has just shortened, the run ends.
    void apply(float& l, float& r, int length)
    {
        if (count == 0) {
            left = l;
            right = r;
        }
        if (++count >= length)
            count = 0;
        l = left;
        r = right;
    }
};

class Plugin final : public fx::Road<Plugin>
{
public:
    explicit Plugin(audioMasterCallback audioMaster);

    void setSampleRate(float sampleRate) override;
    // The hold starts afresh.
    void resetRunningState() override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    // While the bypass rests: the call's frames four at a time, as processSample makes them.
    template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
    void endBlock() override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    // The sample rate as the editor's thread reads it for the Decimate display.
    float displayRate() const { return rateForDisplay.load(std::memory_order_relaxed); }

private:
    enum Smoother { kSmoothBypass, kNumSmoothers };

    // The grid and its step (2^bits and 2^-bits) and the hold length, as the knobs are
    // set now.
    struct Laws {
        float scale, step;
        int holdLength;
    };
    Laws laws();

    float scaleL = 65536.0f;
    float scaleR = 65536.0f;
    fx::LawCache gridScale, gridStep, holdLength;
    fx::SmootherBank<kNumSmoothers> smoothers;
    Hold hold;
    std::atomic<float> rateForDisplay{44100.0f};
};

// The table's editor, whose Decimate display reads the plug-in's sample rate.
class Editor : public fx::EditorBase
{
public:
    Editor(Plugin* plugin, float scalingFactor, bool slowMeters);
    bool open(void* parentWindow) override;

private:
    Plugin* owner;
};

} // namespace grinder
