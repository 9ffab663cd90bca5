// The flanger's processing: tempo and rate, the smoothed delay, range, feedback and
// depth at every frame, both modulated lines and the mix.
#include "plugin.h"

namespace jetstream {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kFlangerRate>(v, text, false);
}

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    forceHardClip = true;
    watchTransport = true;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    leftLine.init(sampleRate, kMaxDelayMs);
    rightLine.init(sampleRate, kMaxDelayMs);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kFlangerRate>(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::resetRunningState()
{
    leftLine.lfo.reset();
    rightLine.lfo.reset();
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    leftLine.lfo.reset();
    rightLine.lfo.reset();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // The host's tempo matters only to a synced rate.
    const bool sync = isOn(kSync);
    const dsp::TempoInfo t = sync ? hostTempo(*this) : dsp::TempoInfo{};

    float dms = smoothers.follow(kSmoothDelay, *this, kDelay, [](float v) { return v * v * 9.9f + 0.1f; });
    if (dms > kMaxDelayMs)
        dms = kMaxDelayMs;
    leftLine.baseDelay = dms * 0.001f * leftLine.sampleRate;
    rightLine.baseDelay = dms * 0.001f * rightLine.sampleRate;

    // A free rate is formed again only when its knob moves, the increments only when
    // the smoothed rate does.
    lineSteps.set(leftLine, rightLine, smoothers.process(kSmoothRate, rateLaw(*this, kRate, sync, t)));

    const auto same = [](float v) { return v; };
    leftLine.range = rightLine.range = smoothers.follow(kSmoothRange, *this, kRange, same);
    leftLine.feedback = rightLine.feedback =
        smoothers.follow(kSmoothFeedback, *this, kFeedback, same) * 0.99f;
    const float dp = smoothers.follow(kSmoothDepth, *this, kDepth, same);

    // Both lines and the depth mix side by side, each lane as the scalar steps would go.
    const __m128 x = dsp::lanes::pair(*left, *right);
    const __m128 y = dsp::processBoth(leftLine, rightLine, x);
    const __m128 out = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - dp), x), _mm_mul_ps(y, _mm_set1_ps(dp)));
    *left = dsp::lanes::first(out);
    *right = dsp::lanes::second(out);

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    leftLine.sanitize();
    rightLine.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace jetstream
