// The dual filter's processing: both cutoffs smoothed as normalised frequencies, the
// resonances read as they stand, the sections taking both at their refresh.
#include "plugin.h"

namespace twinsieve {

namespace {

float cutoffHz(float v)
{
    return v * v * v * 19990.0f + 10.0f;
}

// 1/Q from the resonance: sqrt(2) at 0 (Butterworth) down to sqrt(2)*0.05 at 1 (Q 14).
float dampingOf(float resonance)
{
    return dsp::kButterworthDamping - (resonance * 0.95f) * dsp::kButterworthDamping;
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, true, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // Below 40 kHz the top of the range passes half the sample rate; the frequency
    // term keeps the sections just below it.
    const auto norm = [this](float v) { return cutoffHz(v) / (rate * 0.5f); };
    const float hp = smoothers.follow(kSmoothHpfCut, *this, kHpfCut, norm);
    const float lp = smoothers.follow(kSmoothLpfCut, *this, kLpfCut, norm);

    // The two channels' sections step together and so refresh together; they read the
    // frequency term and damping only then, so the tangents are formed only then.
    if (highPassL.counter == 0 || highPassR.counter == 0) {
        const float K = dsp::frequencyTerm(hp);
        const float d = dampingOf(lawValue(kHpfRes));
        highPassL.c = highPassR.c = K;
        highPassL.damping = highPassR.damping = d;
    }
    if (lowPassL.counter == 0 || lowPassR.counter == 0) {
        const float c = 1.0f / dsp::frequencyTerm(lp);
        const float d = dampingOf(lawValue(kLpfRes));
        lowPassL.c = lowPassR.c = c;
        lowPassL.damping = lowPassR.damping = d;
    }
    *left = lowPassL.process(highPassL.process(dryL));
    *right = lowPassR.process(highPassR.process(dryR));

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    highPassL.sanitize();
    highPassR.sanitize();
    lowPassL.sanitize();
    lowPassR.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace twinsieve
