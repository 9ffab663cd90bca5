// The overdrive's processing: zero stuffing to eight times the rate, the low-pass
// before and after the soft clipper, and decimation by keeping every eighth sample.
#include "plugin.h"

namespace scorcher {

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
    // 17 kHz normalised to half the raised rate. Below about 4.5 kHz host rate the
    // corner would pass that half; the shared frequency term keeps it stable there.
    const float K = dsp::frequencyTerm(kCornerHz * 2.0f / (sampleRate * static_cast<float>(kOversampling)));
    for (std::array<Pair, 2>* filter : {&pre, &post})
        for (Pair& pair : *filter)
            for (dsp::BiquadLowPass& s : pair.sections) {
                s.c = 1.0f / K;
                s.damping = dsp::kButterworthDamping;
            }
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

float Plugin::overdrive(Pair& pre, Pair& post, float x, float drive, float level)
{
    // No gain correction for the stuffed zeros: a small sine leaves at 1/8 * 5 * 2 of
    // its level with the least drive.
    const float first = post.process(softClip(drive * pre.process(x)) * level);
    for (int i = 1; i < kOversampling; ++i)
        post.process(softClip(drive * pre.process(0.0f)) * level);
    return first;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const float drive =
        smoothers.follow(kSmoothDrive, *this, kDrive, [](float v) { return v * 45.0f + 5.0f; });
    const float level = smoothers.follow(kSmoothLevel, *this, kLevel, [](float v) { return v * v; });
    *left = overdrive(pre[0], post[0], dryL, drive, level);
    *right = overdrive(pre[1], post[1], dryR, drive, level);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    for (std::array<Pair, 2>* filter : {&pre, &post})
        for (Pair& pair : *filter)
            for (dsp::BiquadLowPass& s : pair.sections)
                s.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace scorcher
