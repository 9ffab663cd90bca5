// What the reverberator's four-frame steps need once per call or once per wrap of a
// line: whether the lines allow them, the states in and out, and the indices advanced.
#include "plate_fours.h"

#include <algorithm>
#include <cstring>

namespace hallway {

namespace {

// How far tap t lies ahead of the write index, along the line.
int32_t distance(int32_t tap, int32_t write, int32_t length)
{
    return tap >= write ? tap - write : tap - write + length;
}

// Every index of a line inside it, the line at least `shortest` long, and every tap at
// most `farthest` frames ahead of the write index.
template <std::size_t N>
bool fitsLine(const std::array<int32_t, N>& index, int32_t length, int32_t shortest, int32_t farthest)
{
    if (length < shortest)
        return false;
    for (const int32_t i : index)
        if (i < 0 || i >= length)
            return false;
    for (std::size_t t = 1; t < N; ++t)
        if (distance(index[t], index[0], length) > farthest)
            return false;
    return true;
}

// The smaller of each pair of lanes.
__m128i smaller(__m128i a, __m128i b)
{
    const __m128i bSmaller = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(bSmaller, b), _mm_andnot_si128(bSmaller, a));
}

__m128 lane3(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
}

} // namespace

bool PlateFours::fits(const PlateReverb& core)
{
    for (const DiffuserAllpass& d : core.diffusers)
        if (d.length < kShortestLine || d.index < 0 || d.index >= d.length)
            return false;
    for (const TankAllpass& a : core.tankAllpasses)
        if (!fitsLine(a.index, a.length, kShortestLine, a.length - 5))
            return false;
    for (const TankDelay& d : core.tankDelays)
        if (!fitsLine(d.index, d.length, kShortestLine, d.length - 5))
            return false;
    for (const MultiTapDelay* e : {&core.earlyLeft, &core.earlyRight})
        if (!fitsLine(e->index, e->length, kShortestLine, e->length - 4))
            return false;
    return true;
}

PlateFours::PlateFours(PlateReverb& core)
    : core(core), coefficient(_mm_load_ps(core.filters.coefficient)),
      damping(_mm_load_ps(core.filters.damping)), low(_mm_load_ps(core.filters.low)),
      high(_mm_load_ps(core.filters.high)), band(_mm_load_ps(core.filters.band)),
      predelaySamples(core.predelaySamples), inputCutoff(core.inputCutoff), tankCutoff(core.tankCutoff),
      feedback(core.feedback), predelayStep(core.predelayStep), inputCutoffStep(core.inputCutoffStep),
      tankCutoffStep(core.tankCutoffStep), feedbackStep(core.feedbackStep), updateCounter(core.updateCounter),
      updateInterval(static_cast<float>(core.updateInterval)),
      intoFirstHalf(_mm_set1_ps(core.feedbackIntoFirstHalf)),
      intoSecondHalf(_mm_set1_ps(core.feedbackIntoSecondHalf)), diffusion2(core.diffusion2),
      predelayIndex(core.predelay.index), predelayLength(core.predelay.length)
{
    rebase();
}

void PlateFours::store()
{
    if (!stepped)
        return;
    OversampledSvfLanes& f = core.filters;
    _mm_store_ps(f.low, low);
    _mm_store_ps(f.high, high);
    _mm_store_ps(f.band, band);
    _mm_store_ps(f.notch, _mm_add_ps(high, low));
    core.predelaySamples = predelaySamples;
    core.inputCutoff = inputCutoff;
    core.tankCutoff = tankCutoff;
    core.feedback = feedback;
    core.updateCounter = updateCounter;
    core.feedbackIntoFirstHalf = _mm_cvtss_f32(lane3(intoFirstHalf));
    core.feedbackIntoSecondHalf = _mm_cvtss_f32(lane3(intoSecondHalf));
    core.diffusion2 = diffusion2;
    core.tankAllpasses[0].gain = core.tankAllpasses[2].gain = core.diffusion1;
    core.tankAllpasses[1].gain = core.tankAllpasses[3].gain = diffusion2;
    core.predelay.index = predelayIndex;
    core.predelay.length = predelayLength;
    rebase();
    stepped = false;
}

void PlateFours::rebase()
{
    // Within a run an index stays short of its line's end, or (after a wrapped group)
    // passes it by less than a length. Four indices of a line at a time.
    const __m128i by = _mm_set1_epi32(offset);
    __m128i nearest = _mm_set1_epi32(kLineSize);
    const auto move = [&](int32_t* index, int32_t length) {
        const __m128i n = _mm_set1_epi32(length);
        __m128i i;
        std::memcpy(&i, index, sizeof i);
        i = _mm_add_epi32(i, by);
        i = _mm_sub_epi32(i, _mm_andnot_si128(_mm_cmpgt_epi32(n, i), n));
        std::memcpy(index, &i, sizeof i);
        nearest = smaller(nearest, _mm_sub_epi32(n, i));
    };
    for (TankAllpass& a : core.tankAllpasses)
        move(a.index.data(), a.length);
    for (TankDelay& d : core.tankDelays)
        move(d.index.data(), d.length);
    for (MultiTapDelay* e : {&core.earlyLeft, &core.earlyRight}) {
        move(e->index.data(), e->length);
        move(e->index.data() + 4, e->length);
    }
    nearest = smaller(nearest, _mm_shuffle_epi32(nearest, _MM_SHUFFLE(1, 0, 3, 2)));
    nearest = smaller(nearest, _mm_shuffle_epi32(nearest, _MM_SHUFFLE(2, 3, 0, 1)));
    int32_t closest = _mm_cvtsi128_si32(nearest);
    for (DiffuserAllpass& d : core.diffusers) {
        int32_t i = d.index + offset;
        if (i >= d.length)
            i -= d.length;
        d.index = i;
        closest = std::min(closest, d.length - i);
    }
    offset = 0;
    room = closest;
}

} // namespace hallway
