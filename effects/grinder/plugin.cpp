// The bit crusher's processing: truncation to the bit grid, the sample hold, and the
// texts of both laws.
#include "plugin.h"

#include "effects/dsp/state_limit.h"
#include "effects/framework/converters.h"
#include "effects/framework/number_text.h"

#include <cmath>
#include <cstring>

namespace grinder {

namespace {

// The text of a number followed by a fixed word, cut at the display's length.
void formatCount(float x, const char* unit, char* text)
{
    char buffer[64];
    std::size_t n = fx::formatFixed(x, 0, buffer, sizeof buffer - 8);
    for (const char* u = unit; *u && n < sizeof buffer - 1; ++u)
        buffer[n++] = *u;
    if (n > fx::kMaxTextChars)
        n = fx::kMaxTextChars;
    std::memcpy(text, buffer, n);
    text[n] = 0;
}

} // namespace

int bitsOf(float crush)
{
    return 1 - static_cast<int>(std::trunc((1.0f - crush) * -15.0f));
}

int holdLengthOf(float decimate)
{
    return 1 - static_cast<int>(std::trunc(decimate * -63.0f));
}

// The texts work on the stored value, which a preset may have put far outside 0..1,
// so they stay in floating point.
void formatBitDepth(float v, char* text)
{
    const float a = std::trunc((1.0f - v) * -15.0f);
    if (a != 0.0f)
        formatCount(1.0f - a, " bits", text);
    else
        formatCount(1.0f, " bit", text);
}

void formatHoldLength(float v, char* text)
{
    formatCount(1.0f - std::trunc(v * -63.0f), " x", text);
}

void formatHoldRateAt(float v, char* text, float sampleRate)
{
    fx::formatValue(sampleRate / (1.0f - std::trunc(v * -63.0f)), fx::kHz0, text);
}

void formatHoldRate(float v, char* text, void* plugin)
{
    if (plugin)
        formatHoldRateAt(v, text, static_cast<const Plugin*>(plugin)->displayRate());
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new Editor(this, scalingFactor, enableSlowMeters));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rateForDisplay.store(sampleRate, std::memory_order_relaxed);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    holdCount = 0;
    heldL = heldR = 0.0f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // 2^k exactly, so the division undoes the product but for what the truncation cut;
    // the product with the exact 2^-k rounds the same quotient, so it gives its bits.
    scaleL = scaleR = gridScale.of(*this, kCrush, [](float v) { return static_cast<float>(1 << bitsOf(v)); });
    const float step =
        gridStep.of(*this, kCrush, [](float v) { return 1.0f / static_cast<float>(1 << bitsOf(v)); });
    float L = std::trunc(scaleL * *left) * step;
    float R = std::trunc(scaleR * *right) * step;
    const int n = static_cast<int>(
        holdLength.of(*this, kDecimate, [](float v) { return static_cast<float>(holdLengthOf(v)); }));
    if (n > 1) {
        if (holdCount == 0) {
            heldL = L;
            heldR = R;
        }
        // At or past a length that a parameter change has just shortened, the run ends.
        if (++holdCount >= n)
            holdCount = 0;
        L = heldL;
        R = heldR;
    }
    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    // A held non-finite (or huge) sample would otherwise last the rest of its run.
    if (!dsp::isUsableState(heldL) || !dsp::isUsableState(heldR))
        heldL = heldR = 0.0f;
    smoothers.restoreNonFinite();
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kDecimate)
        formatHoldRateAt(lawValue(kDecimate), text, getSampleRate());
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

Editor::Editor(Plugin* plugin, float scalingFactor, bool slowMeters)
    : fx::EditorBase(plugin, plugin->defaults.data(), scalingFactor, slowMeters, kEditorLayout), owner(plugin)
{}

bool Editor::open(void* parentWindow)
{
    fx::EditorBase::open(parentWindow);
    if (fx::ParamDisplay* d = display(kDecimate))
        d->setStringConvert(formatHoldRate, owner);
    return true;
}

} // namespace grinder
