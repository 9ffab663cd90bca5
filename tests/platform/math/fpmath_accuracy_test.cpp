// Accuracy of the portable transcendental functions against glibc's long double
// functions (64-bit significands, so the reference itself is good to ~2^-11 ulp):
// dense sweeps and random arguments over each function's ranges, max error in ulps.
#include "platform/math/fpmath.h"
#include "tests/platform/math/ulp_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using fpmtest::LD;

double ulpError(double got, LD ref)
{
    return fpmtest::ulpError(got, ref);
}

struct Range {
    double lo, hi;
    bool logScale; // sample |x| log-uniformly in [lo, hi] (lo > 0)
};

struct Unary {
    const char* name;
    double (*f)(double);
    LD (*ref)(LD);
    std::vector<Range> ranges;
};

constexpr double kPi = 3.14159265358979323846;
constexpr LD kPiL = 3.141592653589793238462643383279502884L;

const std::vector<Unary>& unaryCases()
{
    static const std::vector<Unary> cases = {
        {"exp",
         fpm::exp,
         expl,
         {{-746, 710, false}, {-1, 1, false}, {-745.2, -708, false}, {1e-12, 1, true}}},
        {"exp2", fpm::exp2, exp2l, {{-1076, 1024, false}, {-1, 1, false}, {1e-12, 1, true}}},
        {"log", fpm::log, logl, {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"log2", fpm::log2, log2l, {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"log10", fpm::log10, log10l, {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"sin", fpm::sin, sinl, {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"cos", fpm::cos, cosl, {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"tan", fpm::tan, tanl, {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"tanh", fpm::tanh, tanhl, {{-25, 25, false}, {-0.25, 0.25, false}, {1e-10, 30, true}}},
        {"sinh", fpm::sinh, sinhl, {{-711, 711, false}, {-1, 1, false}, {1e-10, 711, true}}},
        {"cosh", fpm::cosh, coshl, {{-711, 711, false}, {-1, 1, false}, {1e-10, 711, true}}},
        {"atan", fpm::atan, atanl, {{-4, 4, false}, {1e-10, 1e20, true}}},
        {"asin", fpm::asin, asinl, {{-1, 1, false}, {1e-10, 1, true}, {0.99, 1, false}}},
        {"acos", fpm::acos, acosl, {{-1, 1, false}, {1e-10, 1, true}, {0.99, 1, false}}},
    };
    return cases;
}

std::vector<double> sampleRange(const Range& r, int dense, int random, std::mt19937_64& rng)
{
    std::vector<double> xs;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto at = [&](double t) {
        if (!r.logScale)
            return r.lo + t * (r.hi - r.lo);
        return std::exp(std::log(r.lo) + t * (std::log(r.hi) - std::log(r.lo)));
    };
    for (int i = 0; i <= dense; ++i)
        xs.push_back(at(static_cast<double>(i) / dense));
    for (int i = 0; i < random; ++i)
        xs.push_back(at(unit(rng)));
    return xs;
}

// The worst error of one function over its ranges and, for trigonometric ones, over the
// doubles nearest multiples of pi/2 (where the reduced argument is tiny and only a
// careful reduction keeps its bits).
TEST(FpMathAccuracy, UnaryFunctionsStayBelowSixTenthsOfAnUlp)
{
    std::mt19937_64 rng(2024);
    for (const Unary& c : unaryCases()) {
        double worst = 0.0, worstAt = 0.0;
        auto check = [&](double x) {
            const double e = ulpError(c.f(x), c.ref(x));
            if (e > worst)
                worst = e, worstAt = x;
        };
        for (const Range& r : c.ranges)
            for (double x : sampleRange(r, 20000, 40000, rng)) {
                check(x);
                if (r.logScale)
                    check(-x);
            }
        const std::string name = c.name;
        if (name == "sin" || name == "cos" || name == "tan")
            for (int k = 1; k < 200000; k += (k < 1000 ? 1 : 37))
                check(static_cast<double>(k * (kPiL / 2)));
        if (name == "sin" || name == "cos") // the double closest to a multiple of pi/2
            check(0x1.6ac5b262ca1ffp+849);
        RecordProperty(name + "_max_ulp", std::to_string(worst));
        std::printf("%-6s max %.4f ulp\n", c.name, worst);
        EXPECT_LT(worst, 0.6) << c.name << " at " << std::hexfloat << worstAt;
    }
}

TEST(FpMathAccuracy, Atan2OverEveryQuadrant)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double worst = 0.0, worstY = 0.0, worstX = 0.0;
    for (int i = 0; i < 300000; ++i) {
        // ratios from 2^-70 to 2^70, scales from 2^-1000 to 2^1000
        const double x = std::ldexp(unit(rng), static_cast<int>(rng() % 2000) - 1000);
        const double y = std::ldexp(unit(rng), std::ilogb(x) + static_cast<int>(rng() % 141) - 70);
        const double e = ulpError(fpm::atan2(y, x), atan2l(y, x));
        if (e > worst)
            worst = e, worstY = y, worstX = x;
    }
    std::printf("atan2  max %.4f ulp\n", worst);
    EXPECT_LT(worst, 0.6) << "atan2(" << std::hexfloat << worstY << ", " << worstX << ")";
}

// pow over the whole range of results, the hard case of x near 1 with large y,
// negative bases with integer exponents, and the audio laws (dB, cube root).
TEST(FpMathAccuracy, Pow)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0.0, worstX = 0.0, worstY = 0.0;
    auto check = [&](double x, double y) {
        const double e = ulpError(fpm::pow(x, y), powl(x, y));
        if (e > worst)
            worst = e, worstX = x, worstY = y;
    };
    for (int i = 0; i < 200000; ++i) {
        const double x = std::exp(-745.0 + unit(rng) * 1454.0); // any positive magnitude
        const double target = -745.0 + unit(rng) * 1455.0;      // log of the result
        const double lx = std::log(x);
        if (std::fabs(lx) > 1e-3)
            check(x, target / lx);
        check(1.0 + (unit(rng) - 0.5) * 1e-9, (unit(rng) - 0.5) * 1e12);
        check(-(0.5 + unit(rng) * 2.0), static_cast<double>(static_cast<int>(unit(rng) * 400.0) - 200));
        check(unit(rng) * 4.0, (unit(rng) - 0.5) * 80.0);
    }
    for (int i = 0; i <= 20000; ++i) {
        const double v = i / 20000.0;
        check(2.0, (v - 0.5) * 2 * 3.321928);
        check(v, 0.33333334);
        check(0.01, 1000.0 / (v * 2000.0 + 1.0));
    }
    std::printf("pow    max %.4f ulp\n", worst);
    EXPECT_LT(worst, 0.6) << "pow(" << std::hexfloat << worstX << ", " << worstY << ")";
}

// ------------------------------------------------------------ single precision

// The float kernels evaluate in double with a relative error below 2^-36 (reduction,
// table and polynomial together), so a result is off by at most 0.5 + 2^-12 ulp. The
// functions still computed through double round a 0.6-ulp double result once. sin, cos
// and tan are correctly rounded: off by half an ulp and the reference's own error, below
// 2^-39 ulp.
constexpr double kKernelBound = 0.501;
constexpr double kRoundedDoubleBound = 0.5 + 1e-6;
constexpr double kCorrectlyRounded = 0.5 + 1e-11;

float floatFromBits(std::uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Arguments over every binade of |x| from the subnormals up to 2^maxExponent: evenly
// spaced mantissas (1024 per binade) and random ones (512), with either sign or positive.
std::vector<float> everyBinade(int maxExponent, bool positiveOnly, std::mt19937_64& rng)
{
    std::vector<float> xs;
    for (std::uint32_t e = 0; e < static_cast<std::uint32_t>(127 + maxExponent); ++e)
        for (std::uint32_t i = 0; i < 1536; ++i) {
            const std::uint32_t m = i < 1024 ? i << 13 : static_cast<std::uint32_t>(rng() >> 41);
            xs.push_back(floatFromBits((e << 23) | m));
            if (!positiveOnly)
                xs.push_back(floatFromBits((e << 23) | m | 0x80000000u));
        }
    return xs;
}

struct FloatUnary {
    const char* name;
    float (*f)(float);
    LD (*ref)(LD);
    int maxExponent;   // past 2^maxExponent the results no longer change (or are inf, NaN)
    bool positiveOnly; // negative arguments: NaN, checked with the special values
    double bound;
};

const FloatUnary kFloatUnary[] = {
    {"exp", fpm::exp, expl, 8, false, kKernelBound},
    {"exp2", fpm::exp2, exp2l, 9, false, kKernelBound},
    {"log", fpm::log, logl, 128, true, kKernelBound},
    {"log2", fpm::log2, log2l, 128, true, kKernelBound},
    {"log10", fpm::log10, log10l, 128, true, kKernelBound},
    {"sin", fpm::sin, sinl, 128, false, kCorrectlyRounded},
    {"cos", fpm::cos, cosl, 128, false, kCorrectlyRounded},
    {"tan", fpm::tan, tanl, 128, false, kCorrectlyRounded},
    {"tanh", fpm::tanh, tanhl, 6, false, kKernelBound},
    {"sinh", fpm::sinh, sinhl, 8, false, kKernelBound},
    {"cosh", fpm::cosh, coshl, 8, false, kKernelBound},
    {"atan", fpm::atan, atanl, 128, false, kRoundedDoubleBound},
    {"asin", fpm::asin, asinl, 1, false, kRoundedDoubleBound},
    {"acos", fpm::acos, acosl, 1, false, kRoundedDoubleBound},
};

// Every float overload over every binade it maps, the special values, and for the
// trigonometric ones the floats nearest multiples of pi/2 up to 2^17 (where the fast
// reduction hands over) and the float closest to one.
TEST(FpMathAccuracy, FloatFunctionsOverEveryBinade)
{
    std::mt19937_64 rng(17);
    const float kInfF = std::numeric_limits<float>::infinity();
    for (const FloatUnary& c : kFloatUnary) {
        std::vector<float> xs = everyBinade(c.maxExponent, c.positiveOnly, rng);
        for (float x : {0.0f, -0.0f, kInfF, -kInfF, std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0f})
            xs.push_back(x);
        const std::string name = c.name;
        if (name == "sin" || name == "cos" || name == "tan") {
            for (int k = 1; k < 83443; k += (k < 1000 ? 1 : 7)) {
                const float x = static_cast<float>(k * (kPiL / 2));
                xs.insert(xs.end(), {x, std::nextafter(x, 0.0f), std::nextafter(x, kInfF)});
            }
            xs.insert(xs.end(), {0x1.f9cbe2p+8f, 0x1.f9cbe2p+7f});
        }
        double worst = 0.0;
        float worstAt = 0.0f;
        for (float x : xs) {
            const double e = fpmtest::ulpError(c.f(x), c.ref(x));
            if (e > worst)
                worst = e, worstAt = x;
        }
        std::printf("%-6s max %.6f ulp (float)\n", c.name, worst);
        EXPECT_LT(worst, c.bound) << c.name << "(float) at " << std::hexfloat << worstAt;
    }
}

// pow(float): the laws' exponents over every binade of x, the laws' bases over every
// binade of y, negative bases with integer exponents, and x near 1 with exponents that
// carry the result across the whole float range (where log2(x) is most amplified).
TEST(FpMathAccuracy, FloatPow)
{
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0.0;
    float worstX = 0.0f, worstY = 0.0f;
    auto check = [&](float x, float y) {
        const double e = fpmtest::ulpError(fpm::pow(x, y), powl(x, y));
        if (e > worst)
            worst = e, worstX = x, worstY = y;
    };
    const std::vector<float> positive = everyBinade(128, true, rng);
    for (float y : {0.33333334f, 0.5f, 2.5f, -1.7f})
        for (float x : positive)
            check(x, y);
    const std::vector<float> exponents = everyBinade(9, false, rng);
    for (float x : {2.0f, 10.0f, 0.01f, 0.5f})
        for (float y : exponents)
            check(x, y);
    for (int i = 0; i < 200000; ++i) {
        check(-static_cast<float>(0.5 + unit(rng) * 2.0),
              static_cast<float>(static_cast<int>(unit(rng) * 200.0) - 100));
        const float nearOne = floatFromBits(0x3f800000u + static_cast<std::uint32_t>(rng() % 4000) - 2000);
        const double target = -150.0 + unit(rng) * 279.0; // log2 of the result
        check(nearOne, static_cast<float>(target / std::log2(static_cast<double>(nearOne))));
    }
    std::printf("pow    max %.6f ulp (float)\n", worst);
    EXPECT_LT(worst, kKernelBound) << "pow(" << std::hexfloat << worstX << ", " << worstY << ")";
}

} // namespace
