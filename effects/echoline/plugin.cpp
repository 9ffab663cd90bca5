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

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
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
    lines.init(sampleRate, kCapacityMs);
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

    // The host's tempo matters only to synced times; a free time is formed again only
    // when its knob moves.
    const dsp::TempoInfo tempo = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const auto time = [&](fx::LawCache& freeTime, int index) {
        return sync ? dsp::syncedDelayTime(lawValue(index), true, tempo)
                    : freeTime.of(*this, index, [](float v) { return dsp::syncedDelayTime(v, false, {}); });
    };
    const float timeL = time(freeTimeL, kLTime);
    const float timeR = time(freeTimeR, kRTime);
    // A change of length empties the line; a knob moved by less than a sample does not.
    lines.setLengthMs(0, timeL);
    lines.setLengthMs(1, link ? timeL : timeR);
    const auto same = [](float v) { return v; };
    lines.feedback[0] = feedbackL.of(*this, kLFBack, same);
    lines.feedback[1] = link ? lines.feedback[0] : feedbackR.of(*this, kRFBack, same);

    const auto norm = [this](float v) { return cutoffNorm(v, rate); };
    const float hp = smoothers.follow(kSmoothLowCut, *this, kCutHP, norm);
    const float lp = smoothers.follow(kSmoothHighCut, *this, kCutLP, norm);

    // The filters sit outside the loop: the lines recirculate their plain output.
    float yL, yR;
    lines.process(dryL, dryR, yL, yR);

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

    const float w = smoothers.follow(kSmoothWidth, *this, kWidth, [](float v) { return v * 0.5f; });
    const float wetL = (0.5f + w) * wL + (0.5f - w) * wR;
    const float wetR = (0.5f + w) * wR + (0.5f - w) * wL;

    const float m = smoothers.follow(kSmoothMix, *this, kMix, [](float v) { return v; });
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
    smoothers.restoreNonFinite();
}

} // namespace echoline
