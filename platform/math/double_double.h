// Double-double values for the maths kernels' careful steps: a value as hi + lo, with
// sums and products that keep their rounding errors. Only IEEE double +, -, *, / and
// 32-bit integer conversions, never fused (the library builds with -ffp-contract=off),
// so every build gives the same bits.
#pragma once

#include <bit>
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

// The fraction part of a far argument reduced by a window of bits of 1/pi: 192 bits, w[0]
// the most significant word, its top bit weighing 1/2.
struct Fraction192 {
    std::uint64_t w[3];

    // A fraction of at least 1/2 goes to the quotient's next integer: it becomes the
    // magnitude of fraction - 1, that is 1 - fraction (a two's complement), and the
    // answer is true.
    bool foldAboveHalf()
    {
        if ((w[0] >> 63) == 0)
            return false;
        w[2] = ~w[2];
        w[1] = ~w[1];
        w[0] = ~w[0];
        if (++w[2] == 0 && ++w[1] == 0)
            ++w[0];
        return true;
    }

    // Shifts the leading one to the top bit and answers the shift, 192 for a zero
    // fraction (which stays 0).
    int normalise()
    {
        int lz;
        if (w[0] != 0)
            lz = std::countl_zero(w[0]);
        else if (w[1] != 0)
            lz = 64 + std::countl_zero(w[1]);
        else if (w[2] != 0)
            lz = 128 + std::countl_zero(w[2]);
        else
            return 192;
        for (int s = lz; s > 0;) {
            const int step = s >= 63 ? 63 : s;
            w[0] = (w[0] << step) | (w[1] >> (64 - step));
            w[1] = (w[1] << step) | (w[2] >> (64 - step));
            w[2] <<= step;
            s -= step;
        }
        return lz;
    }

    // Once normalised: its first 53 bits and the 53 after them, as integers.
    std::uint64_t high53() const { return w[0] >> 11; }
    std::uint64_t next53() const { return ((w[0] & 0x7ff) << 42) | (w[1] >> 22); }
};

} // namespace fpm::dd
