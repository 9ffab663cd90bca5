// Accuracy of the portable transcendental functions against glibc's long double
// functions (64-bit significands, so the reference itself is good to ~2^-11 ulp):
// dense sweeps and random arguments over each function's ranges, max error in ulps.
#include "platform/math/fpmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using LD = long double;

// |got - ref| in units of the last place of the double nearest ref (subnormal ulp
// below the normal range). A result on the wrong side of overflow counts as huge.
double ulpError(double got, LD ref)
{
    const double nearest = static_cast<double>(ref);
    if (std::isnan(nearest) || std::isnan(got))
        return std::isnan(nearest) == std::isnan(got) ? 0.0 : 1e30;
    if (std::isinf(nearest) || std::isinf(got))
        return got == nearest ? 0.0 : 1e30;
    if (ref == 0)
        return got == 0.0 ? 0.0 : 1e30;
    int e;
    std::frexp(nearest, &e);
    const LD ulp = std::ldexp(1.0L, std::max(e - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<LD>(got) - ref) / ulp);
}

// The same for float results: float ulps, with float's subnormal range.
double floatUlpError(float got, LD ref)
{
    const float nearest = static_cast<float>(ref);
    if (std::isnan(nearest) || std::isnan(got))
        return std::isnan(nearest) == std::isnan(got) ? 0.0 : 1e30;
    if (std::isinf(got) || std::isinf(nearest) || ref == 0)
        return got == nearest ? 0.0 : 1e30;
    int e;
    std::frexp(nearest, &e);
    const LD ulp = std::ldexp(1.0L, std::max(e - 24, -149));
    return static_cast<double>(std::fabs(static_cast<LD>(got) - ref) / ulp);
}

struct Range {
    double lo, hi;
    bool logScale; // sample |x| log-uniformly in [lo, hi] (lo > 0)
};

struct Unary {
    const char* name;
    double (*f)(double);
    float (*ff)(float);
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
         fpm::exp,
         expl,
         {{-746, 710, false}, {-1, 1, false}, {-745.2, -708, false}, {1e-12, 1, true}}},
        {"exp2", fpm::exp2, fpm::exp2, exp2l, {{-1076, 1024, false}, {-1, 1, false}, {1e-12, 1, true}}},
        {"log",
         fpm::log,
         fpm::log,
         logl,
         {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"log2",
         fpm::log2,
         fpm::log2,
         log2l,
         {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"log10",
         fpm::log10,
         fpm::log10,
         log10l,
         {{1e-320, 1e308, true}, {0.5, 2, false}, {1 - 1e-5, 1 + 1e-5, false}}},
        {"sin",
         fpm::sin,
         fpm::sin,
         sinl,
         {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"cos",
         fpm::cos,
         fpm::cos,
         cosl,
         {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"tan",
         fpm::tan,
         fpm::tan,
         tanl,
         {{-2 * kPi, 2 * kPi, false}, {-1e5, 1e5, false}, {1e-10, 1e300, true}}},
        {"tanh", fpm::tanh, fpm::tanh, tanhl, {{-25, 25, false}, {-0.25, 0.25, false}, {1e-10, 30, true}}},
        {"sinh", fpm::sinh, fpm::sinh, sinhl, {{-711, 711, false}, {-1, 1, false}, {1e-10, 711, true}}},
        {"cosh", fpm::cosh, fpm::cosh, coshl, {{-711, 711, false}, {-1, 1, false}, {1e-10, 711, true}}},
        {"atan", fpm::atan, fpm::atan, atanl, {{-4, 4, false}, {1e-10, 1e20, true}}},
        {"asin", fpm::asin, fpm::asin, asinl, {{-1, 1, false}, {1e-10, 1, true}, {0.99, 1, false}}},
        {"acos", fpm::acos, fpm::acos, acosl, {{-1, 1, false}, {1e-10, 1, true}, {0.99, 1, false}}},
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

// The worst error (double and float results) of one function over its ranges and,
// for trigonometric ones, over the doubles nearest multiples of pi/2 (where the
// reduced argument is tiny and only a careful reduction keeps its bits).
TEST(FpMathAccuracy, UnaryFunctionsStayBelowSixTenthsOfAnUlp)
{
    std::mt19937_64 rng(2024);
    for (const Unary& c : unaryCases()) {
        double worst = 0.0, worstAt = 0.0, worstFloat = 0.0, worstFloatAt = 0.0;
        auto check = [&](double x) {
            const double e = ulpError(c.f(x), c.ref(x));
            if (e > worst)
                worst = e, worstAt = x;
            const float xf = static_cast<float>(x);
            const double ef = floatUlpError(c.ff(xf), c.ref(xf));
            if (ef > worstFloat)
                worstFloat = ef, worstFloatAt = xf;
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
        std::printf("%-6s max %.4f ulp (double), %.4f ulp (float)\n", c.name, worst, worstFloat);
        EXPECT_LT(worst, 0.6) << c.name << " at " << std::hexfloat << worstAt;
        // float results: the double result rounded once, so correctly rounded but for
        // the rare argument whose true value sits within 2^-28 ulp of a half-way point.
        EXPECT_LT(worstFloat, 0.5 + 1e-6) << c.name << "(float) at " << std::hexfloat << worstFloatAt;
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

} // namespace
