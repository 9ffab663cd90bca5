// The utility's processing and texts: inversion, routing, trim, the pan laws, level,
// the output mid/side matrix and the hard clip.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace toolbelt {

namespace {

// 10^(-3/20): both mid/side matrices scale by -3 dB, so the two in a row give the
// input back scaled by 2*0.70794576^2 = 1.0023.
constexpr float kMidSideScale = 0.70794576f;

// A whole number followed by a suffix; a number too long for the text (a value far
// outside 0..1) is cut so that the suffix still shows.
void formatWithSuffix(float x, const char* suffix, char* text)
{
    fx::formatValue(x, fx::TextFormat{0, fx::Unit::none}, text);
    const std::size_t room = fx::kMaxTextChars - std::strlen(suffix);
    std::size_t n = std::min(std::strlen(text), room);
    for (; *suffix; ++suffix)
        text[n++] = *suffix;
    text[n] = 0;
}

} // namespace

InputMode inputModeStep(float v)
{
    return static_cast<InputMode>(inputModeChoice(v));
}

PanLaw panLawOf(float v)
{
    return static_cast<PanLaw>(panLawChoice(v));
}

void formatInputMode(float v, char* text)
{
    static constexpr const char* kNames[] = {"Normal", "Swap L/R", "L Only",
                                             "R Only", "Mono Mix", "Mid/Side"};
    fx::copyShortText(kNames[inputModeChoice(v)], text);
}

void formatPanLaw(float v, char* text)
{
    static constexpr const char* kNames[] = {"Inactive", "ConstPwr", "SSL45", "Linear"};
    fx::copyShortText(kNames[panLawChoice(v)], text);
}

void formatPan(float v, char* text)
{
    const float p = (v - 0.5f) * 200.0f;
    if (p < 0.0f)
        formatWithSuffix(-p, " L", text);
    else if (p > 0.0f)
        formatWithSuffix(p, " R", text);
    else
        fx::copyShortText("C", text);
}

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
{
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    fx::MeteredPlugin::resetRunningState();
    smoothers.jumpAllButBypass();
}

void Plugin::updatePanGains(float p, PanLaw law)
{
    if (panValid && p == panPosition && law == panLaw)
        return;
    panValid = true;
    panPosition = p;
    panLaw = law;
    const float a = p * 1.5707964f;
    switch (law) {
    case PanLaw::inactive:
        panLeft = panRight = 1.0f;
        break;
    case PanLaw::constantPower:
        panLeft = fpm::cos(a);
        panRight = fpm::sin(a);
        break;
    case PanLaw::ssl45:
        // The geometric mean of the constant-power and linear laws: -4.5 dB at the centre.
        panLeft = std::sqrt(fpm::cos(a) * (1.0f - p));
        panRight = std::sqrt(fpm::sin(a) * p);
        break;
    case PanLaw::linear:
        panLeft = 1.0f - p;
        panRight = p;
        break;
    }
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    meters.raisePeak(kMeterInLeft, dryL);
    meters.raisePeak(kMeterInRight, dryR);
    float L = dryL, R = dryR;

    if (isOn(kInvertL))
        L = -L;
    if (isOn(kInvertR))
        R = -R;
    switch (inputModeStep(lawValue(kInMode))) {
    case InputMode::normal:
        break;
    case InputMode::swap:
        std::swap(L, R);
        break;
    case InputMode::leftOnly:
        R = L;
        break;
    case InputMode::rightOnly:
        L = R;
        break;
    case InputMode::monoMix:
        L = R = (L + R) * 0.5f;
        break;
    case InputMode::midSide: {
        const float mid = (L + R) * kMidSideScale;
        R = (L - R) * kMidSideScale;
        L = mid;
        break;
    }
    }

    const float g = smoothers.follow(kSmoothTrim, *this, kTrim,
                                     [](float v) { return fpm::exp2((v - 0.5f) * 2.0f * 3.321928f); });
    L *= g;
    R *= g;

    // The pan smoother steps at every frame, whatever the law.
    const float p = smoothers.follow(kSmoothPan, *this, kPan, [](float v) { return v; });
    updatePanGains(p, panLawOf(lawValue(kPanLaw)));
    L *= panLeft;
    R *= panRight;

    const float lv = smoothers.follow(kSmoothLevel, *this, kLevel, [](float v) { return v * v; });
    L *= lv;
    R *= lv;

    if (isOn(kMidSide)) {
        const float mid = (L + R) * kMidSideScale;
        R = (L - R) * kMidSideScale;
        L = mid;
    }
    if (isOn(kHardClip)) {
        // Written so that a NaN leaves as -1.
        L = L > -1.0f ? (L < 1.0f ? L : 1.0f) : -1.0f;
        R = R > -1.0f ? (R < 1.0f ? R : 1.0f) : -1.0f;
    }

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    // An inversion here is a negation, not a product, so it takes the frame road.
    if (isOn(kInvertL) || isOn(kInvertR) || inputModeStep(lawValue(kInMode)) != InputMode::normal ||
        isOn(kMidSide) || isOn(kHardClip) || !smoothers.restsAt(kSmoothTrim, *this, kTrim) ||
        !smoothers.restsAt(kSmoothPan, *this, kPan) || !smoothers.restsAt(kSmoothLevel, *this, kLevel) ||
        !smoothers.bypassRestsIn(param(kBypass)))
        return false;
    // The pan gains must be those of the resting position and the law, formed already.
    if (!(panValid && smoothers[kSmoothPan].value == panPosition && panLawOf(lawValue(kPanLaw)) == panLaw))
        return false;
    const float trim = smoothers[kSmoothTrim].value;
    const float level = smoothers[kSmoothLevel].value;
    fx::PassThrough how;
    how.inGainStage = false;
    how.outGains = {{{trim, panLeft, level}, {trim, panRight, level}}};
    how.inMeters = {kMeterInLeft, kMeterInRight};
    how.outMeters = {kMeterOutLeft, kMeterOutRight};
    how.hardClip = enableHardClip || forceHardClip;
    fx::passThroughFrames(inputs, outputs, sampleFrames, how, meters);
    return true;
}

// For the road of each precision and for tests, which call it directly.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    smoothers.restoreNonFinite();
    fx::MeteredPlugin::endBlock();
}

} // namespace toolbelt
