// The steps of CompressorGain that wait on no follower state, for four frames side by
// side in SSE2 lanes: the target a level sets and the gain a state gives. Each lane runs
// the scalar step's operations in its order, so each gives its bits.
#pragma once

#include "effects/dsp/dynamics.h"
#include "platform/math/fpmath_lanes.h"

#include <emmintrin.h>

namespace dsp::lanes {

// CompressorGain's target for four levels: the overshoot of linearToDb(level + offset)
// over the threshold, at least 0 (MAXPS keeps its second operand, 0, where the first is
// not larger, a NaN included), plus the offset; the offset alone, without a logarithm,
// where all four levels lie at or under quietLevel (CompressorGain::quietLevel of the
// threshold).
inline __m128 compressorTargets(__m128 level, float thresholdDb, float quietLevel)
{
    const __m128 offset = _mm_set1_ps(kFollowerOffset);
    const __m128 withOffset = _mm_add_ps(level, offset);
    if (_mm_movemask_ps(_mm_cmple_ps(withOffset, _mm_set1_ps(quietLevel))) == 0xf)
        return offset;
    const __m128 dB = _mm_mul_ps(fpm::lanes::log(withOffset), _mm_set1_ps(kDbPerNeper));
    const __m128 over = _mm_sub_ps(dB, _mm_set1_ps(thresholdDb));
    return _mm_add_ps(_mm_max_ps(over, _mm_setzero_ps()), offset);
}

// CompressorGain's gain for four follower states: dbToLinear((state - offset)*(slope - 1)).
inline __m128 compressorGains(__m128 state, float slope)
{
    const __m128 reductionDb =
        _mm_mul_ps(_mm_sub_ps(state, _mm_set1_ps(kFollowerOffset)), _mm_set1_ps(slope - 1.0f));
    return fpm::lanes::exp(_mm_mul_ps(reductionDb, _mm_set1_ps(kNepersPerDb)));
}

} // namespace dsp::lanes
