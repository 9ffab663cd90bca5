// Special values, symmetry and exact results of the portable transcendental
// functions; runs on every build (the Windows ones under wine).
#include "platform/math/fpmath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 0x1.921fb54442d18p+1; // pi rounded to double
constexpr double kDenormMin = 0x1p-1074;
constexpr double kMax = 0x1.fffffffffffffp+1023;

std::uint64_t bitsOf(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Same value and, for zeros, the same sign; any NaN matches any NaN.
::testing::AssertionResult sameValue(double got, double want)
{
    if ((got != got && want != want) || bitsOf(got) == bitsOf(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got << " (" << std::hexfloat << got << "), want " << want;
}

struct Special {
    const char* expr;
    double got, want;
};

TEST(FpMath, SpecialValues)
{
    const Special cases[] = {
        // exp, exp2: limits, overflow, underflow to subnormals and to zero
        {"exp(0)", fpm::exp(0.0), 1.0},
        {"exp(-0)", fpm::exp(-0.0), 1.0},
        {"exp(inf)", fpm::exp(kInf), kInf},
        {"exp(-inf)", fpm::exp(-kInf), 0.0},
        {"exp(nan)", fpm::exp(kNaN), kNaN},
        {"exp(1)", fpm::exp(1.0), 0x1.5bf0a8b145769p+1},
        {"exp(709.78)", fpm::exp(0x1.62e42fefa39efp+9), 0x1.fffffffffff2ap+1023},
        {"exp(709.79)", fpm::exp(0x1.62e42fefa39f0p+9), kInf},
        {"exp(-708.4)", fpm::exp(-0x1.6232bdd7abcd2p+9), 0x1.000000000007cp-1022},
        {"exp(-745.13)", fpm::exp(-0x1.74910d52d3051p+9), kDenormMin},
        {"exp(-745.14)", fpm::exp(-0x1.74910d52d3052p+9), 0.0},
        {"exp(1e-300)", fpm::exp(1e-300), 1.0},
        {"exp2(10)", fpm::exp2(10.0), 1024.0},
        {"exp2(-1074)", fpm::exp2(-1074.0), kDenormMin},
        {"exp2(-1075)", fpm::exp2(-1075.0), 0.0},
        {"exp2(-1022.5)", fpm::exp2(-1022.5), 0x0.b504f333f9de6p-1022},
        {"exp2(1023)", fpm::exp2(1023.0), 0x1p1023},
        {"exp2(1024)", fpm::exp2(1024.0), kInf},
        {"exp2(-inf)", fpm::exp2(-kInf), 0.0},
        {"exp2(nan)", fpm::exp2(kNaN), kNaN},
        // logarithms
        {"log(1)", fpm::log(1.0), 0.0},
        {"log(0)", fpm::log(0.0), -kInf},
        {"log(-0)", fpm::log(-0.0), -kInf},
        {"log(-1)", fpm::log(-1.0), kNaN},
        {"log(-inf)", fpm::log(-kInf), kNaN},
        {"log(inf)", fpm::log(kInf), kInf},
        {"log(nan)", fpm::log(kNaN), kNaN},
        {"log(denorm_min)", fpm::log(kDenormMin), -0x1.74385446d71c3p+9},
        {"log(max)", fpm::log(kMax), 0x1.62e42fefa39efp+9},
        {"log(e)", fpm::log(0x1.5bf0a8b145769p+1), 1.0},
        {"log2(1)", fpm::log2(1.0), 0.0},
        {"log2(0)", fpm::log2(0.0), -kInf},
        {"log2(-2)", fpm::log2(-2.0), kNaN},
        {"log2(2^-1074)", fpm::log2(kDenormMin), -1074.0},
        {"log2(2^1023)", fpm::log2(0x1p1023), 1023.0},
        {"log10(1e22)", fpm::log10(1e22), 22.0},
        {"log10(1e-5)", fpm::log10(1e-5), -5.0},
        {"log10(inf)", fpm::log10(kInf), kInf},
        {"log10(-0)", fpm::log10(-0.0), -kInf},
        // trigonometric
        {"sin(-0)", fpm::sin(-0.0), -0.0},
        {"sin(inf)", fpm::sin(kInf), kNaN},
        {"sin(nan)", fpm::sin(kNaN), kNaN},
        {"sin(pi)", fpm::sin(kPi), 0x1.1a62633145c07p-53},
        {"sin(pi/2)", fpm::sin(kPi / 2), 1.0},
        {"cos(0)", fpm::cos(0.0), 1.0},
        {"cos(-inf)", fpm::cos(-kInf), kNaN},
        {"cos(pi/2)", fpm::cos(kPi / 2), 0x1.1a62633145c07p-54},
        {"cos(pi)", fpm::cos(kPi), -1.0},
        {"tan(-0)", fpm::tan(-0.0), -0.0},
        {"tan(pi/2)", fpm::tan(kPi / 2), 0x1.d02967c31cdb5p+53},
        {"tan(pi/4)", fpm::tan(kPi / 4), 0x1.fffffffffffffp-1},
        {"tan(inf)", fpm::tan(kInf), kNaN},
        {"sin(1e22)", fpm::sin(1e22), -0x1.b453ab76bf397p-1},
        {"sin(max)", fpm::sin(kMax), 0x1.452fc98b34e97p-8},
        {"cos(max)", fpm::cos(kMax), -0x1.fffe62ecfab75p-1},
        // hyperbolic
        {"tanh(-0)", fpm::tanh(-0.0), -0.0},
        {"tanh(inf)", fpm::tanh(kInf), 1.0},
        {"tanh(-inf)", fpm::tanh(-kInf), -1.0},
        {"tanh(nan)", fpm::tanh(kNaN), kNaN},
        {"tanh(30)", fpm::tanh(30.0), 1.0},
        {"sinh(-0)", fpm::sinh(-0.0), -0.0},
        {"sinh(-inf)", fpm::sinh(-kInf), -kInf},
        {"sinh(711)", fpm::sinh(711.0), kInf},
        {"sinh(710.47)", fpm::sinh(710.4758600739439), 0x1.ffffffffffd3bp+1023},
        {"cosh(0)", fpm::cosh(0.0), 1.0},
        {"cosh(-inf)", fpm::cosh(-kInf), kInf},
        {"cosh(-711)", fpm::cosh(-711.0), kInf},
        {"cosh(nan)", fpm::cosh(kNaN), kNaN},
        // inverse trigonometric
        {"atan(-0)", fpm::atan(-0.0), -0.0},
        {"atan(inf)", fpm::atan(kInf), kPi / 2},
        {"atan(-inf)", fpm::atan(-kInf), -kPi / 2},
        {"atan(1)", fpm::atan(1.0), kPi / 4},
        {"atan(nan)", fpm::atan(kNaN), kNaN},
        {"asin(1)", fpm::asin(1.0), kPi / 2},
        {"asin(-1)", fpm::asin(-1.0), -kPi / 2},
        {"asin(-0)", fpm::asin(-0.0), -0.0},
        {"asin(1.0000000000000002)", fpm::asin(0x1.0000000000001p+0), kNaN},
        {"asin(-inf)", fpm::asin(-kInf), kNaN},
        {"acos(1)", fpm::acos(1.0), 0.0},
        {"acos(-1)", fpm::acos(-1.0), kPi},
        {"acos(0)", fpm::acos(0.0), kPi / 2},
        {"acos(2)", fpm::acos(2.0), kNaN},
        {"acos(nan)", fpm::acos(kNaN), kNaN},
        {"atan2(0, 0)", fpm::atan2(0.0, 0.0), 0.0},
        {"atan2(-0, 0)", fpm::atan2(-0.0, 0.0), -0.0},
        {"atan2(0, -0)", fpm::atan2(0.0, -0.0), kPi},
        {"atan2(-0, -0)", fpm::atan2(-0.0, -0.0), -kPi},
        {"atan2(0, -1)", fpm::atan2(0.0, -1.0), kPi},
        {"atan2(-0, 1)", fpm::atan2(-0.0, 1.0), -0.0},
        {"atan2(1, 0)", fpm::atan2(1.0, 0.0), kPi / 2},
        {"atan2(-1, -0)", fpm::atan2(-1.0, -0.0), -kPi / 2},
        {"atan2(1, inf)", fpm::atan2(1.0, kInf), 0.0},
        {"atan2(-1, -inf)", fpm::atan2(-1.0, -kInf), -kPi},
        {"atan2(inf, 5)", fpm::atan2(kInf, 5.0), kPi / 2},
        {"atan2(inf, inf)", fpm::atan2(kInf, kInf), kPi / 4},
        {"atan2(-inf, -inf)", fpm::atan2(-kInf, -kInf), -0x1.2d97c7f3321d2p+1},
        {"atan2(nan, 1)", fpm::atan2(kNaN, 1.0), kNaN},
        {"atan2(1, nan)", fpm::atan2(1.0, kNaN), kNaN},
        {"atan2(denorm_min, 1e300)", fpm::atan2(kDenormMin, 1e300), 0.0},
        {"atan2(1e-300, 1e10)", fpm::atan2(1e-300, 1e10), 1e-310},
        {"atan2(1e300, denorm_min)", fpm::atan2(1e300, kDenormMin), kPi / 2},
        {"atan2(denorm_min, denorm_min)", fpm::atan2(kDenormMin, kDenormMin), kPi / 4},
        {"atan2(-1, -1)", fpm::atan2(-1.0, -1.0), -0x1.2d97c7f3321d2p+1},
        // pow: the C99 special cases
        {"pow(nan, 0)", fpm::pow(kNaN, 0.0), 1.0},
        {"pow(1, nan)", fpm::pow(1.0, kNaN), 1.0},
        {"pow(nan, 1)", fpm::pow(kNaN, 1.0), kNaN},
        {"pow(2, nan)", fpm::pow(2.0, kNaN), kNaN},
        {"pow(-0, -3)", fpm::pow(-0.0, -3.0), -kInf},
        {"pow(0, -3)", fpm::pow(0.0, -3.0), kInf},
        {"pow(-0, -2)", fpm::pow(-0.0, -2.0), kInf},
        {"pow(-0, -0.5)", fpm::pow(-0.0, -0.5), kInf},
        {"pow(-0, -inf)", fpm::pow(-0.0, -kInf), kInf},
        {"pow(-0, 3)", fpm::pow(-0.0, 3.0), -0.0},
        {"pow(-0, 2)", fpm::pow(-0.0, 2.0), 0.0},
        {"pow(-0, 0.5)", fpm::pow(-0.0, 0.5), 0.0},
        {"pow(-1, inf)", fpm::pow(-1.0, kInf), 1.0},
        {"pow(-1, -inf)", fpm::pow(-1.0, -kInf), 1.0},
        {"pow(0.5, -inf)", fpm::pow(0.5, -kInf), kInf},
        {"pow(-2, -inf)", fpm::pow(-2.0, -kInf), 0.0},
        {"pow(-0.5, inf)", fpm::pow(-0.5, kInf), 0.0},
        {"pow(2, inf)", fpm::pow(2.0, kInf), kInf},
        {"pow(-inf, -3)", fpm::pow(-kInf, -3.0), -0.0},
        {"pow(-inf, -2)", fpm::pow(-kInf, -2.0), 0.0},
        {"pow(-inf, 3)", fpm::pow(-kInf, 3.0), -kInf},
        {"pow(-inf, 2.5)", fpm::pow(-kInf, 2.5), kInf},
        {"pow(inf, -1)", fpm::pow(kInf, -1.0), 0.0},
        {"pow(inf, 0.1)", fpm::pow(kInf, 0.1), kInf},
        {"pow(-8, 1/3)", fpm::pow(-8.0, 1.0 / 3.0), kNaN},
        {"pow(-2, 3)", fpm::pow(-2.0, 3.0), -8.0},
        {"pow(-2, -1)", fpm::pow(-2.0, -1.0), -0.5},
        {"pow(-3, 2^53)", fpm::pow(-3.0, 0x1p53), kInf},
        {"pow(-0.5, 2^53-1)", fpm::pow(-0.5, 0x1.fffffffffffffp+52), -0.0},
        {"pow(3, 5)", fpm::pow(3.0, 5.0), 243.0},
        {"pow(10, -3)", fpm::pow(10.0, -3.0), 0.001},
        {"pow(2, -1074)", fpm::pow(2.0, -1074.0), kDenormMin},
        {"pow(2, -1075)", fpm::pow(2.0, -1075.0), 0.0},
        {"pow(2, 1024)", fpm::pow(2.0, 1024.0), kInf},
        {"pow(-2, 1025)", fpm::pow(-2.0, 1025.0), -kInf},
        {"pow(4, 0.5)", fpm::pow(4.0, 0.5), 2.0},
        {"pow(1+eps, 2^62)", fpm::pow(0x1.0000000000001p+0, 0x1p62), kInf},
        {"pow(1+eps, 2^52)", fpm::pow(0x1.0000000000001p+0, 0x1p52), 0x1.5bf0a8b145769p+1},
        {"pow(1-eps/2, 2^80)", fpm::pow(0x1.fffffffffffffp-1, 0x1p80), 0.0},
        {"pow(denorm_min, 0.5)", fpm::pow(kDenormMin, 0.5), 0x1p-537},
        {"pow(max, -1)", fpm::pow(kMax, -1.0), 0x0.4000000000000p-1022},
    };
    for (const Special& c : cases)
        EXPECT_TRUE(sameValue(c.got, c.want)) << c.expr;
}

// Odd functions give exactly -f(x) at -x, even ones exactly f(x), over every scale.
TEST(FpMath, SymmetryIsExact)
{
    double (*const odd[])(double) = {fpm::sin, fpm::tan, fpm::tanh, fpm::sinh, fpm::atan, fpm::asin};
    double (*const even[])(double) = {fpm::cos, fpm::cosh};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::ldexp(unit(rng), static_cast<int>(rng() % 80) - 60);
        for (auto f : odd)
            ASSERT_TRUE(sameValue(f(-x), -f(x))) << "x = " << std::hexfloat << x;
        for (auto f : even)
            ASSERT_TRUE(sameValue(f(-x), f(x))) << "x = " << std::hexfloat << x;
        ASSERT_TRUE(sameValue(fpm::acos(-std::fmod(x, 1.0)), kPi - fpm::acos(std::fmod(x, 1.0))) ||
                    std::fabs(fpm::acos(-std::fmod(x, 1.0)) - (kPi - fpm::acos(std::fmod(x, 1.0)))) <=
                        0x1p-51);
        ASSERT_TRUE(sameValue(fpm::atan2(-x, 3.0), -fpm::atan2(x, 3.0)));
    }
}

// Results that are exactly representable come out exactly.
TEST(FpMath, ExactCases)
{
    for (int k = -1074; k <= 1023; ++k) {
        const double p = std::ldexp(1.0, k);
        ASSERT_EQ(fpm::exp2(static_cast<double>(k)), p) << k;
        ASSERT_EQ(fpm::log2(p), static_cast<double>(k)) << k;
        ASSERT_EQ(fpm::pow(2.0, static_cast<double>(k)), p) << k;
    }
    double ten = 1.0;
    for (int k = 0; k <= 22; ++k, ten *= 10.0) {
        ASSERT_EQ(fpm::log10(ten), static_cast<double>(k)) << k;
        ASSERT_EQ(fpm::pow(10.0, static_cast<double>(k)), ten) << k;
    }
    for (int b = 2; b <= 20; ++b) {
        double power = 1.0;
        for (int n = 1; power * b <= 0x1p53; ++n) {
            power *= b;
            ASSERT_EQ(fpm::pow(static_cast<double>(b), static_cast<double>(n)), power) << b << "^" << n;
            ASSERT_EQ(fpm::pow(static_cast<double>(-b), static_cast<double>(n)), n % 2 ? -power : power);
        }
    }
}

// The float overloads are the double functions rounded once.
TEST(FpMath, FloatOverloadsRoundTheDoubleResult)
{
    const float x = 0.7f, y = 1.3f;
    EXPECT_EQ(fpm::exp(x), static_cast<float>(fpm::exp(static_cast<double>(x))));
    EXPECT_EQ(fpm::pow(x, y), static_cast<float>(fpm::pow(static_cast<double>(x), static_cast<double>(y))));
    EXPECT_EQ(fpm::atan2(x, y),
              static_cast<float>(fpm::atan2(static_cast<double>(x), static_cast<double>(y))));
    EXPECT_EQ(fpm::exp(-104.0f), 0.0f); // below float's range
    EXPECT_EQ(fpm::exp(89.0f), std::numeric_limits<float>::infinity());
}

} // namespace
