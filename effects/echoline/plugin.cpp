// The stereo delay's processing: the two lines with their times and feedbacks, the
// tone filters on the echoes, width and the equal-power mix; its texts and its editor.
#include "plugin.h"

#include "platform/math/fpmath.h"

namespace echoline {

namespace {

// Normalised to half the rate, as the cutoff smoothers hold them.
float cutoffNorm(float v, float rate)
{
    return (v * v * v * 19990.0f + 10.0f) / (rate * 0.5f);
}

const DisplayFlags* flagsOf(const void* userData)
{
    return static_cast<const DisplayFlags*>(userData);
}

} // namespace

void formatFreeDelayTime(float v, char* text)
{
    dsp::formatDelayTime(v, text, false);
}

void formatFeedback(float v, char* text, bool inactive)
{
    if (inactive)
        fx::copyShortText("Inactive", text);
    else
        fx::formatPercent(v, text);
}

void formatLeftTime(float v, char* text, void* flags)
{
    if (const DisplayFlags* f = flagsOf(flags))
        dsp::formatDelayTime(v, text, false, f->sync.load(std::memory_order_relaxed));
}

void formatRightTime(float v, char* text, void* flags)
{
    if (const DisplayFlags* f = flagsOf(flags))
        dsp::formatDelayTime(v, text, f->link.load(std::memory_order_relaxed),
                             f->sync.load(std::memory_order_relaxed));
}

void formatRightFeedback(float v, char* text, void* flags)
{
    if (const DisplayFlags* f = flagsOf(flags))
        formatFeedback(v, text, f->link.load(std::memory_order_relaxed));
}

// ---- editor ----

Editor::Editor(fx::PluginBase* plugin, const float* defaults, float scalingFactor)
    : fx::EditorBase(plugin, defaults, scalingFactor, true, kEditorLayout)
{}

bool Editor::open(void* parentWindow)
{
    fx::EditorBase::open(parentWindow);
    // setParameter reaches the editor only while it is open, so the switches are read
    // again at every opening.
    if (vstgui::CControl* c = control(kLink))
        flags.link.store(c->getValue() > 0.0f, std::memory_order_relaxed);
    if (vstgui::CControl* c = control(kSync))
        flags.sync.store(c->getValue() > 0.0f, std::memory_order_relaxed);
    if (fx::ParamDisplay* d = display(kLTime))
        d->setStringConvert(formatLeftTime, &flags);
    if (fx::ParamDisplay* d = display(kRTime))
        d->setStringConvert(formatRightTime, &flags);
    if (fx::ParamDisplay* d = display(kRFBack))
        d->setStringConvert(formatRightFeedback, &flags);
    return true;
}

void Editor::setParameter(VstInt32 index, float value)
{
    fx::EditorBase::setParameter(index, value);
    if (index == kLink)
        flags.link.store(value > 0.0f, std::memory_order_relaxed);
    else if (index == kSync)
        flags.sync.store(value > 0.0f, std::memory_order_relaxed);
}

// ---- plug-in ----

Plugin::Plugin(audioMasterCallback audioMaster) : fx::PluginBase(audioMaster, kInfo, kParams)
{
    // Valid lines and smoothers before the host sets a rate.
    Plugin::setSampleRate(getSampleRate());
    forceHardClip = true;
    attachEditor(new Editor(this, defaults.data(), scalingFactor));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    rate = sampleRate;
    lineL.init(sampleRate, kCapacityMs);
    lineR.init(sampleRate, kCapacityMs);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    switch (index) {
    case kLTime:
        dsp::formatDelayTime(lawValue(kLTime), text, false, isOn(kSync));
        break;
    case kRTime:
        dsp::formatDelayTime(lawValue(kRTime), text, isOn(kLink), isOn(kSync));
        break;
    case kRFBack:
        formatFeedback(lawValue(kRFBack), text, isOn(kLink));
        break;
    default:
        fx::PluginBase::getParameterDisplay(index, text);
        break;
    }
}

void Plugin::applyAllParameters()
{
    fx::PluginBase::applyAllParameters();
    smoothers.jumpAllButBypass();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const bool link = isOn(kLink);
    const bool sync = isOn(kSync);

    // The host's tempo matters only to synced times.
    const dsp::TempoInfo tempo = sync ? dsp::readTempoInfo(*this) : dsp::TempoInfo{};
    const float timeL = dsp::syncedDelayTime(lawValue(kLTime), sync, tempo);
    const float timeR = dsp::syncedDelayTime(lawValue(kRTime), sync, tempo);
    // A change of length empties the line; a knob moved by less than a sample does not.
    lineL.setLengthMs(timeL);
    lineR.setLengthMs(link ? timeL : timeR);
    lineL.feedback = lawValue(kLFBack);
    lineR.feedback = link ? lineL.feedback : lawValue(kRFBack);

    const float hp = smoothers.process(kSmoothLowCut, cutoffNorm(lawValue(kCutHP), rate));
    const float lp = smoothers.process(kSmoothHighCut, cutoffNorm(lawValue(kCutLP), rate));

    // The filters sit outside the loop: the lines recirculate their plain output.
    const float yL = lineL.process(dryL);
    const float yR = lineR.process(dryR);

    // The sections read their frequency terms only when they refresh (all four
    // together), so the tangents are formed only then.
    if (highPassL.counter == 0 || highPassR.counter == 0) {
        highPassL.c = highPassR.c = dsp::frequencyTerm(hp);
        highPassL.damping = highPassR.damping = dsp::kButterworthDamping;
    }
    if (lowPassL.counter == 0 || lowPassR.counter == 0) {
        lowPassL.c = lowPassR.c = 1.0f / dsp::frequencyTerm(lp);
        lowPassL.damping = lowPassR.damping = dsp::kButterworthDamping;
    }
    const float wL = lowPassL.process(highPassL.process(yL));
    const float wR = lowPassR.process(highPassR.process(yR));

    const float w = smoothers.process(kSmoothWidth, lawValue(kWidth) * 0.5f);
    const float wetL = (0.5f + w) * wL + (0.5f - w) * wR;
    const float wetR = (0.5f + w) * wR + (0.5f - w) * wL;

    const float m = smoothers.process(kSmoothMix, lawValue(kMix));
    const float dryGain = mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); });
    const float wetGain = mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); });
    *left = dryGain * dryL + wetGain * wetL;
    *right = dryGain * dryR + wetGain * wetR;

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    highPassL.sanitize();
    highPassR.sanitize();
    lowPassL.sanitize();
    lowPassR.sanitize();
    lineL.sanitize();
    lineR.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace echoline
