// The auto-filter's processing: the LFO from the tempo and the knobs at every frame,
// the modulated cutoff law, the smoothed cutoff and resonance, and the ladder; whole
// calls run the ladder's two channels side by side in SSE2 lanes.
#include "plugin.h"

#include "effects/dsp/biquad.h"
#include "effects/framework/steady_call.h"
#include "ladder_lanes.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace wobblebox {

void formatFreeRate(float v, char* text)
{
    dsp::formatLfoRate<dsp::kAutoFilterRate>(v, text, false);
}

dsp::LfoShape lfoShape(float v)
{
    static constexpr dsp::LfoShape kShapes[] = {dsp::LfoShape::Cosine, dsp::LfoShape::Square,
                                                dsp::LfoShape::RampDown};
    return kShapes[shapeChoice(v)];
}

void formatShapeName(float v, char* text)
{
    static constexpr const char* kNames[] = {"Sine", "Square", "Saw"};
    fx::copyShortText(kNames[shapeChoice(v)], text);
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
    rate = sampleRate;
    lfoSampleRate = sampleRate;
    smoothers.setSampleRate(sampleRate);
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        dsp::formatLfoRate<dsp::kAutoFilterRate>(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    lfo.reset();
}

Plugin::Sweep Plugin::sweep()
{
    // The host's tempo matters only to a synced rate.
    const bool sync = isOn(kSync);
    const dsp::TempoInfo t = sync ? hostTempo(*this) : dsp::TempoInfo{};
    lfo.increment = lfoStep(*this, kRate, sync, t, lfoSampleRate);
    lfo.shape = static_cast<dsp::LfoShape>(
        lfoShapeStep.of(*this, kShape, [](float v) { return static_cast<float>(lfoShape(v)); }));
    return {(lawValue(kDepth) - 0.5f) * 2.0f, lawValue(kCut)};
}

float Plugin::cutoffAt(float h, Sweep s) const
{
    // Positive depth pulls the cutoff down while the LFO is low, negative depth while
    // it is high; |d| is the largest share of the Cut position taken away.
    const float d = s.depth;
    const float q = d < 0.0f ? 1.0f + d * h : 1.0f - (1.0f - h) * d;
    const float c = q * s.cut;
    float m = (c * c * c * 19980.0f + 20.0f) / rate;
    m = m > 0.0f ? m : 0.0f;
    m = m < 0.5f ? m : 0.5f;
    return m;
}

float Plugin::integratorGain(float cutoff)
{
    // tan(pi*mc), held below its pole at half the sample rate; formed again only when
    // the smoothed cutoff moves.
    return cutoffTerm(cutoff, [](float f) { return dsp::frequencyTerm(f * 2.0f); });
}

void Plugin::setResonance(float res)
{
    filter.gain = res * 2.5f + 1.122018f;
    filter.k = res * 4.4444447f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    const Sweep s = sweep();
    const float m = cutoffAt(lfo.next(), s);
    const float res = smoothers.follow(kSmoothRes, *this, kRes, [](float v) { return v; });
    const float mc = smoothers.process(kSmoothCutoff, m);
    filter.g = integratorGain(mc);
    setResonance(res);
    filter.process(*left, *right);

    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0 || !smoothers.restsAt(kSmoothBypass, *this, kBypass) ||
        !smoothers.restsAt(kSmoothRes, *this, kRes))
        return false;
    const Sweep s = sweep();
    setResonance(smoothers[kSmoothRes].value);
    // At depth 0 every finite value of the LFO gives the Cut position's cutoff, and each
    // shape's value is finite from a finite phase (which the LFO keeps finite): the wave
    // need not be formed, only its phase advanced.
    const bool still = s.depth == 0.0f && std::isfinite(lfo.phase);
    const float stillCutoff = cutoffAt(1.0f, s);
    const bool withoutFeedback = filter.k == 0.0f;
    const __m128 gain = _mm_set1_ps(filter.gain);
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);

    LadderLanes lanes(filter);
    // The ladder over the frames of four in the lanes, `before`(i) ahead of frame i.
    const auto ladder = [&](__m128& left, __m128& right, int count, auto&& before) {
        // The frames' pairs of samples, each in lanes 0 and 1 (the upper lanes zero).
        const __m128 zero = _mm_setzero_ps();
        const __m128 low = _mm_unpacklo_ps(left, right), high = _mm_unpackhi_ps(left, right);
        const __m128 x[4] = {_mm_movelh_ps(low, zero), _mm_movehl_ps(zero, low), _mm_movelh_ps(high, zero),
                             _mm_movehl_ps(zero, high)};
        __m128 y[4] = {zero, zero, zero, zero};
        for (int i = 0; i < count; ++i) {
            before(i);
            y[i] = withoutFeedback ? lanes.processWithoutFeedback(x[i]) : lanes.process(x[i]);
        }
        const __m128 first = _mm_unpacklo_ps(y[0], y[1]), second = _mm_unpacklo_ps(y[2], y[3]);
        left = _mm_mul_ps(_mm_movelh_ps(first, second), gain);
        right = _mm_mul_ps(_mm_movehl_ps(second, first), gain);
    };

    if (still && smoothers[kSmoothCutoff].restsToward(stillCutoff)) {
        // The cutoff rests where the knobs hold it: one integrator gain for the call.
        filter.g = integratorGain(smoothers[kSmoothCutoff].value);
        lanes.setCutoffTerm(filter.g);
        fx::forEachFour(inputs, outputs, sampleFrames, end, [&](__m128& left, __m128& right, int count) {
            for (int i = 0; i < count; ++i)
                lfo.skip();
            ladder(left, right, count, [](int) {});
        });
        lanes.store(filter);
        return true;
    }

    // The cutoff smoother glides whenever the LFO moves the cutoff; the lanes' terms are
    // formed again only when the integrator gain's bits change.
    constexpr std::uint64_t kNoGain = std::uint64_t{1} << 32;
    std::uint64_t heldGain = kNoGain;
    fx::forEachFour(inputs, outputs, sampleFrames, end, [&](__m128& left, __m128& right, int count) {
        // The four frames' integrator gains first: the LFO and the laws (their calls out)
        // stay apart from the lanes' chains.
        float gains[4];
        for (int i = 0; i < count; ++i) {
            float m = stillCutoff;
            if (still)
                lfo.skip();
            else
                m = cutoffAt(lfo.next(), s);
            gains[i] = integratorGain(smoothers.process(kSmoothCutoff, m));
        }
        ladder(left, right, count, [&](int i) {
            if (std::bit_cast<std::uint32_t>(gains[i]) != heldGain) [[unlikely]] {
                heldGain = std::bit_cast<std::uint32_t>(gains[i]);
                filter.g = gains[i];
                lanes.setCutoffTerm(filter.g);
            }
        });
    });
    lanes.store(filter);
    return true;
}

// Emitted here for frame loops that other files compile (the tests'), which see only
// the declaration.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    filter.sanitize();
    lfo.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace wobblebox
