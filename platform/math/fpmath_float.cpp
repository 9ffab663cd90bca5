// Single-precision exp, log, pow, trigonometric and hyperbolic functions for the
// effects' audio paths: one argument reduction and a short polynomial, evaluated in
// double to within 2^-36 of the result, then one rounding to float. Only IEEE double
// +, -, *, / and integer bit work, so every build returns the same bits.
#include "platform/math/fpmath.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace fpm {
namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

#include "platform/math/fpmath_float_tables.inc"

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr u32 kSignF = 0x80000000u;
constexpr u32 kInfBits = 0x7f800000u;
// Adding and subtracting 1.5*2^52 rounds a double below 2^51 to an integer, which the
// low bits of the sum then hold in two's complement.
constexpr double kShift = 0x1.8p52;

inline u32 bitsOf(float x)
{
    return std::bit_cast<u32>(x);
}
inline u64 bitsOf(double x)
{
    return std::bit_cast<u64>(x);
}
inline float withSignOf(float magnitude, float sign)
{
    return std::bit_cast<float>((bitsOf(magnitude) & ~kSignF) | (bitsOf(sign) & kSignF));
}
inline float absOf(float x)
{
    return std::bit_cast<float>(bitsOf(x) & ~kSignF);
}

// ---------------------------------------------------------------- 2^z

// 2^z = scale * (1 + p) for |z| < 2^40: scale = 2^(k/128) is exact, p = 2^(u/128) - 1
// with u = 128z - k, |u| <= 1/2. u is exact, so the reduction loses nothing.
struct Exp2Parts {
    double scale, p;
};

inline Exp2Parts exp2Parts(double z)
{
    constexpr int n = 1 << kExp2Bits;
    const double zn = z * n;
    const double t = zn + kShift;
    const u64 ki = bitsOf(t);
    const double u = zn - (t - kShift);
    // ki << 45 moves k/128 into the exponent field; the bits of kShift fall off the top.
    const double scale = std::bit_cast<double>(kExp2Table[ki & (n - 1)] + (ki << (52 - kExp2Bits)));
    const double u2 = u * u;
    const double* c = kExp2Poly;
    const double p = u * ((c[0] + u * c[1]) + u2 * (c[2] + u * c[3]));
    return {scale, p};
}

inline double exp2Of(Exp2Parts e)
{
    return e.scale + e.scale * e.p;
}

// 2^z for z out of [-160, 160] is 0 or inf in float, and 2^-160 and 2^160 are still
// normal doubles: clamping spares the tests for range and infinities, and NaN stays NaN.
inline double clampExponent(double z)
{
    return std::min(std::max(z, -160.0), 160.0);
}

// e^a - 1 for 0 <= a <= 180 (or NaN), without cancellation near 0. The rounding of
// a*log2(e) costs at most 2^-45 of a result in the float range.
inline double expm1Of(double a)
{
    const Exp2Parts e = exp2Parts(a * kLog2e);
    return (e.scale - 1.0) + e.scale * e.p;
}

// ---------------------------------------------------------------- log2

// log2(x) for a normal float x > 0: x = 2^k * z, z*invc = 1 + r exactly, |r| <= 2^-7.
inline double log2OfNormal(float x)
{
    const u32 ix = bitsOf(x);
    const u32 tmp = ix - kLogOff;
    const Log2Entry& e = kLog2Table[(tmp >> (23 - kLogBits)) & ((1u << kLogBits) - 1)];
    const int k = static_cast<std::int32_t>(tmp) >> 23;
    const double z = std::bit_cast<float>(ix - (tmp & 0xff800000u));
    const double r = z * e.invc - 1.0;
    const double r2 = r * r;
    const double* c = kLog2Poly;
    const double q = (c[0] + r * c[1]) + r2 * ((c[2] + r * c[3]) + r2 * c[4]);
    // k + log2(c) beside the polynomial, off the chain of dependent steps. For k = 0 it
    // is exact; otherwise |log2(x)| > 0.48 and its rounding is harmless.
    return (static_cast<double>(k) + e.log2c) + r * q;
}

// log2(x) for a finite float x > 0.
inline double log2Of(float x)
{
    if (bitsOf(x) < 0x00800000u) // subnormal
        return log2OfNormal(x * 0x1p23f) - 23.0;
    return log2OfNormal(x);
}

// log2(x)*scale rounded to float for the finite positive floats (the logarithms to any
// base), and the C99 results elsewhere.
inline float log2Times(float x, double scale)
{
    const u32 ix = bitsOf(x);
    if (ix - 1u < 0x7f7fffffu) // positive and finite
        return static_cast<float>(log2Of(x) * scale);
    if ((ix & ~kSignF) == 0)
        return -kInfF;
    if ((ix & ~kSignF) > kInfBits)
        return x + x;
    if ((ix & kSignF) != 0)
        return kNaNF;
    return x; // +inf
}

// ---------------------------------------------------------------- sin, cos

// The fast range of sin, cos and tan: 0 < |x| < 2^17. Zeros (whose sign the fast path
// would lose), inf, NaN and larger arguments take the double functions' exact way.
inline bool inTrigFastRange(float x)
{
    return (bitsOf(x) & ~kSignF) - 1u < 0x48000000u - 1u;
}

