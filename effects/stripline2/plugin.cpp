// The second channel strip's processing: the shared strip stages with the polarity
// inversion and input routing between the input meters and the filters, and no
// limiter after the output gain.
#include "plugin.h"

#include <utility>

namespace stripline2 {

Routing routingOf(float v)
{
    return static_cast<Routing>(routingChoice(v));
}

void formatRoutingMode(float v, char* text)
{
    static constexpr const char* kNames[] = {"Normal", "Swap L/R", "L Only", "R Only", "Mono Mix"};
    fx::copyShortText(kNames[routingChoice(v)], text);
}

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, kHfQ)
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::routeInput(float& L, float& R) const
{
    if (isOn(kInvertL))
        L = L * -1.0f;
    if (isOn(kInvertR))
        R = R * -1.0f;
    switch (routingOf(lawValue(kInMode))) {
    case Routing::normal:
        break;
    case Routing::swap:
        std::swap(L, R);
        break;
    case Routing::leftOnly:
        R = L;
        break;
    case Routing::rightOnly:
        L = R;
        break;
    case Routing::monoMix:
        L = R = (L + R) * 0.5f;
        break;
    }
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    float L = dryL, R = dryR;
    const Stages on = stagesOn();
    inputGainStage(L, R);
    routeInput(L, R);
    inputFilterStage(L, R, on);
    setDynamicsTimes(on);
    orderedStages(L, R, on);
    outputGainStage(L, R);

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (!sharedStagesRest() || routingOf(lawValue(kInMode)) != Routing::normal)
        return false;
    fx::PassThrough how = restingPassThrough();
    // An inversion is the product by -1 between the input meters and the output gain.
    for (std::size_t c = 0; c < 2; ++c) {
        const float out = how.outGains[c][0];
        how.outGains[c] = {isOn(c == 0 ? kInvertL : kInvertR) ? -1.0f : 1.0f, out, 1.0f};
    }
    stagesUntouched = true;
    fx::passThroughFrames(inputs, outputs, sampleFrames, how, meters);
    return true;
}

// For the road of each precision and for tests, which call it directly.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

} // namespace stripline2
