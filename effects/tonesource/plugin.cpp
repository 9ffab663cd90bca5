// The signal generator's processing: the gliding sine frequency, the choice of
// source and the smoothed level of what is added to the input.
#include "plugin.h"

#include "effects/framework/converters.h"
#include "effects/framework/steady_call.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace tonesource {

void formatFunction(float v, char* text)
{
    static constexpr const char* kNames[] = {"Sine", "Pink", "White"};
    fx::copyShortText(kNames[functionChoice(v)], text);
}

Function functionOf(float v)
{
    return static_cast<Function>(functionChoice(v));
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    tone.shape = dsp::LfoShape::Sine;
    tone.bipolar = true;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
    toneStep.forget();
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    tone.phase = 0.0f;
}

void Plugin::beginBlock(int sampleFrames)
{
    noise.state = threadNoiseState();
}

Function Plugin::function()
{
    return static_cast<Function>(
        source.of(*this, kFunction, [](float v) { return static_cast<float>(functionOf(v)); }));
}

float Plugin::toneIncrement(float hz)
{
    // Past the sample rate a step would exceed a whole turn, which the oscillator wraps
    // only once; a step of whole turns less is the same sine.
    return toneStep(
        hz, [this](float f) { return std::fmod(dsp::lfoIncrement(f, getSampleRate()), dsp::kTwoPi); });
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const Function kind = function();
    const float hz =
        smoothers.follow(kSmoothFreq, *this, kFreq, [](float v) { return v * v * v * 19980.0f + 20.0f; });
    tone.increment = toneIncrement(hz);
    const float s = kind == Function::sine ? tone.next() : noise.next(kind == Function::pink);
    const float g = smoothers.follow(kSmoothLevel, *this, kLevel, [](float v) { return v * v; });
    // One mono signal on both channels.
    *left = s * g + *left;
    *right = s * g + *right;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (!smoothers.allRestAt(*this, {{kSmoothBypass, kBypass}, {kSmoothFreq, kFreq}, {kSmoothLevel, kLevel}}))
        return false;
    const Function kind = function();
    tone.increment = toneIncrement(smoothers[kSmoothFreq].value);
    const __m128 g = _mm_set1_ps(smoothers[kSmoothLevel].value);
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);
    // The source's samples a chunk ahead of the lanes that add them (s * g to both
    // channels), drawn in frame order; the noise runs in a local and goes back whole.
    NoiseSource generator = noise;
    const bool pink = kind == Function::pink;
    alignas(16) float s[kChunkFrames];
    for (VstInt32 first = 0; first < sampleFrames; first += kChunkFrames) {
        const int count = static_cast<int>(std::min<VstInt32>(kChunkFrames, sampleFrames - first));
        if (kind == Function::sine)
            tone.fill(s, count);
        else
            for (int k = 0; k < count; ++k)
                s[k] = generator.next(pink);
        for (int k = count; k % 4 != 0; ++k)
            s[k] = 0.0f;
        T* in[2] = {inputs[0] + first, inputs[1] + first};
        T* out[2] = {outputs[0] + first, outputs[1] + first};
        const float* next = s;
        fx::forEachFour(in, out, count, end, [g, &next](__m128& l, __m128& r, int) {
            const __m128 sg = _mm_mul_ps(_mm_load_ps(next), g);
            next += 4;
            l = _mm_add_ps(sg, l);
            r = _mm_add_ps(sg, r);
        });
    }
    noise = generator;
    return true;
}

// Emitted here for frame loops that other files compile (the tests'), which see only
// the declaration.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    setThreadNoiseState(noise.state);
    tone.sanitize();
    noise.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace tonesource
