// fpm::sin, cos, exp and log of four floats side by side in SSE2 lanes, for audio loops
// that need one of every frame (an oscillator's sine, a level to decibels and back). Each
// pair of lanes runs the scalar kernel's steps in double, in the same order with the same
// reduction, tables and polynomials, so every lane gives the bits of the scalar function
// of its float; where a sine lies near a point halfway between two floats, which the
// scalar function rounds its exact way, the quad takes the scalar function. Nothing here
// may contract or reorder.
#pragma once

#include "platform/math/fpmath.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace fpm {
namespace lanes_detail {

#include "platform/math/fpmath_float_tables.inc"

// Adding and subtracting 1.5*2^52 rounds a double below 2^51 to an integer, which the
// low bits of the sum then hold in two's complement.
inline constexpr double kShift = 0x1.8p52;

// A constant in both lanes, read from a 16-byte literal. The compiler would otherwise
// build it from a scalar (a load and a shuffle) at every turn of a loop that has no
// register to keep it in; hiding where the pointer leads makes it an operand in memory.
template <double c> inline __m128d splat()
{
    alignas(16) static constexpr double v[2] = {c, c};
    const double* p = v;
    __asm__("" : "+r"(p));
    return _mm_load_pd(p);
}

// The scalar function in each lane, for quads the lanes do not take (rare in audio
// arguments), so kept out of the loops.
template <float (*f)(float)> [[gnu::cold, gnu::noinline]] inline __m128 eachLane(__m128 x)
{
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v)
        e = f(e);
    return _mm_load_ps(v);
}

// Two pairs of doubles, those of the low half of a quad and those of its high half,
// rounded to four floats.
inline __m128 roundedToFloat(__m128d lo, __m128d hi)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// kernel(v) of the two halves of x as doubles, each rounded back to float.
template <class Kernel> inline __m128 eachHalf(__m128 x, Kernel&& kernel)
{
    return roundedToFloat(kernel(_mm_cvtps_pd(x)), kernel(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
}

// ---- sin and cos ----

// The lanes, as all ones, whose results from a sine kernel (lo: those of x's low half,
// hi: of its high half) lie farther than 2^14 ulps from any point halfway between two
// floats: the scalar functions' test, on the low 29 bits of each double's significand,
// which sit in its low 32-bit word.
inline __m128i farFromHalfway(__m128d lo, __m128d hi)
{
    const __m128i low =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i offset =
        _mm_and_si128(_mm_sub_epi32(low, _mm_set1_epi32(0x10000000 - (1 << 14))), _mm_set1_epi32(0x1fffffff));
    return _mm_cmpgt_epi32(offset, _mm_set1_epi32(2 << 14));
}

inline bool allLanes(__m128i mask)
{
    return _mm_movemask_ps(_mm_castsi128_ps(mask)) == 0xf;
}

// The results lo and hi of a sine kernel on the halves of x rounded to float, or f of
// every lane where one lies near a halfway point (rare): the scalar function rounds
// those exactly, and gives the others the same bits.
template <float (*f)(float)> inline __m128 roundedOrEachLane(__m128 x, __m128d lo, __m128d hi)
{
    const __m128 rounded = roundedToFloat(lo, hi);
    if (!allLanes(farFromHalfway(lo, hi))) [[unlikely]]
        return eachLane<f>(x);
    return rounded;
}

// kernel(v) of the two halves of x as doubles, rounded as roundedOrEachLane does.
template <float (*f)(float), class Kernel> inline __m128 eachHalfRounded(__m128 x, Kernel&& kernel)
{
    return roundedOrEachLane<f>(x, kernel(_mm_cvtps_pd(x)), kernel(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
}

// The kernel's polynomial: sin(r) with the sign of sr, where sr is r or -r.
inline __m128d sinOfReduced(__m128d r, __m128d sr)
{
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d r4 = _mm_mul_pd(r2, r2);
    const __m128d r8 = _mm_mul_pd(r4, r4);
    const __m128d c01 = _mm_add_pd(splat<kSinPoly[0]>(), _mm_mul_pd(r2, splat<kSinPoly[1]>()));
    const __m128d c23 = _mm_add_pd(splat<kSinPoly[2]>(), _mm_mul_pd(r2, splat<kSinPoly[3]>()));
    const __m128d c45 = _mm_add_pd(splat<kSinPoly[4]>(), _mm_mul_pd(r2, splat<kSinPoly[5]>()));
    const __m128d p = _mm_add_pd(_mm_add_pd(c01, _mm_mul_pd(r4, c23)), _mm_mul_pd(r8, c45));
    return _mm_add_pd(sr, _mm_mul_pd(_mm_mul_pd(sr, r2), p));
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
    return sinOfReduced(r, _mm_xor_pd(r, _mm_castsi128_pd(sign)));
}

// sin of two doubles from floats whose reductions all take off j*pi, j = 0, 1 or 2:
// jh*pi_hi and jh*pi_lo are then those multiples of the two parts of pi (exact), and the
// sign that of (-1)^j. The reduction's bits without forming j.
template <int j> inline __m128d sinOfHalfTurn(__m128d x)
{
    if constexpr (j == 0)
        return sinOfReduced(x, x);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, splat<kPiHi * j>()), splat<kPiLo * j>());
    return sinOfReduced(r, j == 1 ? _mm_xor_pd(r, splat<-0.0>()) : r);
}

// cos of two doubles from floats in (0, lastOfHalfTurn(0)], below pi/2: x/pi - 1/2 lies
// in [-1/2, 0] and rounds to j = 0, so jh = 1/2 makes r = (x - pi_hi/2) - pi_lo/2 (both
// halves exact), and the result is -sin(r). The reduction's bits without its steps.
inline __m128d cosOfFirstQuadrant(__m128d x)
{
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, splat<kPiHi * 0.5>()), splat<kPiLo * 0.5>());
    return sinOfReduced(r, _mm_xor_pd(r, splat<-0.0>()));
}

