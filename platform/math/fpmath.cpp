// Portable exp, log, pow, trigonometric and hyperbolic functions: table-driven
// range reduction, short Taylor polynomials and double-double arithmetic where the
// last bits would otherwise be lost. Only IEEE double +, -, *, /, sqrt and integer
// bit work, so every build (glibc, mingw-w64 x64 and x86 with SSE2) returns the same bits.
#include "platform/math/fpmath.h"

#include "platform/math/double_double.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fpm {
namespace {

#include "platform/math/fpmath_tables.inc"

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Adding and subtracting 1.5*2^52 rounds a double below 2^51 to an integer.
constexpr double kShift = 0x1.8p52;

inline u64 toBits(double x)
{
    u64 u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline double fromBits(u64 u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
inline double absOf(double x)
{
    return fromBits(toBits(x) & ~(u64(1) << 63));
}
inline double withSignOf(double magnitude, double sign)
{
    return fromBits((toBits(magnitude) & ~(u64(1) << 63)) | (toBits(sign) & (u64(1) << 63)));
}
inline bool signBit(double x)
{
    return (toBits(x) >> 63) != 0;
}
inline bool isNaN(double x)
{
    return x != x;
}
// 2^e for a normal exponent, -1022 <= e <= 1023.
inline double pow2(int e)
{
    return fromBits(u64(e + 1023) << 52);
}

using namespace dd;

inline DD ddSub(double ch, double cl, DD r)
{
    const DD s = twoSum(ch, -r.hi);
    return fastTwoSum(s.hi, s.lo + (cl - r.lo));
}

// ---------------------------------------------------------------- exp

// e^r for |r| <= ln2/256 (a little more is fine) times 2^(j/128), as hi + lo.
inline DD expTail(int j, double r)
{
    const double th = kExpTable[2 * j], tl = kExpTable[2 * j + 1];
    const double r2 = r * r;
    const double p = r + r2 * ((kExpC2 + r * kExpC3) + r2 * (kExpC4 + r * kExpC5));
    const double t = tl + th * p;
    return fastTwoSum(th, t);
}

// e^(xh + xl) = (hi + lo) * 2^e with hi in [0.99, 2.01], for |xh| < 746 and |xl| tiny.
inline DD expCore(double xh, double xl, int& e)
{
    const double kd = (xh * kInvLn2N + kShift) - kShift;
    const int k = static_cast<int>(kd);
    // xh - kd*kLn2NHi is exact: the product has at most 53 bits and is close to xh.
    const double r = (xh - kd * kLn2NHi) + (xl - kd * kLn2NLo);
    e = k >> kExpBits;
    return expTail(k & ((1 << kExpBits) - 1), r);
}

// (hi + lo) * 2^e rounded once, for hi + lo >= 0 near [1, 2): overflows to infinity and
// rounds subnormal results straight onto their grid (no double rounding).
inline double scaleRound(DD v, int e)
{
    if (e >= -1021 && e <= 1022)
        return v.hi * pow2(e);
    if (e > 0)
        return v.hi * 0x1p1000 * pow2(e - 1000);
    double hi = v.hi, lo = v.lo;
    if (hi >= 2.0) {
        hi *= 0.5;
        lo *= 0.5;
        ++e;
    } else if (hi < 1.0) {
        hi *= 2.0;
        lo *= 2.0;
        --e;
    }
    if (e >= -1022)
        return hi * pow2(e);
    if (e < -1080)
        return 0.0;
    // Adding c = 2^(-1022-e) puts the sum in [c, 2c), whose ulp is the subnormal ulp
    // scaled by 2^-e, so the one rounding of this sum is the rounding of the result.
    const double c = pow2(-1022 - e);
    const DD t = twoSum(c, hi);
    const double u = t.hi + (t.lo + lo);
    return (u - c) * 0x1p-1000 * pow2(e + 1000);
}

// ---------------------------------------------------------------- log

// x = 2^k * z with z in [0.705, 1.41); z*invc - 1 = rh + rl exactly, |rh| <= 0.0041.
struct LogReduced {
    double kd, rh, rl, chi, clo;
};

inline LogReduced logReduce(double x)
{
    u64 ix = toBits(x);
    int kAdjust = 0;
    if (ix < (u64(1) << 52)) { // subnormal
        ix = toBits(x * 0x1p52);
        kAdjust = -52;
    }
    const u64 tmp = ix - kLogOff;
    const int i = static_cast<int>((tmp >> (52 - kLogTableBits)) & ((1u << kLogTableBits) - 1));
    const int k = static_cast<int>(static_cast<i64>(tmp) >> 52) + kAdjust;
    const u64 iz = ix - (tmp & (u64(0xfff) << 52));
    const double z = fromBits(iz);
    // invc has 11 significant bits, so zh (42 bits) * invc is exact and so is its
    // difference to 1; the remaining low part of z is small.
    const double zh = fromBits(iz & ~u64(0x7ff));
    const double zl = z - zh;
    const LogEntry& t = kLogTable[i];
    const DD r = twoSum(zh * t.invc - 1.0, zl * t.invc);
    return {static_cast<double>(k), r.hi, r.lo, t.logcHi, t.logcLo};
}

// log(x) as hi + lo with a relative error below 2^-60, for finite x > 0.
inline DD logFast(double x)
{
    const LogReduced v = logReduce(x);
    const double r = v.rh;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double poly = r2 * ((kLogC2 + r * kLogC3) + r2 * (kLogC4 + r * kLogC5) +
                              r4 * ((kLogC6 + r * kLogC7) + r2 * kLogC8));
    const double w = v.kd * kLn2Hi + v.chi; // exact: both on a 2^-43 grid below 2^10
    const DD s = twoSum(w, r);
    return {s.hi, s.lo + (((v.rl + poly) + v.clo) + v.kd * kLn2Lo)};
}

// log(x) as hi + lo with a relative error near 2^-68 (enough for pow), for finite x > 0.
inline DD logAccurate(double x)
{
    const LogReduced v = logReduce(x);
    const double w = v.kd * kLn2Hi + v.chi;
    const DD s = twoSum(w, v.rh);
    // r^2/2 exactly; everything of third order and beyond in plain double.
    DD q = twoProd(v.rh, v.rh);
    q.lo += 2.0 * v.rh * v.rl;
    const DD t = twoSum(s.hi, -0.5 * q.hi);
    const double r = v.rh;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p3 = r * r2 *
                      ((kLogC3 + r * kLogC4) + r2 * (kLogC5 + r * kLogC6) +
                       r4 * ((kLogC7 + r * kLogC8) + r2 * (kLogC9 + r * kLogC10)));
    const double lo = (s.lo + t.lo) + ((((v.rl - 0.5 * q.lo) + p3) + v.clo) + v.kd * kLn2Lo);
    return fastTwoSum(t.hi, lo);
}

// ---------------------------------------------------------------- sin, cos, tan

// x = k*pi/16 + (rh + rl); q = k mod 32.
struct TrigReduced {
    int q;
    double rh, rl;
};

// Payne-Hanek reduction for |x| >= 2^17: the bits of 1/pi that matter for x*16/pi
// mod 32, multiplied out in 32-bit limbs so no 128-bit integer type is needed.
TrigReduced reduceLarge(double x)
{
    const u64 ix = toBits(x) & ~(u64(1) << 63);
    const int ex = static_cast<int>(ix >> 52) - 1075; // |x| = m * 2^ex, ex >= -35
    const u64 m = (ix & ((u64(1) << 52) - 1)) | (u64(1) << 52);
    // Bit b_i of 1/pi weighs m * 2^(ex+4-i) in x*16/pi; bits before b_ex only add
    // multiples of 32. The window b_ex .. b_(ex+223) is read as a 224-bit integer.
    const int p0 = 64 + ex - 1; // position of b_ex in the padded table, counted from 0
    const int w0 = p0 >> 5, sh = p0 & 31;
    u32 win[7]; // most significant limb first
    for (int j = 0; j < 7; ++j) {
        const u64 pair = (u64(kInvPiWords[w0 + j]) << 32) | kInvPiWords[w0 + j + 1];
        win[j] = static_cast<u32>(pair >> (32 - sh));
    }
    // prod = m * window, 9 limbs, least significant first; x*16/pi = prod * 2^-219 (mod 32).
    u32 prod[9] = {};
    const u32 mlimb[2] = {static_cast<u32>(m), static_cast<u32>(m >> 32)};
    for (int a = 0; a < 2; ++a) {
        u64 carry = 0;
        for (int j = 0; j < 7; ++j) {
            const int at = a + j;
            const u64 t = u64(mlimb[a]) * win[6 - j] + prod[at] + carry;
            prod[at] = static_cast<u32>(t);
            carry = t >> 32;
        }
        for (int at = a + 7; carry != 0 && at < 9; ++at) {
            const u64 t = u64(prod[at]) + carry;
            prod[at] = static_cast<u32>(t);
            carry = t >> 32;
        }
    }
    // Integer part mod 32: bits 219..223. Fraction: bits 27..218 as a 192-bit number.
    int k = static_cast<int>((prod[6] >> 27) & 31);
    auto bits64 = [&](int low) { // 64 bits of prod from bit `low` up (low % 32 == 27)
        const int l = low >> 5;
        u64 v = (u64(prod[l]) >> 27) | (u64(prod[l + 1]) << 5);
        if (l + 2 < 9)
            v |= u64(prod[l + 2]) << 37; // bits past 218 (the integer part) fall off the top
        return v;
    };
    dd::Fraction192 f{{bits64(155), bits64(91), bits64(27)}};
    // fraction >= 1/2: round k up and take fraction - 1
    const bool negative = f.foldAboveHalf();
    if (negative)
        k = (k + 1) & 31;
    // Normalise so the leading one is bit 191, then read two 53-bit pieces.
    const int lz = f.normalise();
    if (lz == 192)
        return {k, 0.0, 0.0};
    const double fh = exactFrom53Bits(f.high53()) * pow2(-53 - lz);
    const double fl = exactFrom53Bits(f.next53()) * pow2(-106 - lz);
    // r = fraction * pi/16
    DD r = twoProd(fh, kPio16Hi);
    r = fastTwoSum(r.hi, r.lo + (fh * kPio16Lo + fl * kPio16Hi));
    if (negative) {
        r.hi = -r.hi;
        r.lo = -r.lo;
    }
    if (signBit(x))
        return {(32 - k) & 31, -r.hi, -r.lo};
    return {k, r.hi, r.lo};
}

inline TrigReduced trigReduce(double x)
{
    const double ax = absOf(x);
    if (ax < 0.0981) // below pi/32: nothing to reduce
        return {0, x, 0.0};
    if (ax < 0x1p17) {
        // Cody-Waite with pi/16 in four parts; k < 2^20 so k times each of the first
        // three 33-bit parts is exact, and the sums are kept exact with twoSum.
        const double kd = (x * kInvPio16 + kShift) - kShift;
        const int k = static_cast<int>(kd);
        const double y1 = x - kd * kPio16P1;
        const DD a = twoSum(y1, -kd * kPio16P2);
        const DD b = twoSum(a.hi, -kd * kPio16P3);
        const DD r = twoSum(b.hi, (a.lo + b.lo) - kd * kPio16P4);
        return {k & 31, r.hi, r.lo};
    }
    return reduceLarge(x);
}

// sin(q*pi/16 + r) as hi + lo: sin(a)cos(r) + cos(a)sin(r) with the leading product
// cos(a)*r exact, since it can be as large as the result.
inline DD sinCore(int q, double rh, double rl)
{
    const double a = kSinTable[2 * q], al = kSinTable[2 * q + 1];
    const int qc = (q + 8) & 31;
    const double b = kSinTable[2 * qc], bl = kSinTable[2 * qc + 1];
    const double r2 = rh * rh;
    const double r4 = r2 * r2;
    const double s = rh * r2 * ((kSinC3 + r2 * kSinC5) + r4 * (kSinC7 + r2 * kSinC9 + r4 * kSinC11));
    const double c = r2 * ((kCosC2 + r2 * kCosC4) + r4 * (kCosC6 + r2 * kCosC8 + r4 * kCosC10)) - rh * rl;
    const DD p = twoProd(b, rh);
    const DD h = twoSum(a, p.hi);
    const double lo = (p.lo + h.lo) + ((al + bl * rh) + (a * c + b * (rl + s)));
    return fastTwoSum(h.hi, lo);
}

// ---------------------------------------------------------------- atan

// c * b exactly for a c of at most 26 significant bits (only b needs splitting).
inline DD twoProdShort(double c, double b)
{
    const double cb = 134217729.0 * b;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = c * b;
    return {p, (c * bh - p) + c * bl};
}

// atan(a/b) for 0 <= a <= b, a/b >= 2^-30 (roughly zh):
// atan(c) + atan(t) with c = j/32 nearest to a/b and t = (a - c*b)/(b + c*a), |t| <= 1/64.
inline DD atanCore(DD a, DD b, double zh)
{
    const int j = static_cast<int>(zh * 32.0 + 0.5);
    const double c = j * (1.0 / 32.0);
    const DD cb = twoProdShort(c, b.hi);
    DD num = twoSum(a.hi, -cb.hi);
    num.lo += (a.lo - cb.lo) - c * b.lo;
    const DD ca = twoProdShort(c, a.hi);
    DD den = twoSum(b.hi, ca.hi);
    den.lo += (b.lo + ca.lo) + c * a.lo;
    const DD t = ddDiv(num, den);
    const double t2 = t.hi * t.hi;
    const double corr = t.hi * t2 * ((kAtanC3 + t2 * kAtanC5) + t2 * t2 * (kAtanC7 + t2 * kAtanC9));
    const DD h = twoSum(kAtanTable[2 * j], t.hi);
    return fastTwoSum(h.hi, h.lo + ((kAtanTable[2 * j + 1] + t.lo) + corr));
}

// atan(a/b) in [0, pi/2] for a, b >= 0 given as double-doubles, not both zero.
DD atanRatio(DD a, DD b)
{
    const bool swapped = a.hi > b.hi;
    if (swapped) {
        const DD t = a;
        a = b;
        b = t;
    }
    const double zh = a.hi / b.hi;
    DD r;
    if (zh < 0x1p-30) {
        // atan(z) = z (1 - z^2/3): the cubic term is below 2^-61 of z.
        r = {(a.hi + a.lo) / (b.hi + b.lo), 0.0};
    } else {
        // Keep the products exact: move both to a safe exponent range.
        double scale = 1.0;
        if (b.hi > 0x1p500)
            scale = 0x1p-600;
        else if (b.hi < 0x1p-500)
            scale = 0x1p600;
        a.hi *= scale, a.lo *= scale, b.hi *= scale, b.lo *= scale;
        r = atanCore(a, b, zh);
    }
    if (swapped)
        r = ddSub(kPio2Hi, kPio2Lo, r);
    return r;
}

// sqrt(1 - x^2) as a double-double for 0 <= x <= 1.
inline DD sqrtOneMinusSquare(double x)
{
    const DD p = twoProd(x, x);
    DD d = twoSum(1.0, -p.hi);
    d = fastTwoSum(d.hi, d.lo - p.lo);
    if (d.hi <= 0.0)
        return {0.0, 0.0};
    const double s = std::sqrt(d.hi);
    const DD ss = twoProd(s, s);
    return fastTwoSum(s, (((d.hi - ss.hi) - ss.lo) + d.lo) / (2.0 * s));
}

// 0: not an integer, 1: odd integer, 2: even integer (y finite).
inline int integerKind(double y)
{
    const u64 iy = toBits(y);
    const int e = static_cast<int>((iy >> 52) & 0x7ff) - 1023;
    if (e < 0)
        return y == 0.0 ? 2 : 0;
    if (e > 52)
        return 2;
    const u64 m = (iy & ((u64(1) << 52) - 1)) | (u64(1) << 52);
    const int shift = 52 - e;
    if ((m & ((u64(1) << shift) - 1)) != 0)
        return 0;
    return ((m >> shift) & 1) != 0 ? 1 : 2;
}

} // namespace

// ================================================================ public functions

double exp(double x)
{
    const double ax = absOf(x);
    if (!(ax < 708.0)) {
        if (isNaN(x))
            return x + x;
        if (x > 709.8)
            return kInf;
        if (x < -745.2)
            return 0.0;
    } else if (ax < 0x1p-54) {
        return 1.0 + x;
    }
    int e;
    const DD v = expCore(x, 0.0, e);
    return scaleRound(v, e);
}

double exp2(double x)
{
    if (!(absOf(x) < 1022.0)) {
        if (isNaN(x))
            return x + x;
        if (x >= 1024.0)
            return kInf;
        if (x < -1080.0)
            return 0.0;
    }
    const double kd = (x * 128.0 + kShift) - kShift;
    const int k = static_cast<int>(kd);
    const double r = (x - kd * (1.0 / 128.0)) * kLn2; // x - k/128 is exact
    const DD v = expTail(k & 127, r);
    return scaleRound(v, k >> 7);
}

namespace {
// NaN for x < 0, -inf for 0, x itself for +inf and NaN; 0 when x is finite and positive.
inline bool logSpecial(double x, double& out)
{
    const u64 ix = toBits(x);
    if (ix - 1 < 0x7fefffffffffffff) // positive, finite, non-zero
        return false;
    if (x == 0.0)
        out = -kInf;
    else if (isNaN(x))
        out = x + x;
    else if (signBit(x))
        out = kNaN;
    else
        out = x; // +inf
    return true;
}
} // namespace

double log(double x)
{
    double special;
    if (logSpecial(x, special))
        return special;
    const DD v = logFast(x);
    return v.hi + v.lo;
}

double log2(double x)
{
    double special;
    if (logSpecial(x, special))
        return special;
    const DD v = logFast(x);
    const DD p = twoProd(v.hi, kInvLn2Hi);
    return p.hi + (p.lo + (v.hi * kInvLn2Lo + v.lo * kInvLn2Hi));
}

double log10(double x)
{
    double special;
    if (logSpecial(x, special))
        return special;
    const DD v = logFast(x);
    const DD p = twoProd(v.hi, kInvLn10Hi);
    return p.hi + (p.lo + (v.hi * kInvLn10Lo + v.lo * kInvLn10Hi));
}

double pow(double x, double y)
{
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (isNaN(x) || isNaN(y))
        return x + y;
    const double ax = absOf(x), ay = absOf(y);
    const int yKind = ay == kInf ? 2 : integerKind(y);
    if (ax == 0.0) {
        if (y < 0.0)
            return yKind == 1 ? 1.0 / x : kInf;
        return yKind == 1 ? x : 0.0;
    }
    if (ay == kInf) {
        if (ax == 1.0)
            return 1.0;
        return (ax > 1.0) == (y > 0.0) ? kInf : 0.0;
    }
    bool negate = false;
    if (signBit(x)) {
        if (yKind == 0 && ax != kInf)
            return kNaN;
        negate = yKind == 1;
    }
    if (ax == kInf) {
        const double m = y > 0.0 ? kInf : 0.0;
        return negate ? -m : m;
    }
    double result;
    if (ay >= 0x1p64) {
        // |y log x| > 1000 unless x == 1, and such a y is an even integer.
        result = ax == 1.0 ? 1.0 : ((ax > 1.0) == (y > 0.0) ? kInf : 0.0);
    } else {
        const DD l = logAccurate(ax);
        const DD z = twoProd(y, l.hi);
        const double zl = z.lo + y * l.lo;
        if (z.hi > 709.8) {
            result = kInf;
        } else if (z.hi < -745.2) {
            result = 0.0;
        } else {
            int e;
            const DD v = expCore(z.hi, zl, e);
            result = scaleRound(v, e);
        }
    }
    return negate ? -result : result;
}

double sin(double x)
{
    if (absOf(x) < 0x1p-26) // x^3/6 is below half an ulp of x
        return x;
    if (!(absOf(x) < kInf))
        return x - x;
    const TrigReduced v = trigReduce(x);
    const DD s = sinCore(v.q, v.rh, v.rl);
    return s.hi;
}

double cos(double x)
{
    if (absOf(x) < 0x1p-27)
        return 1.0;
    if (!(absOf(x) < kInf))
        return x - x;
    const TrigReduced v = trigReduce(x);
    const DD c = sinCore((v.q + 8) & 31, v.rh, v.rl);
    return c.hi;
}

double tan(double x)
{
    if (absOf(x) < 0x1p-27)
        return x;
    if (!(absOf(x) < kInf))
        return x - x;
    const TrigReduced v = trigReduce(x);
    const DD s = sinCore(v.q, v.rh, v.rl);
    const DD c = sinCore((v.q + 8) & 31, v.rh, v.rl);
    return ddDiv(s, c).hi;
}

double tanh(double x)
{
    const double ax = absOf(x);
    if (!(ax < 22.0)) // tanh(22) is within 2^-63 of 1
        return isNaN(x) ? x + x : withSignOf(1.0, x);
    if (ax < 0.125) {
        if (ax < 0x1p-27)
            return x;
        const double x2 = x * x;
        const double x4 = x2 * x2;
        const double p = (kTanhC[0] + x2 * kTanhC[1]) + x4 * (kTanhC[2] + x2 * kTanhC[3]) +
                         x4 * x4 * ((kTanhC[4] + x2 * kTanhC[5]) + x4 * kTanhC[6]);
        return x + x * x2 * p;
    }
    // (E - 1)/(E + 1) with E = e^(2|x|) kept as a double-double.
    int e;
    DD v = expCore(2.0 * ax, 0.0, e);
    const double sc = pow2(e);
    v.hi *= sc;
    v.lo *= sc;
    DD num = twoSum(v.hi, -1.0);
    num.lo += v.lo;
    DD den = twoSum(v.hi, 1.0);
    den.lo += v.lo;
    return withSignOf(ddDiv(num, den).hi, x);
}

namespace {
// e^x and e^-x as double-doubles, for 0 <= x < 22.
inline void expPair(double x, DD& ep, DD& em)
{
    int e;
    ep = expCore(x, 0.0, e);
    const double sc = pow2(e);
    ep.hi *= sc;
    ep.lo *= sc;
    const double q = 1.0 / ep.hi;
    const DD p = twoProd(q, ep.hi);
    const double rem = ((1.0 - p.hi) - p.lo) - q * ep.lo;
    em = fastTwoSum(q, rem * q);
}
} // namespace

double sinh(double x)
{
    const double ax = absOf(x);
    if (!(ax < 22.0)) { // e^-x no longer matters
        if (isNaN(x))
            return x + x;
        if (ax > 711.0)
            return withSignOf(kInf, x);
        int e;
        const DD v = expCore(ax, 0.0, e);
        return withSignOf(scaleRound(v, e - 1), x);
    }
    if (ax < 0.125) {
        if (ax < 0x1p-26)
            return x;
        const double x2 = x * x;
        const double x4 = x2 * x2;
        const double p = (kSinhC[0] + x2 * kSinhC[1]) + x4 * (kSinhC[2] + x2 * kSinhC[3] + x4 * kSinhC[4]);
        return x + x * x2 * p;
    }
    DD ep, em;
    expPair(ax, ep, em);
    const DD d = twoSum(ep.hi, -em.hi);
    return withSignOf((d.hi + (d.lo + (ep.lo - em.lo))) * 0.5, x);
}

double cosh(double x)
{
    const double ax = absOf(x);
    if (!(ax < 22.0)) {
        if (isNaN(x))
            return x + x;
        if (ax > 711.0)
            return kInf;
        int e;
        const DD v = expCore(ax, 0.0, e);
        return scaleRound(v, e - 1);
    }
    if (ax < 0x1p-27)
        return 1.0;
    DD ep, em;
    expPair(ax, ep, em);
    const DD d = twoSum(ep.hi, em.hi);
    return (d.hi + (d.lo + (ep.lo + em.lo))) * 0.5;
}

double atan(double x)
{
    const double ax = absOf(x);
    if (ax < 0x1p-27)
        return x;
    if (isNaN(x))
        return x + x;
    if (ax > 0x1p60) // pi/2 - 1/x rounds to pi/2
        return withSignOf(kPio2Hi, x);
    DD r;
    if (ax <= 1.0) {
        r = atanCore({ax, 0.0}, {1.0, 0.0}, ax);
    } else {
        r = atanCore({1.0, 0.0}, {ax, 0.0}, 1.0 / ax);
        r = ddSub(kPio2Hi, kPio2Lo, r);
    }
    return withSignOf(r.hi, x);
}

double atan2(double y, double x)
{
    if (isNaN(x) || isNaN(y))
        return x + y;
    const double ax = absOf(x), ay = absOf(y);
    const bool xNegative = signBit(x);
    double result;
    if (ay == 0.0) {
        result = xNegative ? kPiHi : 0.0;
    } else if (ax == 0.0) {
        result = kPio2Hi;
    } else if (ax == kInf) {
        if (ay == kInf)
            result = xNegative ? kThreePio4Hi : kPio4Hi;
        else
            result = xNegative ? kPiHi : 0.0;
    } else if (ay == kInf) {
        result = kPio2Hi;
    } else {
        DD r = atanRatio({ay, 0.0}, {ax, 0.0});
        if (xNegative)
            r = ddSub(kPiHi, kPiLo, r);
        result = r.hi;
    }
    return withSignOf(result, y);
}

double asin(double x)
{
    const double ax = absOf(x);
    if (ax < 0x1p-26) // x^3/6 is below half an ulp of x
        return x;
    if (!(ax <= 1.0))
        return isNaN(x) ? x + x : kNaN;
    const DD r = atanRatio({ax, 0.0}, sqrtOneMinusSquare(ax));
    return withSignOf(r.hi, x);
}

double acos(double x)
{
    const double ax = absOf(x);
    if (!(ax <= 1.0))
        return isNaN(x) ? x + x : kNaN;
    DD r = atanRatio(sqrtOneMinusSquare(ax), {ax, 0.0});
    if (signBit(x))
        r = ddSub(kPiHi, kPiLo, r);
    return r.hi;
}

} // namespace fpm
