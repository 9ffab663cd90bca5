// Throughput of the portable transcendental functions against the C library's,
// over 1024 arguments in each function's audio range (nanoseconds per call).
#include "platform/math/fpmath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Draws 1024 arguments uniformly in [lo, hi), so each call spends its time on the function's usual
// range and not on edge cases.
std::vector<double> arguments(double lo, double hi)
{
    // The fixed seed gives every benchmark with the same range the same arguments, so an fpm
    // function and its C library rival are timed on identical values from run to run.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> xs(1024);
    for (double& x : xs)
        x = u(rng);
    return xs;
}

// Times f over the 1024 arguments per iteration; generating them happens before the timed loop, so
// only the calls and the additions are measured.
template <typename F> void run(benchmark::State& state, F f, double lo, double hi)
{
    const std::vector<double> xs = arguments(lo, hi);
    for (auto _ : state) {
        // Summing the results makes every call's value used, and the sum's DoNotOptimize below
        // keeps the compiler from dropping the calls.
        double sum = 0.0;
        for (double x : xs)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    // Reporting 1024 items per iteration lets the library print items per second, from which the
    // time per call follows.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// The same loop in single precision; the arguments are drawn in double and rounded once, so float
// and double benches of a function see the same values up to that rounding.
template <typename F> void runFloat(benchmark::State& state, F f, double lo, double hi)
{
    std::vector<float> xs;
    for (double x : arguments(lo, hi))
        xs.push_back(static_cast<float>(x));
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : xs)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// Defines and registers an fpm and a std benchmark for one function on one range, so each pair
// differs only in the function called.
#define PAIR(name, lo, hi)                                                                                   \
    void BM_fpm_##name(benchmark::State& s)                                                                  \
    {                                                                                                        \
        run(                                                                                                 \
            s, [](double x) { return fpm::name(x); }, lo, hi);                                               \
    }                                                                                                        \
    void BM_std_##name(benchmark::State& s)                                                                  \
    {                                                                                                        \
        run(                                                                                                 \
            s, [](double x) { return std::name(x); }, lo, hi);                                               \
    }                                                                                                        \
    BENCHMARK(BM_fpm_##name);                                                                                \
    BENCHMARK(BM_std_##name);

// The log ranges are drawn uniformly, not per decade, so about 90 percent of arguments lie between
// 1e5 and 1e6; tan stays inside ±1.5, short of its poles at about ±1.5708, and asin and acos stay
// in their domain [-1, 1].
PAIR(exp, -20.0, 20.0)
PAIR(exp2, -20.0, 20.0)
PAIR(log, 1e-6, 1e6)
PAIR(log2, 1e-6, 1e6)
PAIR(log10, 1e-6, 1e6)
PAIR(sin, -6.3, 6.3)
PAIR(cos, -6.3, 6.3)
PAIR(tan, -1.5, 1.5)
PAIR(tanh, -4.0, 4.0)
PAIR(sinh, -4.0, 4.0)
PAIR(cosh, -4.0, 4.0)
PAIR(atan, -10.0, 10.0)
PAIR(asin, -1.0, 1.0)
PAIR(acos, -1.0, 1.0)

void BM_fpm_pow(benchmark::State& s)
{
    // The exponent 0.33333334 makes this a cube root; the arguments start at 0.0, so zero is a
    // possible base.
    run(
        s, [](double x) { return fpm::pow(x, 0.33333334); }, 0.0, 4.0);
}
void BM_std_pow(benchmark::State& s)
{
    run(
        s, [](double x) { return std::pow(x, 0.33333334); }, 0.0, 4.0);
}
// With the second argument fixed at 0.7, only the first sweeps [-4, 4), so every result falls
// between -pi/2 and pi/2.
void BM_fpm_atan2(benchmark::State& s)
{
    run(
        s, [](double x) { return fpm::atan2(x, 0.7); }, -4.0, 4.0);
}
void BM_std_atan2(benchmark::State& s)
{
    run(
        s, [](double x) { return std::atan2(x, 0.7); }, -4.0, 4.0);
}
BENCHMARK(BM_fpm_pow);
BENCHMARK(BM_std_pow);
BENCHMARK(BM_fpm_atan2);
BENCHMARK(BM_std_atan2);

// The single-precision functions the effects call per sample: fpm's float kernels,
// the double functions rounded once (what the float overloads were before), and the C
// library's float functions.
#define FLOAT_TRIO(name, lo, hi)                                                                             \
    void BM_fpm_##name##f(benchmark::State& s)                                                               \
    {                                                                                                        \
        runFloat(                                                                                            \
            s, [](float x) { return fpm::name(x); }, lo, hi);                                                \
    }                                                                                                        \
    void BM_wide_##name##f(benchmark::State& s)                                                              \
    {                                                                                                        \
        runFloat(                                                                                            \
            s, [](float x) { return static_cast<float>(fpm::name(static_cast<double>(x))); }, lo, hi);       \
    }                                                                                                        \
    void BM_std_##name##f(benchmark::State& s)                                                               \
    {                                                                                                        \
        runFloat(                                                                                            \
            s, [](float x) { return std::name(x); }, lo, hi);                                                \
    }                                                                                                        \
    BENCHMARK(BM_fpm_##name##f);                                                                             \
    BENCHMARK(BM_wide_##name##f);                                                                            \
    BENCHMARK(BM_std_##name##f);

// Uses the double ranges; the largest result, exp(20) at about 4.85e8, still fits a float, so no
// float bench sums infinities.
FLOAT_TRIO(exp, -20.0, 20.0)
FLOAT_TRIO(exp2, -20.0, 20.0)
FLOAT_TRIO(log, 1e-6, 1e6)
FLOAT_TRIO(log2, 1e-6, 1e6)
FLOAT_TRIO(log10, 1e-6, 1e6)
FLOAT_TRIO(sin, -6.3, 6.3)
FLOAT_TRIO(cos, -6.3, 6.3)
FLOAT_TRIO(tan, -1.5, 1.5)
FLOAT_TRIO(tanh, -4.0, 4.0)
FLOAT_TRIO(sinh, -4.0, 4.0)
FLOAT_TRIO(cosh, -4.0, 4.0)

// pow as the effects' laws use it: a cube root and a time constant.
void BM_fpm_powf(benchmark::State& s)
{
    // Passing a float exponent selects fpm's single-precision pow kernel.
    runFloat(
        s, [](float x) { return fpm::pow(x, 0.33333334f); }, 0.0, 4.0);
}
void BM_wide_powf(benchmark::State& s)
{
    // The wide variant widens both operands, runs the double pow and rounds the result once to
    // float.
    runFloat(
        s, [](float x) { return static_cast<float>(fpm::pow(static_cast<double>(x), 0.33333334)); }, 0.0,
        4.0);
}
void BM_std_powf(benchmark::State& s)
{
    // Both operands are float, so this calls the C library's float overload of pow.
    runFloat(
        s, [](float x) { return std::pow(x, 0.33333334f); }, 0.0, 4.0);
}
BENCHMARK(BM_fpm_powf);
BENCHMARK(BM_wide_powf);
BENCHMARK(BM_std_powf);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