// The largest float whose reduction takes off at most j*pi, j in 0..2: the sine kernel
// rounds x/pi (in double) to j, ties to even.
consteval float lastOfHalfTurn(int j)
{
    const auto turnOf = [](float x) { return (x * kInvPi + kShift) - kShift; };
    float x = static_cast<float>((j + 0.5) * 3.141592653589793);
    while (turnOf(x) > j)
        x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) - 1);
    while (turnOf(std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) + 1)) <= j)
        x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) + 1);
    return x;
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

inline constexpr auto kSin = static_cast<float (*)(float)>(fpm::sin);
inline constexpr auto kCos = static_cast<float (*)(float)>(fpm::cos);

// The two halves of x as doubles, and each of them over pi as the kernel's reduction
// forms it.
struct Halves {
    __m128d lo, hi, loOverPi, hiOverPi;
    explicit Halves(__m128 x)
        : lo(_mm_cvtps_pd(x)), hi(_mm_cvtps_pd(_mm_movehl_ps(x, x))),
          loOverPi(_mm_mul_pd(lo, splat<kInvPi>())), hiOverPi(_mm_mul_pd(hi, splat<kInvPi>()))
    {}
    template <bool isCos> __m128 of(__m128 x) const
    {
        return roundedOrEachLane < isCos
                   ? kCos
                   : kSin > (x, sinOfHalfPeriod<isCos>(lo, loOverPi), sinOfHalfPeriod<isCos>(hi, hiOverPi));
    }
};

// ---- exp and log ----

// 2^z for two doubles z, as exp2Of(exp2Parts(clampExponent(z))) before its rounding: the
// clamp to [-160, 160] (MAXPD and MINPD keep a NaN z where their constant comes first, as
// std::max and std::min do), then z = (k + u)/128, 2^(k/128) from the table with k/128's
// integer part added to its exponent, and 2^(u/128) - 1 from the polynomial.
inline __m128d exp2OfTwo(__m128d z)
{
    constexpr int n = 1 << kExp2Bits;
    z = _mm_min_pd(splat<160.0>(), _mm_max_pd(splat<-160.0>(), z));
    const __m128d zn = _mm_mul_pd(z, splat<double{n}>());
    const __m128d t = _mm_add_pd(zn, splat<kShift>());
    const __m128i ki = _mm_castpd_si128(t);
    const __m128d u = _mm_sub_pd(zn, _mm_sub_pd(t, splat<kShift>()));
    alignas(16) std::uint64_t index[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(ki, _mm_set1_epi64x(n - 1)));
    const __m128i entries = _mm_set_epi64x(static_cast<long long>(kExp2Table[index[1]]),
                                           static_cast<long long>(kExp2Table[index[0]]));
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(entries, _mm_slli_epi64(ki, 52 - kExp2Bits)));
    const __m128d u2 = _mm_mul_pd(u, u);
    const __m128d p = _mm_mul_pd(
        u,
        _mm_add_pd(_mm_add_pd(splat<kExp2Poly[0]>(), _mm_mul_pd(u, splat<kExp2Poly[1]>())),
                   _mm_mul_pd(u2, _mm_add_pd(splat<kExp2Poly[2]>(), _mm_mul_pd(u, splat<kExp2Poly[3]>())))));
    return _mm_add_pd(scale, _mm_mul_pd(scale, p));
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
    const __m128d r = _mm_sub_pd(_mm_mul_pd(z, invc), splat<1.0>());
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d q = _mm_add_pd(
        _mm_add_pd(splat<kLog2Poly[0]>(), _mm_mul_pd(r, splat<kLog2Poly[1]>())),
        _mm_mul_pd(r2, _mm_add_pd(_mm_add_pd(splat<kLog2Poly[2]>(), _mm_mul_pd(r, splat<kLog2Poly[3]>())),
                                  _mm_mul_pd(r2, splat<kLog2Poly[4]>()))));
    return _mm_add_pd(_mm_add_pd(k, log2c), _mm_mul_pd(r, q));
}

} // namespace lanes_detail

