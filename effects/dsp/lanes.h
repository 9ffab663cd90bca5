// Two independent chains (left and right, two halves of a tank) in the low lanes of one
// SSE2 register. Every lane runs the same IEEE operation the scalar code runs, in the
// same order, so each lane gives the scalar bits; nothing here may contract or reorder.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace dsp::lanes {

// Lanes 0 and 1 from two floats; the upper lanes are 0 and never read.
inline __m128 pair(float a, float b)
{
    return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
}

// Lanes 0 and 1 from two adjacent floats, and back.
inline __m128 load(const float* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return _mm_castpd_ps(_mm_set_sd(d));
}
inline void store(float* p, __m128 v)
{
    const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
    std::memcpy(p, &d, sizeof d);
}

inline float first(__m128 v)
{
    return _mm_cvtss_f32(v);
}
inline float second(__m128 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The scalar denormal flush in every lane: all ones where |v| is below 1e-20 (never
// for a NaN), and v with those lanes made +0.
inline __m128 isTiny(__m128 v)
{
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_cmplt_ps(magnitude, _mm_set1_ps(1e-20f));
}
inline __m128 flushTiny(__m128 v)
{
    return _mm_andnot_ps(isTiny(v), v);
}

// Four indices of one line, advanced together: each goes to 0 where the advanced value
// is at or above length, as `if (++i >= length) i = 0` does for one.
inline void advance4(int32_t* index, int32_t length)
{
    __m128i i;
    std::memcpy(&i, index, sizeof i);
    i = _mm_add_epi32(i, _mm_set1_epi32(1));
    i = _mm_and_si128(i, _mm_cmpgt_epi32(_mm_set1_epi32(length), i));
    std::memcpy(index, &i, sizeof i);
}

} // namespace dsp::lanes
