// fpm::exp and fpm::log of four floats side by side in SSE2 lanes, for audio loops that
// take a level to decibels and back at every frame. Each pair of lanes runs the scalar
// kernel's steps in double, in the same order with the same tables and polynomials, so
// every lane gives the bits of the scalar function of its float. Nothing here may
// contract or reorder.
#pragma once

#include "platform/math/fpmath.h"

#include <emmintrin.h>

#include <cstdint>

namespace fpm {
namespace exp_log_lanes_detail {

#include "platform/math/fpmath_float_tables.inc"

// Adding and subtracting 1.5*2^52 rounds a double below 2^51 to an integer, which the
// low bits of the sum then hold in two's complement.
inline constexpr double kShift = 0x1.8p52;

inline __m128d splat(double c)
{
    return _mm_set1_pd(c);
}

// 2^z rounded to float for two doubles z, as exp2Of(exp2Parts(clampExponent(z))): the
// clamp to [-160, 160] (MAXPD and MINPD keep a NaN z where their constant comes first, as
// std::max and std::min do), then z = (k + u)/128, 2^(k/128) from the table with k/128's
// integer part added to its exponent, and 2^(u/128) - 1 from the polynomial.
inline __m128 exp2OfTwo(__m128d z)
{
    constexpr int n = 1 << kExp2Bits;
    z = _mm_min_pd(splat(160.0), _mm_max_pd(splat(-160.0), z));
    const __m128d zn = _mm_mul_pd(z, splat(n));
    const __m128d t = _mm_add_pd(zn, splat(kShift));
    const __m128i ki = _mm_castpd_si128(t);
    const __m128d u = _mm_sub_pd(zn, _mm_sub_pd(t, splat(kShift)));
    alignas(16) std::uint64_t index[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(ki, _mm_set1_epi64x(n - 1)));
    const __m128i entries = _mm_set_epi64x(static_cast<long long>(kExp2Table[index[1]]),
                                           static_cast<long long>(kExp2Table[index[0]]));
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(entries, _mm_slli_epi64(ki, 52 - kExp2Bits)));
    const __m128d u2 = _mm_mul_pd(u, u);
    const double* c = kExp2Poly;
    const __m128d p =
        _mm_mul_pd(u, _mm_add_pd(_mm_add_pd(splat(c[0]), _mm_mul_pd(u, splat(c[1]))),
                                 _mm_mul_pd(u2, _mm_add_pd(splat(c[2]), _mm_mul_pd(u, splat(c[3]))))));
    return _mm_cvtpd_ps(_mm_add_pd(scale, _mm_mul_pd(scale, p)));
}

// log2 of two floats, normal and positive, as log2OfNormal: x = 2^k * z with z*invc =
// 1 + r exactly, the table's log2(c) and the polynomial in r; ix and tmp the floats'
// bits and those less kLogOff, in the low two lanes.
inline __m128d log2OfTwo(__m128i ix, __m128i tmp)
{
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_and_si128(_mm_srli_epi32(tmp, 23 - kLogBits), _mm_set1_epi32((1 << kLogBits) - 1)));
    const Log2Entry& e0 = kLog2Table[index[0]];
    const Log2Entry& e1 = kLog2Table[index[1]];
    const __m128d invc = _mm_set_pd(e1.invc, e0.invc);
    const __m128d log2c = _mm_set_pd(e1.log2c, e0.log2c);
    const __m128d k = _mm_cvtepi32_pd(_mm_srai_epi32(tmp, 23));
    const __m128 zf = _mm_castsi128_ps(
        _mm_sub_epi32(ix, _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u)))));
    const __m128d z = _mm_cvtps_pd(zf);
    const __m128d r = _mm_sub_pd(_mm_mul_pd(z, invc), splat(1.0));
    const __m128d r2 = _mm_mul_pd(r, r);
    const double* c = kLog2Poly;
    const __m128d q =
        _mm_add_pd(_mm_add_pd(splat(c[0]), _mm_mul_pd(r, splat(c[1]))),
                   _mm_mul_pd(r2, _mm_add_pd(_mm_add_pd(splat(c[2]), _mm_mul_pd(r, splat(c[3]))),
                                             _mm_mul_pd(r2, splat(c[4])))));
    return _mm_add_pd(_mm_add_pd(k, log2c), _mm_mul_pd(r, q));
}

// The scalar function in each lane, for quads the lanes do not take (rare in audio), out
// of the loops.
template <float (*f)(float)> [[gnu::cold, gnu::noinline]] inline __m128 eachLane(__m128 x)
{
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v)
        e = f(e);
    return _mm_load_ps(v);
}

} // namespace exp_log_lanes_detail

namespace lanes {

// fpm::exp of each lane: e^x = 2^(x*log2(e)), the product in double.
inline __m128 exp(__m128 x)
{
    using namespace exp_log_lanes_detail;
    const __m128 lo = exp2OfTwo(_mm_mul_pd(_mm_cvtps_pd(x), splat(kLog2e)));
    const __m128 hi = exp2OfTwo(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), splat(kLog2e)));
    return _mm_movelh_ps(lo, hi);
}

// fpm::log of each lane: log2(x)*ln(2) rounded to float where all four lanes are normal
// and positive (finite), the scalar function lane by lane otherwise.
inline __m128 log(__m128 x)
{
    using namespace exp_log_lanes_detail;
    const __m128i ix = _mm_castps_si128(x);
    // Normal and positive: ix - 0x00800000 below 0x7f000000, as a signed comparison.
    const __m128i normal =
        _mm_cmplt_epi32(_mm_sub_epi32(ix, _mm_set1_epi32(0x00800000)), _mm_set1_epi32(0x7f000000));
    const __m128i inRange = _mm_and_si128(normal, _mm_cmpgt_epi32(ix, _mm_set1_epi32(0x007fffff)));
    if (_mm_movemask_ps(_mm_castsi128_ps(inRange)) != 0xf) [[unlikely]]
        return eachLane<static_cast<float (*)(float)>(fpm::log)>(x);
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(static_cast<int>(kLogOff)));
    const __m128d lo = log2OfTwo(ix, tmp);
    const __m128d hi = log2OfTwo(_mm_srli_si128(ix, 8), _mm_srli_si128(tmp, 8));
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(lo, splat(kLn2))),
                         _mm_cvtpd_ps(_mm_mul_pd(hi, splat(kLn2))));
}

} // namespace lanes
} // namespace fpm