namespace lanes {

// fpm::sin of each lane.
inline __m128 sin(__m128 x)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]]
        return lanes_detail::eachLane<lanes_detail::kSin>(x);
    return lanes_detail::Halves(x).of<false>(x);
}

// fpm::cos of each lane.
inline __m128 cos(__m128 x)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]]
        return lanes_detail::eachLane<lanes_detail::kCos>(x);
    return lanes_detail::Halves(x).of<true>(x);
}

// fpm::sin and fpm::cos of each lane, sharing the conversion, the range test and x/pi.
inline void sinCos(__m128 x, __m128* s, __m128* c)
{
    if (lanes_detail::outsideFastRange(x) != 0) [[unlikely]] {
        *s = lanes_detail::eachLane<lanes_detail::kSin>(x);
        *c = lanes_detail::eachLane<lanes_detail::kCos>(x);
        return;
    }
    const lanes_detail::Halves h(x);
    *s = h.of<false>(x);
    *c = h.of<true>(x);
}

// fpm::sin of each lane, the same bits as sin for every x; quickest where the four lanes
// lie in (0, 5pi/2) and their reductions all take off the same multiple of pi, as the
// phases of an oscillator in 0..2pi mostly do.
inline __m128 sinOfPhases(__m128 x)
{
    using namespace lanes_detail;
    const int positive = _mm_movemask_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()));
    const int upTo0 = _mm_movemask_ps(_mm_cmple_ps(x, _mm_set1_ps(lastOfHalfTurn(0))));
    const int upTo1 = _mm_movemask_ps(_mm_cmple_ps(x, _mm_set1_ps(lastOfHalfTurn(1))));
    const int upTo2 = _mm_movemask_ps(_mm_cmple_ps(x, _mm_set1_ps(lastOfHalfTurn(2))));
    if (positive == 0xf && upTo0 == 0xf)
        return eachHalfRounded<kSin>(x, sinOfHalfTurn<0>);
    if (upTo0 == 0 && upTo1 == 0xf)
        return eachHalfRounded<kSin>(x, sinOfHalfTurn<1>);
    if (upTo1 == 0 && upTo2 == 0xf)
        return eachHalfRounded<kSin>(x, sinOfHalfTurn<2>);
    return sin(x);
}

// sinCos, the same bits for every x; quickest where all four lanes lie in (0, pi/2),
// where the reductions take off nothing for sin and pi/2 for cos: the angles of an
// equal-power law.
inline void sinCosFirstQuadrant(__m128 x, __m128* s, __m128* c)
{
    using namespace lanes_detail;
    const __m128 inside =
        _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), _mm_cmple_ps(x, _mm_set1_ps(lastOfHalfTurn(0))));
    if (_mm_movemask_ps(inside) != 0xf) [[unlikely]] {
        sinCos(x, s, c);
        return;
    }
    const __m128d lo = _mm_cvtps_pd(x), hi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    const __m128d sinLo = sinOfHalfTurn<0>(lo), sinHi = sinOfHalfTurn<0>(hi);
    const __m128d cosLo = cosOfFirstQuadrant(lo), cosHi = cosOfFirstQuadrant(hi);
    *s = roundedToFloat(sinLo, sinHi);
    *c = roundedToFloat(cosLo, cosHi);
    // One halfway test for both: where a lane of either is near one, both take the scalar
    // functions.
    if (!allLanes(_mm_and_si128(farFromHalfway(sinLo, sinHi), farFromHalfway(cosLo, cosHi)))) [[unlikely]] {
        *s = eachLane<kSin>(x);
        *c = eachLane<kCos>(x);
    }
}

// fpm::exp of each lane: e^x = 2^(x*log2(e)), the product in double.
inline __m128 exp(__m128 x)
{
    using namespace lanes_detail;
    return eachHalf(x, [](__m128d v) { return exp2OfTwo(_mm_mul_pd(v, splat<kLog2e>())); });
}

// fpm::log of each lane: log2(x)*ln(2) rounded to float where all four lanes are normal
// and positive (finite), the scalar function lane by lane otherwise.
inline __m128 log(__m128 x)
{
    using namespace lanes_detail;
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
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(lo, splat<kLn2>())),
                         _mm_cvtpd_ps(_mm_mul_pd(hi, splat<kLn2>())));
}

} // namespace lanes
} // namespace fpm
