// Frequency responses for the block tests: the measured response of a per-sample step
// (DFT of its impulse response) and the analogue prototypes the sections are designed
// from, mapped through the bilinear transform.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace dsptest {

using Complex = std::complex<double>;

// Runs `length` samples of a unit impulse through step(x) -> y.
template <typename Step> std::vector<float> impulseResponse(Step&& step, int length)
{
    std::vector<float> h(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
        h[static_cast<size_t>(n)] = step(n == 0 ? 1.0f : 0.0f);
    return h;
}

// Runs a whole signal through step(x) -> y.
template <typename Step> std::vector<float> run(Step&& step, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = step(x[n]);
    return y;
}

// H(f) of an impulse response.
inline Complex responseAt(const std::vector<float>& h, double hz, double rate)
{
    Complex sum = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return sum;
}

inline double db(double linear)
{
    return 20.0 * std::log10(linear);
}
inline double db(Complex h)
{
    return db(std::abs(h));
}

// The analogue frequency s = j*tan(pi*f/fs)/tan(pi*fc/fs) that the bilinear transform
// with prewarping at fc maps f to.
inline Complex warped(double hz, double cornerHz, double rate)
{
    return {0.0, std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * cornerHz / rate)};
}

inline Complex highPass(Complex s, double d)
{
    return s * s / (s * s + d * s + 1.0);
}
inline Complex lowPass(Complex s, double d)
{
    return 1.0 / (s * s + d * s + 1.0);
}
inline Complex bandPass(Complex s, double d)
{
    return d * s / (s * s + d * s + 1.0);
}

} // namespace dsptest
