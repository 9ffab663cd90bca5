// Double-double values for the maths kernels' careful steps: a value as hi + lo, with
// sums and products that keep their rounding errors. Only IEEE double +, -, *, / and
// 32-bit integer conversions, never fused (the library builds with -ffp-contract=off),
// so every build gives the same bits.
#pragma once

#include <cstdint>

namespace fpm::dd {

// hi + lo with |lo| at most about half an ulp of hi.
struct DD {
    double hi, lo;
};

// a + b exactly, for any a and b.
inline DD twoSum(double a, double b)
{
    const double s = a + b;
    const double bv = s - a;
    return {s, (a - (s - bv)) + (b - bv)};
}
// a + b exactly when |a| >= |b| (or a == 0).
inline DD fastTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}
// a * b exactly (Dekker), valid while |a|, |b| < 2^995 and the product does not underflow.
inline DD twoProd(double a, double b)
{
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
// a / b: one division; the remainder a - q*b is exact, so q's own rounding error
// is corrected to ~2^-104.
inline DD ddDiv(DD a, DD b)
{
    const double inv = 1.0 / b.hi;
    const double q = a.hi * inv;
    const DD p = twoProd(q, b.hi);
    const double rem = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;
    return fastTwoSum(q, rem * inv);
}

// A 53-bit integer as a double through 32-bit signed conversions, which x86 does in
// SSE2 (a 64-bit conversion there would go through the x87 unit).
inline double exactFrom53Bits(std::uint64_t v)
{
    return static_cast<double>(static_cast<std::int32_t>(v >> 26)) * 0x1p26 +
           static_cast<double>(static_cast<std::int32_t>(v & 0x3ffffff));
}

} // namespace fpm::dd
