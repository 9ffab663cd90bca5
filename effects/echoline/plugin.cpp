// The stereo delay's processing: the two lines with their times and feedbacks, the
// tone filters on the echoes, width and the equal-power mix; its texts and its editor.
#include "plugin.h"

#include "effects/framework/frames4.h"
#include "platform/math/fpmath.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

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
    const std::pair<Smoother, Param> knobs[] = {{kSmoothBypass, kBypass},
                                                {kSmoothLowCut, kCutHP},
                                                {kSmoothHighCut, kCutLP},
                                                {kSmoothWidth, kWidth},
                                                {kSmoothMix, kMix}};
    for (const auto& [smoother, index] : knobs)
        if (!smoothers.restsAt(smoother, *this, index))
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
    const Steady steady{0.5f + w,
                        0.5f - w,
                        mixCos(m, [](float x) { return fpm::cos(x * 1.5707964f); }),
                        mixSin(m, [](float x) { return fpm::sin(x * 1.5707964f); }),
                        smoothers[kSmoothBypass].value,
                        enableHardClip || forceHardClip};
    forEachChunk(
        inputs, sampleFrames,
        [&](float* left, float* right, int count, int first) {
            runChunk(left, right, outputs[0] + first, outputs[1] + first, count, steady);
        },
        chunk);
    tone.endCall(sampleFrames, hp, lp);
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

template <class T>
void Plugin::runChunk(float* left, float* right, T* outLeft, T* outRight, int count, const Steady& steady)
{
    // Whole groups of four frames: the arrays' ends, zeroed, go through the passes and
    // are left behind.
    const int groups = (count + 3) / 4;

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

    // The width, the equal-power mix, the bypass crossfade and the hard clip, four frames
    // at a time, out to the host.
    alignas(16) float taps[2 * kChunkFrames]; // wL, wR of each frame
    const __m128 halfPlusW = _mm_set1_ps(steady.halfPlusW), halfMinusW = _mm_set1_ps(steady.halfMinusW);
    const __m128 dryGain = _mm_set1_ps(steady.dryGain), wetGain = _mm_set1_ps(steady.wetGain);
    const bool bypassOff = std::bit_cast<std::uint32_t>(steady.bypass) == 0;
    const __m128 bypass = _mm_set1_ps(steady.bypass), wetShare = _mm_set1_ps(1.0f - steady.bypass);
    // The bypass's two forms and whole groups are told apart where the chunk starts, not
    // in every group.
    const auto mixGroup = [&](int g, auto off, auto whole) {
        const __m128 pair0 = _mm_load_ps(taps + 8 * g), pair1 = _mm_load_ps(taps + 8 * g + 4);
        const __m128 wL = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 wR = _mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 dryL = _mm_load_ps(left + 4 * g), dryR = _mm_load_ps(right + 4 * g);
        const __m128 wetL = _mm_add_ps(_mm_mul_ps(halfPlusW, wL), _mm_mul_ps(halfMinusW, wR));
        const __m128 wetR = _mm_add_ps(_mm_mul_ps(halfPlusW, wR), _mm_mul_ps(halfMinusW, wL));
        __m128 l = _mm_add_ps(_mm_mul_ps(dryGain, dryL), _mm_mul_ps(wetGain, wetL));
        __m128 r = _mm_add_ps(_mm_mul_ps(dryGain, dryR), _mm_mul_ps(wetGain, wetR));
        if constexpr (off) {
            l = fx::frames4::mixBypassAtRest(l, dryL);
            r = fx::frames4::mixBypassAtRest(r, dryR);
        } else {
            l = _mm_add_ps(_mm_mul_ps(wetShare, l), _mm_mul_ps(bypass, dryL));
            r = _mm_add_ps(_mm_mul_ps(wetShare, r), _mm_mul_ps(bypass, dryR));
        }
        if (steady.clip) {
            l = fx::frames4::hardClip(l);
            r = fx::frames4::hardClip(r);
        }
        if constexpr (whole) {
            fx::frames4::store(outLeft + 4 * g, l);
            fx::frames4::store(outRight + 4 * g, r);
        } else {
            const int n = std::min(4, count - 4 * g);
            fx::frames4::store(outLeft + 4 * g, l, n);
            fx::frames4::store(outRight + 4 * g, r, n);
        }
    };

    // The lines' writes and the mix of the frames done so far among the tone steps.
    if (bypassOff)
        tone.runChunk(due, taps, count, storeGroup,
                      [&](int g, auto whole) { mixGroup(g, std::true_type{}, whole); });
    else
        tone.runChunk(due, taps, count, storeGroup,
                      [&](int g, auto whole) { mixGroup(g, std::false_type{}, whole); });
    lines.writeSteps(stored, count);
}

void Plugin::endBlock()
{
    tone.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace echoline
