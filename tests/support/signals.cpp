// Test signals and measurements shared by the test areas.
#include "signals.h"

#include <cmath>
#include <limits>

namespace testsig {

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
}

std::vector<float> impulse(int length, int at, float height)
{
    // If `at` is outside [0, length), the result is all zeros.
    std::vector<float> x(static_cast<size_t>(length), 0.0f);
    if (at >= 0 && at < length)
        x[static_cast<size_t>(at)] = height;
    return x;
}

std::vector<float> sine(int length, double frequencyHz, double sampleRate, double amplitude, double phase)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(kTwoPi * frequencyHz * i / sampleRate + phase));
    return x;
}

std::vector<float> noise(int length, std::uint32_t seed, double amplitude)
{
    std::vector<float> x(static_cast<size_t>(length));
    // Xorshift maps 0 to 0 forever, so a zero seed is replaced by 1.
    std::uint32_t s = seed ? seed : 1u;
    for (int i = 0; i < length; ++i) {
        // xorshift32: tiny, and the same sequence on every platform.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // `s` is never 0 here, so `u` falls in about (-1, 1]: `s` = 2^32-1 gives exactly 1.
        double u = (s / 4294967295.0) * 2.0 - 1.0;
        x[static_cast<size_t>(i)] = static_cast<float>(amplitude * u);
    }
    return x;
}

std::vector<float> dc(int length, float value) { return std::vector<float>(static_cast<size_t>(length), value); }

double rms(const float* x, int length)
{
    // An empty or negative length gives 0 instead of dividing by zero.
    if (length <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / length);
}

double peak(const float* x, int length)
{
    // Starts at 0, so an empty input gives 0.
    double p = 0.0;
    for (int i = 0; i < length; ++i)
        p = std::fmax(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

// Amplitude ratio in decibels: 0.5 gives about -6.02 dB, and 0 or less gives minus infinity.
double toDb(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity(); }

// Correlates the samples after `skip` with a sine and a cosine at one frequency and returns that
// component's amplitude. A sine of amplitude 0.5 at that frequency gives about 0.5.
double magnitudeAt(const std::vector<float>& x, double frequencyHz, double sampleRate, int skip)
{
    const int n = static_cast<int>(x.size()) - skip;
    if (n <= 0)
        return 0.0;
    // Use a whole number of periods so the correlation does not leak.
    const double period = sampleRate / frequencyHz;
    // For n = 1000 at 1000 Hz and 48000 Hz, the period is 48 samples, and floor(20.83) × 48 uses
    // 960 samples. Less than one period falls back to all n.
    int count = static_cast<int>(std::floor(n / period) * period);
    if (count <= 0)
        count = n;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i) {
        const double w = kTwoPi * frequencyHz * i / sampleRate;
        re += x[static_cast<size_t>(skip + i)] * std::cos(w);
        im += x[static_cast<size_t>(skip + i)] * std::sin(w);
    }
    // The factor 2 / count turns the summed correlation into the peak amplitude.
    return 2.0 * std::sqrt(re * re + im * im) / count;
}

bool allFinite(const float* x, int length)
{
    for (int i = 0; i < length; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// True when no sample is subnormal. Zeros, normal values, infinities and NaN all pass.
bool noDenormals(const float* x, int length)
{
    for (int i = 0; i < length; ++i)
        if (std::fpclassify(x[i]) == FP_SUBNORMAL)
            return false;
    return true;
}

} // namespace testsig
