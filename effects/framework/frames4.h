// The steps of the frame road in the four lanes of an SSE2 register, for the whole-call
// paths of the effects: host samples of either precision rounded to float and back as
// the road rounds them, the bypass crossfade and the hard clip. Each lane runs the
// scalar step's operations in its order, so each gives the scalar bits.
#pragma once

#include "effects/framework/plugin_base.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace fx::frames4 {

// Four samples of a host buffer rounded to float, as the frame road rounds each one,
// and back; the First forms move the one sample in lane 0 (loaded, the others are 0).
inline __m128 load(const float* p)
{
    return _mm_loadu_ps(p);
}
inline __m128 load(const double* p)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
}
inline void store(float* p, __m128 v)
{
    _mm_storeu_ps(p, v);
}
inline void store(double* p, __m128 v)
{
    _mm_storeu_pd(p, _mm_cvtps_pd(v));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}
// The first n (1..4) lanes to a host's samples, the end of a call that is no whole four.
template <class T> void store(T* p, __m128 v, int n)
{
    if (n == 4) {
        store(p, v);
        return;
    }
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<T>(f[i]);
}
inline __m128 loadFirst(const float* p)
{
    return _mm_load_ss(p);
}
inline __m128 loadFirst(const double* p)
{
    return _mm_cvtsd_ss(_mm_setzero_ps(), _mm_load_sd(p));
}
inline void storeFirst(float* p, __m128 v)
{
    _mm_store_ss(p, v);
}
inline void storeFirst(double* p, __m128 v)
{
    _mm_store_sd(p, _mm_cvtss_sd(_mm_setzero_pd(), v));
}

// step(left, right) on the first `count` frames in the lanes of left and right, one
// after the other in place: a scalar step among four-lane ones.
template <class Step> void eachFrame(__m128& left, __m128& right, int count, Step&& step)
{
    alignas(16) float l[4], r[4];
    _mm_store_ps(l, left);
    _mm_store_ps(r, right);
    for (int k = 0; k < count; ++k)
        step(l[k], r[k]);
    left = _mm_load_ps(l);
    right = _mm_load_ps(r);
}

inline __m128 magnitude(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}

// The framework's hard clip in every lane: a maximum, then a minimum. MAXPS and MINPS
// take their second operand where the first is a NaN, as PluginBase::hardClip's MAXSS
// and MINSS do, so a NaN leaves as -1.41254.
inline __m128 hardClip(__m128 x)
{
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-PluginBase::kHardClipLevel)),
                      _mm_set1_ps(PluginBase::kHardClipLevel));
}

// The bypass crossfade settled at a dry share of +0: wet + 0 * dry (fx::mixBypass).
inline __m128 mixBypassAtRest(__m128 wet, __m128 dry)
{
    return _mm_add_ps(wet, _mm_mul_ps(_mm_setzero_ps(), dry));
}

// fx::mixBypass in every lane at the dry share m: (1 - m) * wet + m * dry, at +0 the
// form above.
inline __m128 mixBypass(float m, __m128 wet, __m128 dry)
{
    if (std::bit_cast<std::uint32_t>(m) == 0)
        return mixBypassAtRest(wet, dry);
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - m), wet), _mm_mul_ps(_mm_set1_ps(m), dry));
}

} // namespace fx::frames4
