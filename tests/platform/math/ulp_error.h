// Distance of a result from a long double reference in units of the last place of the
// double or float nearest the reference (subnormal ulp below the normal range). NaN
// against NaN is 0; a NaN, an infinity or a zero where the reference has none is huge.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace fpmtest {

using LD = long double;

template <typename T> double ulpError(T got, LD ref)
{
    constexpr int digits = std::numeric_limits<T>::digits;
    constexpr int minExponent = std::numeric_limits<T>::min_exponent - digits; // of the subnormal ulp
    const T nearest = static_cast<T>(ref);
    if (std::isnan(nearest) || std::isnan(got))
        return std::isnan(nearest) == std::isnan(got) ? 0.0 : 1e30;
    if (std::isinf(got) || std::isinf(nearest) || ref == 0)
        return got == nearest ? 0.0 : 1e30;
    int e;
    std::frexp(nearest, &e);
    const LD ulp = std::ldexp(1.0L, std::max(e - digits, minExponent));
    return static_cast<double>(std::fabs(static_cast<LD>(got) - ref) / ulp);
}

// How far a long double reference lies from the nearest point halfway between two floats,
// in ulps of the float nearest it: those points decide the rounding, so a reference closer
// to one than its own error (2^-39 ulp for glibc's long double functions) cannot tell the
// correctly rounded float. Huge for a zero, an infinity or a NaN.
inline double halfwayDistance(LD ref)
{
    const float nearest = static_cast<float>(ref);
    if (!std::isfinite(nearest) || ref == 0)
        return 1e30;
    const float up = std::nextafter(nearest, std::numeric_limits<float>::infinity());
    const float down = std::nextafter(nearest, -std::numeric_limits<float>::infinity());
    LD d = std::fabs(ref - (static_cast<LD>(nearest) + down) / 2);
    if (std::isfinite(up))
        d = std::min(d, std::fabs(ref - (static_cast<LD>(nearest) + up) / 2));
    int e;
    std::frexp(nearest, &e);
    constexpr int digits = std::numeric_limits<float>::digits;
    const LD ulp = std::ldexp(1.0L, std::max(e - digits, std::numeric_limits<float>::min_exponent - digits));
    return static_cast<double>(d / ulp);
}

} // namespace fpmtest
