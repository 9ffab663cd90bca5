// fpm::sin and fpm::cos of four floats side by side in SSE2 lanes, for audio loops that
// need a sine of every frame. Each pair of lanes runs the scalar kernel's steps in double,
// in the same order with the same reduction and polynomial, so every lane gives the bits
// of the scalar function of its float. Nothing here may contract or reorder.
#pragma once

#include "platform/math/fpmath.h"

#include <emmintrin.h>

#include <cstdint>

namespace fpm {
namespace lanes_detail {

#include "platform/math/fpmath_float_tables.inc"

// Adding and subtracting 1.5*2^52 rounds a double below 2^51 to an integer, which the
// low bits of the sum then hold.
inline constexpr double kShift = 0x1.8p52;

// A constant in both lanes, read from a 16-byte literal: loops take it as an operand in
// memory instead of building it from a scalar at every turn.
template <double c> inline __m128d splat()
{
    alignas(16) static constexpr double v[2] = {c, c};
    return _mm_load_pd(v);
}

// sin (or cos) of two doubles converted from floats of the fast range, as the scalar
// kernel sinOfHalfPeriod computes it: x = (j + h)*pi + r with h = 0 for sin and 1/2 for
// cos, the result (-1)^j sin(r), negated for cos. The scalar kernel multiplies r by +1
// or -1 (exact); here the parity of j goes straight into the sign bit of r.
template <bool isCos> inline __m128d sinOfHalfPeriod(__m128d x, __m128d xOverPi)
{
    const __m128d shift = splat<kShift>();
    const __m128d t =
        isCos ? _mm_add_pd(_mm_sub_pd(xOverPi, splat<0.5>()), shift) : _mm_add_pd(xOverPi, shift);
    const __m128d jh = isCos ? _mm_add_pd(_mm_sub_pd(t, shift), splat<0.5>()) : _mm_sub_pd(t, shift);
    __m128i sign = _mm_slli_epi64(_mm_castpd_si128(t), 63);
    if (isCos)
        sign = _mm_xor_si128(sign, _mm_castpd_si128(splat<-0.0>()));
    const __m128d r =
        _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(jh, splat<kPiHi>())), _mm_mul_pd(jh, splat<kPiLo>()));
    const __m128d sr = _mm_xor_pd(r, _mm_castsi128_pd(sign));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d r4 = _mm_mul_pd(r2, r2);
    const __m128d r8 = _mm_mul_pd(r4, r4);
    const __m128d c01 = _mm_add_pd(splat<kSinPoly[0]>(), _mm_mul_pd(r2, splat<kSinPoly[1]>()));
    const __m128d c23 = _mm_add_pd(splat<kSinPoly[2]>(), _mm_mul_pd(r2, splat<kSinPoly[3]>()));
    const __m128d c45 = _mm_add_pd(splat<kSinPoly[4]>(), _mm_mul_pd(r2, splat<kSinPoly[5]>()));
    const __m128d p = _mm_add_pd(_mm_add_pd(c01, _mm_mul_pd(r4, c23)), _mm_mul_pd(r8, c45));
    return _mm_add_pd(sr, _mm_mul_pd(_mm_mul_pd(sr, r2), p));
}

// The lanes of x whose floats lie outside the scalar functions' fast range, 0 < |x| <
// 2^17 (zeros, large arguments, inf, NaN), as a movemask.
inline int outsideFastRange(__m128 x)
{
    const __m128i a = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7fffffff));
    const __m128i outside =
        _mm_or_si128(_mm_cmpeq_epi32(a, _mm_setzero_si128()), _mm_cmpgt_epi32(a, _mm_set1_epi32(0x47ffffff)));
    return _mm_movemask_ps(_mm_castsi128_ps(outside));
}

// The scalar function in each lane: for quads with a lane outside the fast range, rare
// in audio arguments, so kept out of the loops.
template <float (*f)(float)> [[gnu::cold, gnu::noinline]] inline __m128 eachLane(__m128 x)
{
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v)
        e = f(e);
    return _mm_load_ps(v);
}

// The two halves of x as doubles, and each of them over pi as the kernel's reduction
// forms it.
struct Halves {
    __m128d lo, hi, loOverPi, hiOverPi;
    explicit Halves(__m128 x)
        : lo(_mm_cvtps_pd(x)), hi(_mm_cvtps_pd(_mm_movehl_ps(x, x))),
          loOverPi(_mm_mul_pd(lo, splat<kInvPi>())), hiOverPi(_mm_mul_pd(hi, splat<kInvPi>()))
    {}
    template <bool isCos> __m128 of() const
    {
        return _mm_movelh_ps(_mm_cvtpd_ps(sinOfHalfPeriod<isCos>(lo, loOverPi)),
                             _mm_cvtpd_ps(sinOfHalfPeriod<isCos>(hi, hiOverPi)));
    }
};

} // namespace lanes_detail

namespace lanes {

// fpm::sin of each lane.
inline __m128 sin(__m128 x)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]]
        return lanes_detail::eachLane<static_cast<float (*)(float)>(fpm::sin)>(x);
    return lanes_detail::Halves(x).of<false>();
}

// fpm::cos of each lane.
inline __m128 cos(__m128 x)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]]
        return lanes_detail::eachLane<static_cast<float (*)(float)>(fpm::cos)>(x);
    return lanes_detail::Halves(x).of<true>();
}

// fpm::sin and fpm::cos of each lane, sharing the conversion, the range test and x/pi.
inline void sinCos(__m128 x, __m128* s, __m128* c)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]] {
        *s = lanes_detail::eachLane<static_cast<float (*)(float)>(fpm::sin)>(x);
        *c = lanes_detail::eachLane<static_cast<float (*)(float)>(fpm::cos)>(x);
        return;
    }
    const lanes_detail::Halves h(x);
    *s = h.of<false>();
    *c = h.of<true>();
}

} // namespace lanes
} // namespace fpm
