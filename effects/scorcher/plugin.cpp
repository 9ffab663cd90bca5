// The overdrive's processing: zero stuffing to eight times the rate, the low-pass
// before and after the soft clipper, and decimation by keeping every eighth sample.
#include "plugin.h"

#include "cascade_lanes.h"
#include "effects/dsp/state_limit.h"
#include "effects/framework/steady_call.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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

void Plugin::resetRunningState()
{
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

namespace {

// What a whole call needs to know of its input samples, as the frames round them to
// float: whether all are finite and within the state limit (so nothing in the lanes
// overflows or turns NaN), and whether none is tiny (a magnitude below 1e-20 other than
// 0), which would take the lanes off a run ahead.
struct InputScan {
    bool bounded, noneTiny;
};

template <class T> InputScan scanInputs(T* const* inputs, VstInt32 frames)
{
    const __m128 limit = _mm_set1_ps(dsp::kStateLimit);
    __m128 within = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128 flushed = _mm_setzero_ps();
    const auto take = [&](__m128 v) {
        within = _mm_and_ps(within, _mm_cmple_ps(fx::frames4::magnitude(v), limit));
        flushed = _mm_or_ps(flushed, _mm_andnot_ps(dsp::BiquadLanes::kept(v), fx::frames4::magnitude(v)));
    };
    VstInt32 i = 0;
    for (; i + 4 <= frames; i += 4) {
        take(fx::frames4::load(inputs[0] + i));
        take(fx::frames4::load(inputs[1] + i));
    }
    for (; i < frames; ++i) {
        take(_mm_set_ss(static_cast<float>(inputs[0][i])));
        take(_mm_set_ss(static_cast<float>(inputs[1][i])));
    }
    return {_mm_movemask_ps(within) == 0xf,
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(flushed), _mm_setzero_si128())) == 0xffff};
}

} // namespace

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0)
        return false;
    if (!smoothers.allRestAt(*this,
                             {{kSmoothBypass, kBypass}, {kSmoothDrive, kDrive}, {kSmoothLevel, kLevel}}))
        return false;
    const float drive = smoothers[kSmoothDrive].value, level = smoothers[kSmoothLevel].value;
    if (!dsp::isUsableState(drive) || !dsp::isUsableState(level))
        return false;

    // Every section in the float form with usable histories, all alike in corner,
    // damping and coefficients (they refresh together from one corner), and every
    // refresh among the call's steps (eight a frame) keeping them as they are: a refresh
    // reads only those, so one section's answer is every section's.
    const CascadeLanes::Sections preSections = {&pre[0].sections[0], &pre[1].sections[0], &pre[0].sections[1],
                                                &pre[1].sections[1]};
    const CascadeLanes::Sections postSections = {&post[0].sections[0], &post[1].sections[0],
                                                 &post[0].sections[1], &post[1].sections[1]};
    if (!CascadeLanes::shareCoefficients(preSections, postSections))
        return false;
    const dsp::BiquadLowPass& first = pre[0].sections[0];
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const std::int64_t steps = std::int64_t{kOversampling} * sampleFrames;
    bool refreshes = false;
    for (std::array<Pair, 2>* filter : {&pre, &post})
        for (Pair& pair : *filter)
            for (dsp::BiquadLowPass& s : pair.sections) {
                if (!dsp::BiquadLanes::fits(s) || !dsp::isUsableState(s.x1) || !dsp::isUsableState(s.x2) ||
                    !dsp::isUsableState(s.y1) || !dsp::isUsableState(s.y2) || bits(s.c) != bits(first.c) ||
                    bits(s.damping) != bits(first.damping))
                    return false;
                refreshes = refreshes || s.callsBeforeRefresh() < steps;
            }
    if (refreshes && !first.refreshKeeps(false, first.c, first.damping))
        return false;
    const InputScan scan = scanInputs(inputs, sampleFrames);
    if (!scan.bounded)
        return false;

    // At level 0 every negative clipper output is -0, which a run ahead would report
    // every time: those calls step exactly at once.
    const bool ahead = scan.noneTiny && level > 0.0f;
    const bool checkClip = !keepsFlushedValues(drive, level);
    const fx::RestingEnd end(*this, smoothers[kSmoothBypass].value);
    alignas(16) float wet[2 * kChunkFrames];
    forEachChunk(inputs, sampleFrames, [&](const float* left, const float* right, int count, int first) {
        for (int i = count; i % 4 != 0; ++i)
            wet[2 * i] = wet[2 * i + 1] = 0.0f;

        // Ahead where the inputs allow it and the last chunk's flushes changed nothing;
        // where it misses, again from the same histories, exactly.
        CascadeLanes lanes(preSections, postSections, drive, level);
        bool done = false;
        if (ahead && !flushedLately)
            done = checkClip ? lanes.run<true, true>(left, right, wet, count)
                             : lanes.run<true, false>(left, right, wet, count);
        if (!done) {
            lanes = CascadeLanes(preSections, postSections, drive, level);
            flushedLately = !lanes.run<false, false>(left, right, wet, count);
        }
        lanes.storeTo(preSections, postSections);

        for (int i = 0; i < count; i += 4) {
            const __m128 pair0 = _mm_load_ps(wet + 2 * i), pair1 = _mm_load_ps(wet + 2 * i + 4);
            const __m128 l =
                end(_mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(2, 0, 2, 0)), _mm_load_ps(left + i));
            const __m128 r =
                end(_mm_shuffle_ps(pair0, pair1, _MM_SHUFFLE(3, 1, 3, 1)), _mm_load_ps(right + i));
            const int n = std::min(4, count - i);
            fx::frames4::store(outputs[0] + first + i, l, n);
            fx::frames4::store(outputs[1] + first + i, r, n);
        }
    });

    const auto calls = static_cast<std::int32_t>(steps % dsp::kRefreshInterval);
    for (std::array<Pair, 2>* filter : {&pre, &post})
        for (Pair& pair : *filter)
            for (dsp::BiquadLowPass& s : pair.sections)
                s.countCalls(calls);
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    for (std::array<Pair, 2>* filter : {&pre, &post})
        for (Pair& pair : *filter)
            for (dsp::BiquadLowPass& s : pair.sections)
                s.sanitize();
    smoothers.restoreNonFinite();
}

} // namespace scorcher
