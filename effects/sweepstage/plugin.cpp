// The phaser's processing: the block-rate sweep set-up from the tempo and the knobs,
// the smoothed feedback and depth, and its texts.
#include "plugin.h"

#include "phaser_lanes.h"

#include "effects/framework/frames4.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace sweepstage {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kPhaserRate>(v, text, false);
}

void formatSweepRange(float v, char* text)
{
    // Adding 0 turns the -0 of a slightly negative value into 0.
    const double ceilingHz = static_cast<double>(std::trunc(v * 18.0f + 2.0f)) * 100.0 + 0.0;
    fx::formatValue(ceilingHz, fx::kHz0, text);
}

void formatStages(float v, char* text)
{
    const float n = 2.0f * (1.0f - std::trunc(v * -5.0f));
    fx::formatValue(static_cast<double>(n) + 0.0, {0, fx::Unit::none}, text);
}

int stageCount(float v)
{
    const int n = 2 * (1 - static_cast<int>(std::trunc(std::clamp(v, 0.0f, 1.0f) * -5.0f)));
    return std::min(n, PhaserUnit::kMaxStages);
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
    leftUnit.setSampleRate(sampleRate);
    rightUnit.setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kPhaserRate>(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    leftUnit.restartSweep();
    rightUnit.restartSweep();
}

void Plugin::beginBlock(int)
{
    const dsp::TempoInfo t = dsp::readTempoInfo(*this);
    const bool sync = isOn(kSync);
    const float v = lawValue(kRate);
    // The left unit reads 0.9 of the knob: a slower free rate, or an earlier row.
    const float rateL = dsp::syncedLfoRate<dsp::kPhaserRate>(v * 0.9f, sync, t);
    const float rateR = dsp::syncedLfoRate<dsp::kPhaserRate>(v, sync, t);
    const int n = stageCount(lawValue(kStages));
    const float r = lawValue(kRange) * 18.0f + 2.0f;

    leftUnit.rate = rateL;
    leftUnit.stages = n;
    leftUnit.range = r;
    leftUnit.updateSweep();
    rightUnit.rate = rateR;
    rightUnit.range = r;
    rightUnit.stages = n;
    rightUnit.updateSweep();
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const auto same = [](float v) { return v; };
    const float g = smoothers.follow(kSmoothFeedback, *this, kFeedback, same);
    const float m = smoothers.follow(kSmoothDepth, *this, kDepth, same);
    leftUnit.mix = rightUnit.mix = m;
    leftUnit.feedback = rightUnit.feedback = g * 0.95f;
    *left = leftUnit.process(*left);
    *right = rightUnit.process(*right);
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

namespace {

// The bypass smoother's law, as fx::crossfadeBypass forms it.
const auto bypassLaw = [](float v) { return v != 0.0f ? 1.0f : 0.0f; };

} // namespace

template <std::size_t N, class T>
void Plugin::runLanes(const CallInputs& in, T** inputs, T** outputs, int count)
{
    fx::ParamSmoother& feedbackSmoother = smoothers[kSmoothFeedback];
    fx::ParamSmoother& depthSmoother = smoothers[kSmoothDepth];
    fx::ParamSmoother& bypassSmoother = smoothers[kSmoothBypass];
    // The laws as SmootherBank::follow forms them for processSample.
    const auto feedbackLaw = [this](float v) { return lawValueOf(kFeedback, v); };
    const auto depthLaw = [this](float v) { return lawValueOf(kDepth, v); };

    PhaserLanes<N> lanes(leftUnit, rightUnit);
    // The smoothed values change only while a knob glides: the lanes' copies are formed
    // again only when a value's bits change, behind a branch that is predicted, so the
    // chain from one sample to the next never waits for the smoothers.
    constexpr std::uint64_t kNoValue = std::uint64_t{1} << 32;
    std::uint64_t heldFeedback = kNoValue, heldDepth = kNoValue;
    float feedback = leftUnit.feedback, mix = leftUnit.mix;
    __m128 feedbackLanes = _mm_setzero_ps(), mixLanes = _mm_setzero_ps();
    for (int i = 0; i < count; ++i) {
        const float g = feedbackSmoother.follow(in.feedback, feedbackLaw);
        const float m = depthSmoother.follow(in.depth, depthLaw);
        if (std::bit_cast<std::uint32_t>(g) != heldFeedback || std::bit_cast<std::uint32_t>(m) != heldDepth)
            [[unlikely]] {
            heldFeedback = std::bit_cast<std::uint32_t>(g);
            heldDepth = std::bit_cast<std::uint32_t>(m);
            feedback = g * 0.95f;
            mix = m;
            feedbackLanes = _mm_set1_ps(feedback);
            mixLanes = _mm_set1_ps(mix);
        }
        // Both inputs of a frame are read before its outputs are written, as the frame
        // loop reads them (a host may hand the same buffers).
        const __m128 dry =
            dsp::lanes::pair(static_cast<float>(inputs[0][i]), static_cast<float>(inputs[1][i]));
        __m128 out = lanes.process(dry, feedbackLanes, mixLanes);
        out = fx::frames4::hardClip(
            fx::frames4::mixBypass(bypassSmoother.follow(in.bypass, bypassLaw), out, dry));
        outputs[0][i] = static_cast<T>(dsp::lanes::first(out));
        outputs[1][i] = static_cast<T>(dsp::lanes::second(out));
    }
    lanes.store(leftUnit, rightUnit, feedback, mix);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    const std::size_t n = leftUnit.stagesInUse();
    if (rightUnit.stagesInUse() != n || !isInStep(leftUnit, n) || !isInStep(rightUnit, n))
        return false;
    const CallInputs in{param(kFeedback), param(kDepth), param(kBypass)};

    using Run = void (Plugin::*)(const CallInputs&, T**, T**, int);
    constexpr auto runs = []<std::size_t... K>(std::index_sequence<K...>)
    {
        return std::array<Run, sizeof...(K)>{&Plugin::runLanes<K + 1, T>...};
    }
    (std::make_index_sequence<PhaserUnit::kMaxStages>());
    (this->*runs[n - 1])(in, inputs, outputs, static_cast<int>(sampleFrames));
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    leftUnit.sanitize();
    rightUnit.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace sweepstage
