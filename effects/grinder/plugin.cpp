// The bit crusher's processing: truncation to the bit grid, the sample hold, and the
// texts of both laws.
#include "plugin.h"

#include "effects/dsp/state_limit.h"
#include "effects/framework/converters.h"
#include "effects/framework/number_text.h"
#include "effects/framework/steady_call.h"

#include <emmintrin.h>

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

void Plugin::resetRunningState()
{
    hold = {};
}

Plugin::Laws Plugin::laws()
{
    // 2^k exactly, so the division undoes the product but for what the truncation cut;
    // the product with the exact 2^-k rounds the same quotient, so it gives its bits.
    // The step comes from the scale, not from a second read of Crush, which another
    // thread may have changed in between: a 2^16 scale with a 2^-1 step would blow the
    // signal up to the clip.
    const float scale =
        gridScale.of(*this, kCrush, [](float v) { return static_cast<float>(1 << bitsOf(v)); });
    const float step = gridStep(scale, [](float s) { return 1.0f / s; });
    const int n = static_cast<int>(
        holdLength.of(*this, kDecimate, [](float v) { return static_cast<float>(holdLengthOf(v)); }));
    return {scale, step, n};
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const Laws law = laws();
    scaleL = scaleR = law.scale;
    float L = std::trunc(scaleL * *left) * law.step;
    float R = std::trunc(scaleR * *right) * law.step;
    if (law.holdLength > 1)
        hold.apply(L, R, law.holdLength);
    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

namespace {

// std::trunc of four floats with SSE2 alone, as the compiler expands the scalar one:
// below 2^23 in magnitude through a 32-bit integer with the sign put back (-0.3 gives
// -0); from 2^23 on (whole already), the infinities and NaN as they are.
__m128 truncate(__m128 x)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 fractional = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
    const __m128 whole = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(x)), _mm_and_ps(sign, x));
    return _mm_or_ps(_mm_and_ps(fractional, whole), _mm_andnot_ps(fractional, x));
}

} // namespace

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (!smoothers.restsAt(kSmoothBypass, *this, kBypass))
        return false;
    const Laws law = laws();
    scaleL = scaleR = law.scale;
    const __m128 scale = _mm_set1_ps(law.scale), step = _mm_set1_ps(law.step);
    const auto crush = [scale, step](__m128 x) { return _mm_mul_ps(truncate(_mm_mul_ps(scale, x)), step); };
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);
    if (law.holdLength <= 1) {
        fx::forEachFour(inputs, outputs, sampleFrames, end, [&crush](__m128& l, __m128& r, int) {
            l = crush(l);
            r = crush(r);
        });
        return true;
    }
    Hold run = hold;
    fx::forEachFour(inputs, outputs, sampleFrames, end, [&](__m128& l, __m128& r, int count) {
        l = crush(l);
        r = crush(r);
        fx::frames4::eachFrame(l, r, count, [&](float& cl, float& cr) { run.apply(cl, cr, law.holdLength); });
    });
    hold = run;
    return true;
}

// Emitted here for frame loops that other files compile (the tests'), which see only
// the declaration.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    // A held non-finite (or huge) sample would otherwise last the rest of its run.
    if (!dsp::isUsableState(hold.left) || !dsp::isUsableState(hold.right))
        hold.left = hold.right = 0.0f;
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