// sin(x), or cos(x), for x in the fast range: x = (j + h)*pi + r with |r| <= pi/2, h = 0
// for sin and 1/2 for cos, and the result is (-1)^j sin(r), negated for cos. One
// polynomial and a sign looked up by j: audio arguments sweep through the half periods,
// where a branch would be mispredicted at every turn. 2(j + h) times the head of pi is
// exact, and so is x minus that product. The sign goes onto r beside r^2, and the
// polynomial is split three ways, to keep the chain of dependent steps short.
template <bool isCos> inline double sinOfHalfPeriod(float x)
{
    const double t = isCos ? (x * kInvPi - 0.5) + kShift : x * kInvPi + kShift;
    const double jh = isCos ? (t - kShift) + 0.5 : t - kShift;
    static constexpr double sign[2] = {1.0, -1.0};
    const double r = (x - jh * kPiHi) - jh * kPiLo;
    const double sr = r * sign[(bitsOf(t) + (isCos ? 1 : 0)) & 1];
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double* c = kSinPoly;
    const double p = ((c[0] + r2 * c[1]) + r4 * (c[2] + r2 * c[3])) + r8 * (c[4] + r2 * c[5]);
    return sr + (sr * r2) * p;
}

} // namespace

// ================================================================ public functions

float exp(float x)
{
    // e^x = 2^(x*log2(e)): the product's rounding costs at most 2^-45 of a result in range.
    return static_cast<float>(exp2Of(exp2Parts(clampExponent(x * kLog2e))));
}

float exp2(float x)
{
    return static_cast<float>(exp2Of(exp2Parts(clampExponent(x))));
}

float log(float x)
{
    return log2Times(x, kLn2);
}

float log2(float x)
{
    return log2Times(x, 1.0);
}

float log10(float x)
{
    return log2Times(x, kLog10Of2);
}

namespace {
// 0: not an integer, 1: odd integer, 2: even integer (y finite).
inline int integerKind(float y)
{
    const u32 iy = bitsOf(y);
    const int e = static_cast<int>((iy >> 23) & 0xff) - 127;
    if (e < 0)
        return y == 0.0f ? 2 : 0;
    if (e > 23)
        return 2;
    const u32 m = (iy & 0x7fffffu) | 0x800000u;
    const int shift = 23 - e;
    if ((m & ((1u << shift) - 1)) != 0)
        return 0;
    return ((m >> shift) & 1) != 0 ? 1 : 2;
}

// 2^z rounded to float from z = y*log2(x) (|z| < 2^136).
inline float exp2OfProduct(double z)
{
    return static_cast<float>(exp2Of(exp2Parts(clampExponent(z))));
}

// The C99 cases of pow: zeros, infinities, NaN and negative bases.
float powSpecial(float x, float y)
{
    if (y == 0.0f || x == 1.0f)
        return 1.0f;
    if (x != x || y != y)
        return x + y;
    const float ax = absOf(x), ay = absOf(y);
    const int yKind = ay == kInfF ? 2 : integerKind(y);
    if (ax == 0.0f) {
        if (y < 0.0f)
            return yKind == 1 ? 1.0f / x : kInfF;
        return yKind == 1 ? x : 0.0f;
    }
    if (ay == kInfF) {
        if (ax == 1.0f)
            return 1.0f;
        return (ax > 1.0f) == (y > 0.0f) ? kInfF : 0.0f;
    }
    bool negate = false;
    if ((bitsOf(x) & kSignF) != 0) {
        if (yKind == 0 && ax != kInfF)
            return kNaNF;
        negate = yKind == 1;
    }
    const float result = ax == kInfF ? (y > 0.0f ? kInfF : 0.0f) : exp2OfProduct(y * log2Of(ax));
    return negate ? -result : result;
}
} // namespace

float pow(float x, float y)
{
    // x positive, normal and finite, y finite and non-zero: nothing special. (x = 1
    // gives 2^0, exactly 1.)
    if (bitsOf(x) - 0x00800000u < 0x7f000000u && (bitsOf(y) & ~kSignF) - 1u < 0x7f7fffffu)
        return exp2OfProduct(y * log2OfNormal(x));
    return powSpecial(x, y);
}

float sin(float x)
{
    if (!inTrigFastRange(x))
        return static_cast<float>(fpm::sin(static_cast<double>(x)));
    return static_cast<float>(sinOfHalfPeriod<false>(x));
}

float cos(float x)
{
    if (!inTrigFastRange(x))
        return static_cast<float>(fpm::cos(static_cast<double>(x)));
    return static_cast<float>(sinOfHalfPeriod<true>(x));
}

float tan(float x)
{
    if (!inTrigFastRange(x))
        return static_cast<float>(fpm::tan(static_cast<double>(x)));
    // Each with its own reduction, so both keep their relative accuracy near their zeros.
    return static_cast<float>(sinOfHalfPeriod<false>(x) / sinOfHalfPeriod<true>(x));
}

float tanh(float x)
{
    // tanh(10) rounds to 1; NaN stays NaN.
    const double em = expm1Of(2.0 * std::min(absOf(x), 10.0f));
    return withSignOf(static_cast<float>(em / (em + 2.0)), x);
}

float sinh(float x)
{
    // e^90/2 is past the float range; NaN stays NaN.
    const double em = expm1Of(std::min(absOf(x), 90.0f));
    return withSignOf(static_cast<float>(0.5 * (em + em / (em + 1.0))), x);
}

float cosh(float x)
{
    const double e = exp2Of(exp2Parts(std::min(absOf(x), 90.0f) * kLog2e));
    return static_cast<float>(0.5 * (e + 1.0 / e));
}

} // namespace fpm
