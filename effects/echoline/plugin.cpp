// The stereo delay's processing: the two lines with their times and feedbacks, the
// tone filters on the echoes, width and the equal-power mix; its texts and its editor.
#include "plugin.h"

#include "platform/math/fpmath.h"

#include <algorithm>
#include <cstdint>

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

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::setLines()
{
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
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    setLines();

    const auto norm = [this](float v) { return cutoffNorm(v, rate); };
    const float hp = smoothers.follow(kSmoothLowCut, *this, kCutHP, norm);
    const float lp = smoothers.follow(kSmoothHighCut, *this, kCutLP, norm);

    // The filters sit outside the loop: the lines recirculate their plain output.
    float yL, yR;
    lines.process(dryL, dryR, yL, yR);
    float wL, wR;
    tone.process(yL, yR, hp, lp, wL, wR);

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

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    if (!smoothers.allRestAt(*this, {{kSmoothBypass, kBypass},
                                     {kSmoothLowCut, kCutHP},
                                     {kSmoothHighCut, kCutLP},
                                     {kSmoothWidth, kWidth},
                                     {kSmoothMix, kMix}}))
        return false;
    const float hp = smoothers[kSmoothLowCut].value, lp = smoothers[kSmoothHighCut].value;
    if (!tone.callFits(sampleFrames, hp, lp))
        return false;

    // The lines as the first frame sets them (the frames would set them again to no
    // effect). A chunk no longer than either line visits each slot once, so all its reads
    // can come before all its writes.
    setLines();
    if (lines.capacity <= 0)
        return false;
    const int chunk = static_cast<int>(std::min<int32_t>(kChunkFrames, lines.stepsApart()));

    const float w = smoothers[kSmoothWidth].value;
    const float m = smoothers[kSmoothMix].value;
    const dsp::EchoMix mix{0.5f + w, 0.5f - w, mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); }),
                           mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); }),
                           fx::RestingEnd(*this, smoothers[kSmoothBypass].value)};
    forEachChunk(
        inputs, sampleFrames,
        [&](const float* left, const float* right, int count, int first) {
            runChunk(left, right, outputs[0] + first, outputs[1] + first, count, mix);
        },
        chunk);
    tone.endCall(sampleFrames, hp, lp);
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

template <class T>
void Plugin::runChunk(const float* left, const float* right, T* outLeft, T* outRight, int count,
                      const dsp::EchoMix& mix)
{
    // Whole groups of four frames: the arrays' ends, zeroed, go through the passes and
    // are left behind.
    const int groups = (count + 3) / 4;

    static_assert(kChunkFrames <= dsp::EchoTone::kMaxFrames);
    // The samples due, in pairs (left, right) of each frame.
    alignas(16) float due[2 * kChunkFrames];
    lines.readSteps(due, count);
    for (int i = 2 * count; i < 8 * groups; ++i)
        due[i] = 0.0f;

    // What the lines store, four frames at a time: each its own output times its
    // feedback plus its channel's input.
    alignas(16) float stored[2 * kChunkFrames];
    const __m128 feedback = dsp::lanes::pair(lines.feedback[0], lines.feedback[1]);
    const __m128 feedbacks = _mm_movelh_ps(feedback, feedback);
    const auto storeGroup = [&](int g) {
        const __m128 l = _mm_load_ps(left + 4 * g), r = _mm_load_ps(right + 4 * g);
        const float* d = due + 8 * g;
        _mm_store_ps(stored + 8 * g, dsp::storableSamples(_mm_add_ps(_mm_mul_ps(_mm_load_ps(d), feedbacks),
                                                                     _mm_unpacklo_ps(l, r))));
        _mm_store_ps(stored + 8 * g + 4,
                     dsp::storableSamples(
                         _mm_add_ps(_mm_mul_ps(_mm_load_ps(d + 4), feedbacks), _mm_unpackhi_ps(l, r))));
    };

    // The lines' writes and the mix of the frames done so far among the tone steps;
    // chain A is the left channel's.
    tone.runMixedChunk<0>(due, left, right, outLeft, outRight, count, mix, storeGroup);
    lines.writeSteps(stored, count);
}

void Plugin::endBlock()
{
    tone.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace echoline
