// Transcendental functions for the audio paths. The C libraries of our targets
// (glibc, mingw-w64) differ in the last bits of exp, sin, pow and friends, and the
// Linux and Windows builds must give the same samples, so audio code calls these.
//
// Every function is our own, built only from IEEE-754 double +, -, *, /, sqrt and
// integer bit work, so each build returns the same bits. Results are within
// 0.6 ulp of the true value over the whole domain, with the C99 special values.
// Single-precision overloads compute in double and round once.
#pragma once

#include <cmath> // callers have long reached std::sqrt, std::floor ... through this header

namespace fpm {

double exp(double x);
double exp2(double x);
double log(double x);
double log2(double x);
double log10(double x);
double pow(double x, double y);
double sin(double x);
double cos(double x);
double tan(double x);
double tanh(double x);
double sinh(double x);
double cosh(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x);
double acos(double x);

inline float exp(float x)
{
    return static_cast<float>(fpm::exp(static_cast<double>(x)));
}
inline float log(float x)
{
    return static_cast<float>(fpm::log(static_cast<double>(x)));
}
inline float log10(float x)
{
    return static_cast<float>(fpm::log10(static_cast<double>(x)));
}
inline float log2(float x)
{
    return static_cast<float>(fpm::log2(static_cast<double>(x)));
}
inline float exp2(float x)
{
    return static_cast<float>(fpm::exp2(static_cast<double>(x)));
}
inline float pow(float x, float y)
{
    return static_cast<float>(fpm::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float sin(float x)
{
    return static_cast<float>(fpm::sin(static_cast<double>(x)));
}
inline float cos(float x)
{
    return static_cast<float>(fpm::cos(static_cast<double>(x)));
}
inline float tan(float x)
{
    return static_cast<float>(fpm::tan(static_cast<double>(x)));
}
inline float tanh(float x)
{
    return static_cast<float>(fpm::tanh(static_cast<double>(x)));
}
inline float sinh(float x)
{
    return static_cast<float>(fpm::sinh(static_cast<double>(x)));
}
inline float cosh(float x)
{
    return static_cast<float>(fpm::cosh(static_cast<double>(x)));
}
inline float atan(float x)
{
    return static_cast<float>(fpm::atan(static_cast<double>(x)));
}
inline float atan2(float y, float x)
{
    return static_cast<float>(fpm::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float asin(float x)
{
    return static_cast<float>(fpm::asin(static_cast<double>(x)));
}
inline float acos(float x)
{
    return static_cast<float>(fpm::acos(static_cast<double>(x)));
}

} // namespace fpm
