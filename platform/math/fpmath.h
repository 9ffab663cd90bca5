// Transcendental functions for the audio paths. The C libraries of our targets
// (glibc, mingw-w64) differ in the last bits of exp, sin, pow and friends, and the
// Linux and Windows builds must give the same samples, so audio code calls these.
//
// Every function is our own, built only from IEEE-754 double +, -, *, /, sqrt and
// integer bit work, so each build returns the same bits. Results are within
// 0.6 ulp of the true value over the whole domain, with the C99 special values.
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

// Single precision: their own kernels (fpmath_float.cpp), evaluated in double and rounded
// once, with the same special values. exp, exp2, log, log2, log10, pow, tanh, sinh and
// cosh evaluate to within 2^-36 of the result: within 0.501 ulp (sweeps over every float
// find at most 0.50001), all but about one result in a million the correctly rounded
// float. sin, cos and tan are correctly rounded for every float: their double results
// lie within 2^-41.4 (sin, cos) and 2^-40.4 (tan) of the true value, relative, and the
// one in about 30000 that lies within 2^14 of its ulps of a point halfway between two
// floats is worked out again to within 2^-79, while no float's result lies within
// 2^-55.9 of such a point (every float checked). fpmath_float.cpp works out the bounds.
float exp(float x);
float exp2(float x);
float log(float x);
float log2(float x);
float log10(float x);
float pow(float x, float y);
float sin(float x);
float cos(float x);
float tan(float x);
float tanh(float x);
float sinh(float x);
float cosh(float x);

// Off the audio paths: the double functions rounded once.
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
