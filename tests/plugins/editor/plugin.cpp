// The editor's test effect: drive, a hard limiter at the threshold, mix and the
// bypass crossfade, with peak and gain meters.
#include "plugin.h"

#include "vstgui/ccontrols.h"

#include <cmath>
#include <cstdio>

namespace edtest {

namespace {

// Five note names; rateText's index is always 0 to 4.
const char* const kNotes[] = {"1/1", "1/2", "1/4", "1/8", "1/16"};

// In sync mode the value is clamped to 0 to 1 and rounded to a quarter step: 0.4 gives 2.1, then
// 2, which is "1/4". Otherwise the Hz rise with the square of the value, from 0.10 Hz at 0 to
// 10.00 Hz at 1.
void rateText(float value, char* text, bool sync)
{
    if (sync) {
        const int i = value > 0.0f ? (value < 1.0f ? static_cast<int>(value * 4.0f + 0.5f) : 4) : 0;
        std::snprintf(text, fx::kTextSize, "%s", kNotes[i]);
    } else {
        std::snprintf(text, fx::kTextSize, "%.2f Hz", static_cast<double>(value * value * 9.9f + 0.1f));
    }
}

} // namespace

// With no switch, text is left untouched; the switch counts as on when its value is above 0.
void formatRate(float value, char* text, void* syncSwitch)
{
    if (!syncSwitch)
        return;
    rateText(value, text, static_cast<vstgui::CControl*>(syncSwitch)->getValue() > 0.0f);
}

void formatRateFree(float value, char* text)
{
    rateText(value, text, false);
}

// Both banks start at the reset values: peaks 0 and the gain 1.
Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    for (int i = 0; i < kNumMeters; ++i)
        published[i] = running[i] = kReset[i];
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    bypass.setSampleRate(sampleRate);
    drive.setSampleRate(sampleRate);
}

// Only the published values are cleared, because beginBlock copies them into running. requestJump
// makes the drive go straight to its next target instead of gliding.
void Plugin::resetRunningState()
{
    for (int i = 0; i < kNumMeters; ++i)
        published[i] = kReset[i];
    drive.requestJump();
}

// Running starts from published, so a peak not yet read by getMeter carries into the next block
// and can only grow.
void Plugin::beginBlock(int)
{
    for (int i = 0; i < kNumMeters; ++i)
        running[i] = published[i];
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryLeft = *left, dryRight = *right;
    // 3.321928 is log2(10), so drive 0 to 1 maps to a factor of 0.1 to 10 (minus 20 to plus 20
    // dB), with 0.5 giving 1.
    const float g = drive.process(fpm::pow(2.0f, (param(kDrive) - 0.5f) * 2.0f * 3.321928f));
    float l = *left * g, r = *right * g;
    running[kInLeft] = std::fmax(running[kInLeft], std::fabs(l));
    running[kInRight] = std::fmax(running[kInRight], std::fabs(r));
    // 0.115129255 is ln(10)/20, so the ceiling is minus 40 dB times (1 - thresh): thresh 1 gives
    // 1.0, and thresh 0 gives 0.01.
    const float ceiling = fpm::exp((1.0f - param(kThresh)) * -40.0f * 0.115129255f);
    const float peak = std::fmax(std::fabs(l), std::fabs(r));
    // One factor for both channels brings the louder one down to the ceiling: a peak of 2 under a
    // ceiling of 1 gives 0.5.
    const float gain = peak > ceiling ? ceiling / peak : 1.0f;
    // The minimum keeps the block's deepest reduction.
    running[kGain] = std::fmin(running[kGain], gain);
    const float mix = param(kMix);
    l = mix * l * gain + (1.0f - mix) * dryLeft;
    r = mix * r * gain + (1.0f - mix) * dryRight;
    *left = l;
    *right = r;
    fx::crossfadeBypass(bypass, param(kBypass), dryLeft, dryRight, left, right);
    // The output peaks are taken after the bypass crossfade, so they show what leaves the effect.
    running[kOutLeft] = std::fmax(running[kOutLeft], std::fabs(*left));
    running[kOutRight] = std::fmax(running[kOutRight], std::fabs(*right));
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    for (int i = 0; i < kNumMeters; ++i)
        published[i] = running[i];
}

// While bypass is on, the reset value is returned instead; either way the published value is
// cleared, so each peak is read once.
float Plugin::getMeter(int index)
{
    if (index < 0 || index >= kNumMeters)
        return 0.0f;
    const float v = param(kBypass) > 0.0f ? kReset[index] : published[index];
    published[index] = kReset[index];
    return v;
}

} // namespace edtest
