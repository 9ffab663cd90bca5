// Transcendental functions for the audio paths. The C libraries of our targets
// (glibc, mingw-w64) differ in the last bits of exp, sin, pow and friends, and the
// Linux and Windows builds must give the same samples, so audio code calls these.
// Single-precision overloads compute in double and round once.
#pragma once

#include <cmath>

namespace fpm {

// Placeholder forwarding to the C library until the portable versions land.
inline double exp(double x) { return std::exp(x); }
inline double log(double x) { return std::log(x); }
inline double log10(double x) { return std::log10(x); }
inline double log2(double x) { return std::log2(x); }
inline double exp2(double x) { return std::exp2(x); }
inline double pow(double x, double y) { return std::pow(x, y); }
inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double tan(double x) { return std::tan(x); }
inline double tanh(double x) { return std::tanh(x); }
inline double sinh(double x) { return std::sinh(x); }
inline double cosh(double x) { return std::cosh(x); }
inline double atan(double x) { return std::atan(x); }
inline double atan2(double y, double x) { return std::atan2(y, x); }
inline double asin(double x) { return std::asin(x); }
inline double acos(double x) { return std::acos(x); }

inline float exp(float x) { return static_cast<float>(fpm::exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(fpm::log(static_cast<double>(x))); }
inline float log10(float x) { return static_cast<float>(fpm::log10(static_cast<double>(x))); }
inline float log2(float x) { return static_cast<float>(fpm::log2(static_cast<double>(x))); }
inline float exp2(float x) { return static_cast<float>(fpm::exp2(static_cast<double>(x))); }
inline float pow(float x, float y) { return static_cast<float>(fpm::pow(static_cast<double>(x), static_cast<double>(y))); }
inline float sin(float x) { return static_cast<float>(fpm::sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(fpm::cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(fpm::tan(static_cast<double>(x))); }
inline float tanh(float x) { return static_cast<float>(fpm::tanh(static_cast<double>(x))); }
inline float sinh(float x) { return static_cast<float>(fpm::sinh(static_cast<double>(x))); }
inline float cosh(float x) { return static_cast<float>(fpm::cosh(static_cast<double>(x))); }
inline float atan(float x) { return static_cast<float>(fpm::atan(static_cast<double>(x))); }
inline float atan2(float y, float x) { return static_cast<float>(fpm::atan2(static_cast<double>(y), static_cast<double>(x))); }
inline float asin(float x) { return static_cast<float>(fpm::asin(static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(fpm::acos(static_cast<double>(x))); }

} // namespace fpm
