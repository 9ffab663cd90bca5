// Single-precision exp, log, pow, trigonometric and hyperbolic functions for the
// effects' audio paths: one argument reduction and a short polynomial, evaluated in
// double to within 2^-36 of the result, then one rounding to float; sin, cos and tan
// first test that rounding and, where it could go astray, take an exact way. Only IEEE
// double +, -, *, / and integer bit work, so every build returns the same bits.
#include "platform/math/fpmath.h"

#include "platform/math/double_double.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>

namespace fpm {
namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using namespace dd;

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

// ---------------------------------------------------------------- sin, cos, tan

// The fast range of sin, cos and tan: 0 < |x| < 2^17. Zeros (whose sign the fast path
// would lose), inf, NaN and larger arguments take the way outside it.
inline bool inTrigFastRange(float x)
{
    // The sign shifted out: one LEA.
    return (bitsOf(x) << 1) - 2u < (0x48000000u << 1) - 2u;
}

// sin(r) for |r| <= pi/2 from the polynomial, with the sign of sr (r or -r): the sign
// goes onto r beside r^2, and the polynomial is split three ways, to keep the chain of
// dependent steps short.
inline double sinOfReduced(double r, double sr)
{
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double* c = kSinPoly;
    const double p = ((c[0] + r2 * c[1]) + r4 * (c[2] + r2 * c[3])) + r8 * (c[4] + r2 * c[5]);
    return sr + (sr * r2) * p;
}

// x = (j + h)*pi + r with |r| <= pi/2, h = 0 for sin and 1/2 for cos, for x in the fast
// range: j + h, and 1 where the result, (-1)^j sin(r) for sin and its negation for cos,
// is -sin(r). One polynomial and a sign taken from j's parity: audio arguments sweep
// through the half periods, where a branch would be mispredicted at every turn.
struct HalfTurns {
    double jh;
    u64 negate;
};

template <bool isCos> inline HalfTurns halfTurnsOf(float x)
{
    const double t = isCos ? (x * kInvPi - 0.5) + kShift : x * kInvPi + kShift;
    return {isCos ? (t - kShift) + 0.5 : t - kShift, (bitsOf(t) + (isCos ? 1 : 0)) & 1};
}

// r for x in the fast range: 2(j + h) times the head of pi is exact, and so is x minus
// that product.
inline double reducedBy(float x, double jh)
{
    return (x - jh * kPiHi) - jh * kPiLo;
}

// sin(x), or cos(x), for x in the fast range.
template <bool isCos> inline double sinOfHalfPeriod(float x)
{
    static constexpr double sign[2] = {1.0, -1.0};
    const HalfTurns k = halfTurnsOf<isCos>(x);
    const double r = reducedBy(x, k.jh);
    return sinOfReduced(r, r * sign[k.negate]);
}

// How close the kernels come. Below 2^17 the reduction's r is off by 2^-53 of itself for
// its last subtraction, plus j + h times pi's remainder past kPiHi + kPiLo (2^-86.9) and
// the rounding of (j + h)*kPiLo (at most 2^-71): against each float's own distance from
// the multiples of pi/2 (at least 2^-27.8, at 252.898), at most 2^-45.5 of r (every float
// checked), and sin(r) moves by no more than that, relatively (|r cot r| <= 1). From 2^17
// on, the exact reduction's r.hi is within 2^-52.9 of r. The polynomial's own error is
// 2^-40.72 of (sin r - r)/r^3 (mpmath, densely sampled up to pi/2 + 2^-35, the largest
// |r|), which is at most 0.571 of sin r, and its roundings add at most 2^-50.8 (a running
// error bound): sin and cos come within 2^-41.4 of the true value, relative, and tan's
// quotient within 2^-40.4 (every float gives at most 2^-41.5, all three).
//
// A double y within d of the true value f, relative, rounds to the float that f rounds to
// unless a point halfway between two floats lies within d|f| < 2^(e+1) d of y, e y's
// exponent: within 2^53 d < 2^13 of y's ulps. Those points have the low 29 bits of their
// significands 0x10000000 in every binade, and across the binade's lower edge the nearest
// is 2^27 ulps away, so those bits tell; the margin of 2^14 ulps covers d up to 2^-39. One
// result in about 30000 fails the test and is worked out again, exactly. (Below 2^-126
// the halfway points lie elsewhere, but only sin and tan of |x| < 2^-126 come there, and
// their y lies within an ulp of x, the correctly rounded result.)
constexpr u32 kHalfwayLowBits = 0x10000000u;
constexpr u32 kHalfwayMargin = 1u << 14;

inline bool nearHalfway(double y)
{
    // Shifted to the top of a 32-bit word, which drops the bits above them: one LEA.
    return (static_cast<u32>(bitsOf(y)) << 3) - ((kHalfwayLowBits - kHalfwayMargin) << 3) <=
           (2 * kHalfwayMargin) << 3;
}

// hi + lo (|lo| at most half an ulp of hi, |hi| >= 2^-126) rounded once to float: as hi
// rounds, unless hi lies exactly halfway between two floats, where lo decides.
inline float roundToFloat(DD v)
{
    u64 b = bitsOf(v.hi);
    if ((b & 0x1fffffffu) == kHalfwayLowBits && v.lo != 0.0)
        b += (bitsOf(v.lo) >> 63) == (b >> 63) ? 1 : -1; // one ulp of hi towards lo
    return static_cast<float>(std::bit_cast<double>(b));
}

inline double pow2(int e)
{
    return std::bit_cast<double>(static_cast<u64>(e + 1023) << 52);
}

// The exact way: r within 2^-100 of itself (reduceNear, reduceFar), sin(r) as a
// double-double within 2^-80 of it (sinExactly; tan's quotient within 2^-79), rounded once
// (roundToFloat). No float's sin, cos or tan lies within 2^-55.9 of a halfway point,
// relative (every float checked with these double-doubles), so that rounding is right.
// HalfPeriod: x = (j + h)*pi + r again, and whether the result is -sin(r).
struct HalfPeriod {
    DD r;
    bool negate;
};

// For x in the fast range: the kernel's j, and pi in four parts. 2(j + h) < 2^17 times
// each of the first three is exact, the sums keep their errors, and the tail's product
// and pi's remainder are below 2^-133, against |r| > 2^-27.9.
template <bool isCos> HalfPeriod reduceNear(float x)
{
    const HalfTurns k = halfTurnsOf<isCos>(x);
    const DD a = twoSum(x, -(k.jh * kPiHi));
    const DD b = twoSum(a.hi, -(k.jh * kPiMid));
    const DD c = twoSum(b.hi, -(k.jh * kPiMid2));
    const double lo = ((a.lo + b.lo) + c.lo) - k.jh * kPiTail;
    return {fastTwoSum(c.hi, lo), k.negate != 0};
}

// For finite |x| >= 2^17, x = m*2^e with m < 2^24 and e >= -6: x/pi mod 2 is m times the
// bits b_i (weight 2^-i) of 1/pi from i = e on, the earlier ones adding even integers. A
// window of 160 bits leaves out less than m*2^-159 < 2^-135, against a distance to the
// nearest multiple of 1/2 of at least 2^-30.8 for every float (16367173*2^72 comes
// closest); the product runs in 32-bit limbs, with no 128-bit type. r = fraction * pi
// from its first 106 bits.
template <bool isCos> HalfPeriod reduceFar(float x)
{
    const u32 ix = bitsOf(x) & ~kSignF;
    const int e = static_cast<int>(ix >> 23) - 150;
    const u64 m = (ix & 0x7fffffu) | 0x800000u;
    // b_i is bit i + 31 of the table, counted from the top of its first word.
    const int first = e + 31;
    const int w0 = first >> 5, sh = first & 31;
    u32 v[5]; // the low 160 bits of the product, least significant limb first: x/pi = v*2^-159 mod 2
    u64 carry = 0;
    for (int k = 0; k < 5; ++k) {
        const u64 pair = (static_cast<u64>(kInvPiWords[w0 + 4 - k]) << 32) | kInvPiWords[w0 + 5 - k];
        const u64 t = m * static_cast<u32>(pair >> (32 - sh)) + carry;
        v[k] = static_cast<u32>(t);
        carry = t >> 32;
    }
    if (isCos)
        v[4] -= 0x40000000u; // x/pi - 1/2
    bool odd = (v[4] >> 31) != 0;
    // The fraction's 159 bits from weight 2^-1 down, most significant word first.
    dd::Fraction192 f{{(static_cast<u64>(v[4]) << 33) | (static_cast<u64>(v[3]) << 1) | (v[2] >> 31),
                       (static_cast<u64>(v[2]) << 33) | (static_cast<u64>(v[1]) << 1) | (v[0] >> 31),
                       static_cast<u64>(v[0]) << 33}};
    // fraction >= 1/2: j rounds up and r = (fraction - 1)*pi
    const bool up = f.foldAboveHalf();
    if (up)
        odd = !odd;
    const int lz = f.normalise(); // never 192: no float is a multiple of pi/2
    const double fh = exactFrom53Bits(f.high53()) * pow2(-53 - lz);
    const double fl = exactFrom53Bits(f.next53()) * pow2(-106 - lz);
    const DD p = twoProd(fh, kPiNearest);
    DD r = fastTwoSum(p.hi, p.lo + (fh * kPiNearestLo + fl * kPiNearest));
    // sin is odd: -x = (-j)*pi - r. cos is even.
    if (up != (!isCos && (bitsOf(x) & kSignF) != 0))
        r = {-r.hi, -r.lo};
    return {r, odd != isCos};
}

// sin(r) for |r| <= pi/2 + 2^-30 as a double-double, within 2^-80 of it (relative): r + r^3
// g(r^2), g's series in r^2 to its 13th term (what it leaves out is below 2^-83 of g), the
// first six in double-double and the others in double (their roundings below 2^-81 of g),
// and r^3 g at most 0.571 of sin r.
DD sinExactly(DD r)
{
    const DD sq = twoProd(r.hi, r.hi);
    const DD z = fastTwoSum(sq.hi, sq.lo + 2.0 * r.hi * r.lo);
    constexpr int tailTerms = static_cast<int>(std::size(kSinSeriesTail));
    double tail = kSinSeriesTail[tailTerms - 1];
    for (int k = tailTerms - 2; k >= 0; --k)
        tail = kSinSeriesTail[k] + z.hi * tail;
    auto times = [](DD a, DD b) {
        const DD p = twoProd(a.hi, b.hi);
        return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
    };
    DD g = {tail, 0.0};
    for (int k = static_cast<int>(std::size(kSinSeriesHead)) - 1; k >= 0; --k) {
        const DD p = times(z, g);
        const DD s = twoSum(kSinSeriesHead[k][0], p.hi);
        g = fastTwoSum(s.hi, s.lo + (kSinSeriesHead[k][1] + p.lo));
    }
    const DD t = times(r, times(z, g));
    const DD s = twoSum(r.hi, t.hi);
    return fastTwoSum(s.hi, s.lo + (r.lo + t.lo));
}

inline DD negated(DD v, bool negate)
{
    return negate ? DD{-v.hi, -v.lo} : v;
}

inline DD sinExactly(const HalfPeriod& v)
{
    return negated(sinExactly(v.r), v.negate);
}

template <bool isCos> inline HalfPeriod reduceExactly(float x)
{
    return inTrigFastRange(x) ? reduceNear<isCos>(x) : reduceFar<isCos>(x);
}

// The correctly rounded sin or cos of a finite non-zero x, and tan: the ways of the
// results that the fast ones cannot round safely.
template <bool isCos> [[gnu::cold, gnu::noinline]] float sinExactlyRounded(float x)
{
    return roundToFloat(sinExactly(reduceExactly<isCos>(x)));
}

[[gnu::cold, gnu::noinline]] float tanExactlyRounded(float x)
{
    return roundToFloat(ddDiv(sinExactly(reduceExactly<false>(x)), sinExactly(reduceExactly<true>(x))));
}

// sin or cos outside the fast range: zeros, inf, NaN, and |x| >= 2^17, which takes the
// exact reduction and then the fast polynomial, whose result has the same bound there.
template <bool isCos> [[gnu::noinline]] float sinOutsideFastRange(float x)
{
    if ((bitsOf(x) & ~kSignF) == 0)
        return isCos ? 1.0f : x;
    if ((bitsOf(x) & ~kSignF) >= kInfBits)
        return x - x;
    const HalfPeriod v = reduceFar<isCos>(x);
    const double y = sinOfReduced(v.r.hi, v.negate ? -v.r.hi : v.r.hi);
    if (nearHalfway(y)) [[unlikely]]
        return roundToFloat(sinExactly(v));
    return static_cast<float>(y);
}

[[gnu::noinline]] float tanOutsideFastRange(float x)
{
    if ((bitsOf(x) & ~kSignF) == 0)
        return x;
    if ((bitsOf(x) & ~kSignF) >= kInfBits)
        return x - x;
    const HalfPeriod s = reduceFar<false>(x), c = reduceFar<true>(x);
    const double y =
        sinOfReduced(s.r.hi, s.negate ? -s.r.hi : s.r.hi) / sinOfReduced(c.r.hi, c.negate ? -c.r.hi : c.r.hi);
    if (nearHalfway(y)) [[unlikely]]
        return roundToFloat(ddDiv(sinExactly(s), sinExactly(c)));
    return static_cast<float>(y);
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

namespace {
// sin(x), or (isCos) cos(x).
template <bool isCos> float sinOf(float x)
{
    if (!inTrigFastRange(x)) [[unlikely]]
        return sinOutsideFastRange<isCos>(x);
    const double y = sinOfHalfPeriod<isCos>(x);
    if (nearHalfway(y)) [[unlikely]]
        return sinExactlyRounded<isCos>(x);
    return static_cast<float>(y);
}
} // namespace

float sin(float x)
{
    return sinOf<false>(x);
}

float cos(float x)
{
    return sinOf<true>(x);
}

float tan(float x)
{
    if (!inTrigFastRange(x)) [[unlikely]]
        return tanOutsideFastRange(x);
    // Each with its own reduction, so both keep their relative accuracy near their zeros.
    // The signs go onto the quotient's bits (a change of sign commutes with every
    // rounding), beside the halfway test, which reads them too.
    const HalfTurns ks = halfTurnsOf<false>(x), kc = halfTurnsOf<true>(x);
    const double rs = reducedBy(x, ks.jh), rc = reducedBy(x, kc.jh);
    const double y = sinOfReduced(rs, rs) / sinOfReduced(rc, rc);
    if (nearHalfway(y)) [[unlikely]]
        return tanExactlyRounded(x);
    return static_cast<float>(std::bit_cast<double>(bitsOf(y) ^ ((ks.negate ^ kc.negate) << 63)));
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
