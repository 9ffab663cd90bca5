// Special values, symmetry and exact results of the portable transcendental
// functions; runs on every build (the Windows ones under wine).
#include "platform/math/fpmath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Positive infinity; its negation in the tables covers the -inf inputs and results.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Only "is a NaN" matters for this value, because sameValue accepts any NaN against any NaN,
// whatever its sign or payload.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Because kPi differs from true pi, the tables expect sin(kPi) and cos(kPi / 2) to be tiny nonzero
// values rather than 0, and tan(kPi / 2) to be large but finite.
constexpr double kPi = 0x1.921fb54442d18p+1; // pi rounded to double
// The smallest positive subnormal double; inputs and results at this value exercise the bottom of
// the subnormal range.
constexpr double kDenormMin = 0x1p-1074;
// The largest finite double; exp and log near it, and sin and cos of it, check overflow edges and
// argument reduction of the largest input.
constexpr double kMax = 0x1.fffffffffffffp+1023;

// Gives the raw IEEE bits so that sameValue can tell +0 from -0 and require the exact result
// rather than a nearby one.
std::uint64_t bitsOf(double x)
{
    // memcpy into an integer of the same size reads the representation without aliasing a double
    // through an integer pointer.
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The float overload, so that sameValue<float> compares 32-bit patterns; the two overloads are
// chosen by the argument type alone.
std::uint32_t bitsOf(float x)
{
    // memcpy copies exactly sizeof(float) bytes, which the uint32_t must match.
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Same value and, for zeros, the same sign; any NaN matches any NaN.
template <typename T>::testing::AssertionResult sameValue(T got, T want)
{
    // A NaN is the only value unequal to itself, so the first test means both are NaN, and then
    // their bits need not agree. Otherwise the bits must be identical, with no ulp tolerance: -0.0
    // against 0.0 fails, as does a result one ulp off.
    if ((got != got && want != want) || bitsOf(got) == bitsOf(want))
        return ::testing::AssertionSuccess();
    // The message prints the result in both decimal and hex-float form, so that a one-ulp
    // difference hidden by decimal rounding is still visible.
    return ::testing::AssertionFailure()
           << "got " << got << " (" << std::hexfloat << got << "), want " << want;
}

// One table row: the text of the call, its result and the expected value. The result is computed
// when the row is built, before any check runs.
template <typename T> struct SpecialOf {
    const char* expr;
    T got, want;
};
using Special = SpecialOf<double>;
using SpecialF = SpecialOf<float>;

// Expected values are written as hex-float literals, so each one is an exact double and the
// comparison is bit for bit.
TEST(FpMath, SpecialValues)
{
    // Rows come in pairs on either side of each edge, such as the largest argument whose exp is
    // still finite beside the next double, which gives inf. This way a change to a threshold shows
    // up in one row or the other.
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
    // EXPECT rather than ASSERT, so every failing row is reported in one run, each labelled with
    // its expression.
    for (const Special& c : cases)
        EXPECT_TRUE(sameValue(c.got, c.want)) << c.expr;
}

// Odd functions give exactly -f(x) at -x, even ones exactly f(x), over every scale.
TEST(FpMath, SymmetryIsExact)
{
    // The element type double(*)(double) picks the double overload of each function from the fpm
    // overload set; the float overloads are tested separately.
    double (*const odd[])(double) = {fpm::sin, fpm::tan, fpm::tanh, fpm::sinh, fpm::atan, fpm::asin};
    // For these even functions the test requires f(-x) to equal f(x) bit for bit, which a
    // sign-dependent rounding step in a kernel would break.
    double (*const even[])(double) = {fpm::cos, fpm::cosh};
    // A fixed seed makes the 20000 inputs the same on every run, so a failure can be reproduced
    // from the printed x.
    std::mt19937_64 rng(7);
    // The mantissa part is drawn from [-1, 1), so half the inputs are negative and both f(x) and
    // f(-x) come from both signs of the argument.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        // rng() % 80 - 60 gives an exponent from -60 to 19. For example, a unit value of 0.5 with
        // a remainder of 70 gives ldexp(0.5, 10) = 512, so the inputs run from tiny values near
        // 2^-61 up to just under 2^19.
        const double x = std::ldexp(unit(rng), static_cast<int>(rng() % 80) - 60);
        for (auto f : odd)
            ASSERT_TRUE(sameValue(f(-x), -f(x))) << "x = " << std::hexfloat << x;
        for (auto f : even)
            ASSERT_TRUE(sameValue(f(-x), f(x))) << "x = " << std::hexfloat << x;
        // fmod(x, 1.0) keeps the sign of x and lies in (-1, 1), which is acos's domain. The
        // reflection acos(-t) = pi - acos(t) holds only up to the rounding of the subtraction, so
        // a difference up to 2^-51 is accepted: one ulp for results in [2, 4).
        ASSERT_TRUE(sameValue(fpm::acos(-std::fmod(x, 1.0)), kPi - fpm::acos(std::fmod(x, 1.0))) ||
                    std::fabs(fpm::acos(-std::fmod(x, 1.0)) - (kPi - fpm::acos(std::fmod(x, 1.0)))) <=
                        0x1p-51);
        // With a positive second argument, atan2 must be odd in its first argument, the same law
        // as atan.
        ASSERT_TRUE(sameValue(fpm::atan2(-x, 3.0), -fpm::atan2(x, 3.0)));
    }
}

// Results that are exactly representable come out exactly, in either precision: powers
// of two, of ten up to the largest exact one, and small integer powers.
template <typename T> void expectExactCases()
{
    // For double this is 53 and for float it is 24. It sets both the lowest power of two and the
    // largest integer range checked below.
    constexpr int digits = std::numeric_limits<T>::digits;
    // k runs from min_exponent - digits to max_exponent - 1. For double that is -1021 - 53 = -1074
    // through 1023, and for float -125 - 24 = -149 through 127. This covers every power of two the
    // type can hold, subnormals included.
    for (int k = std::numeric_limits<T>::min_exponent - digits; k < std::numeric_limits<T>::max_exponent;
         ++k) {
        // ldexp of 1 is exact for every k in this range, so p is the true power of two to compare
        // against.
        const T p = std::ldexp(T(1), k);
        // The three checks go together: exp2 and pow with base 2 must produce p, and log2 must
        // invert it back to k exactly.
        ASSERT_EQ(fpm::exp2(static_cast<T>(k)), p) << k;
        ASSERT_EQ(fpm::log2(p), static_cast<T>(k)) << k;
        ASSERT_EQ(fpm::pow(T(2), static_cast<T>(k)), p) << k;
    }
    T ten = 1;
    // The last k is the largest exact power of ten. For double, 10^22 = 2^22 * 5^22 with 5^22
    // below 2^53. For float, 5^10 = 9765625 fits in 24 bits but 5^11 = 48828125 does not, so the
    // loop stops at 10^10. Every product of ten up to those bounds is exact.
    for (int k = 0; k <= (digits == 53 ? 22 : 10); ++k, ten *= 10) {
        // log10 must return the integer k itself, for example log10(1e22) == 22.0, not a value one
        // ulp away.
        ASSERT_EQ(fpm::log10(ten), static_cast<T>(k)) << k;
        ASSERT_EQ(fpm::pow(T(10), static_cast<T>(k)), ten) << k;
    }
    // Base 2 through 20; for each base the loop below raises the power while it stays an integer
    // that the type holds exactly.
    for (int b = 2; b <= 20; ++b) {
        T power = 1;
        // power * b <= 2^digits keeps every power within the range where all integers are exact.
        // For float and base 10, 10^7 = 10000000 is within 2^24 = 16777216 but 10^8 is not, so n
        // stops at 7. For double and base 3, n stops at 33.
        for (int n = 1; power * b <= std::ldexp(T(1), digits); ++n) {
            // The running product is exact at each step, because it stays below 2^digits, so it
            // serves as the reference.
            power *= b;
            // Integer exponents of integer bases must come out exact, not merely within an ulp.
            ASSERT_EQ(fpm::pow(static_cast<T>(b), static_cast<T>(n)), power) << b << "^" << n;
            // A negative base with an integer exponent must carry the sign of the parity of n: odd
            // n gives -power, and even n gives +power.
            ASSERT_EQ(fpm::pow(static_cast<T>(-b), static_cast<T>(n)), n % 2 ? -power : power);
        }
    }
}

// Only the double cases run here; the float instantiation runs in FloatExactCases along with its
// own pow-against-exp2 check.
TEST(FpMath, ExactCases)
{
    expectExactCases<double>();
}

// ------------------------------------------------------------ single precision

constexpr float kInfF = std::numeric_limits<float>::infinity();
// As with kNaN, any NaN result matches this expected value.
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
// 2^-149, the smallest positive subnormal float.
constexpr float kDenormMinF = 0x1p-149f;
// The largest finite float; exp, log, sin and pow at this value test the top edge of the float
// range.
constexpr float kMaxF = 0x1.fffffep127f;

// The C99 special values of the float functions, their overflow and underflow edges,
// and the edges of the kernels' fast ranges. Expected values: mpmath, correctly rounded.
TEST(FpMath, FloatSpecialValues)
{
    // The float literals with hex exponents are exact floats, so each row demands the correctly
    // rounded float bit for bit. Rows straddle each overflow and underflow edge one float apart.
    const SpecialF cases[] = {
        {"exp(0)", fpm::exp(0.0f), 1.0f},
        {"exp(-0)", fpm::exp(-0.0f), 1.0f},
        {"exp(inf)", fpm::exp(kInfF), kInfF},
        {"exp(-inf)", fpm::exp(-kInfF), 0.0f},
        {"exp(nan)", fpm::exp(kNaNF), kNaNF},
        {"exp(88.72283)", fpm::exp(0x1.62e42ep+6f), 0x1.ffff08p+127f},
        {"exp(88.72284)", fpm::exp(0x1.62e430p+6f), kInfF},
        {"exp(-87.33654)", fpm::exp(-0x1.5d589ep+6f), 0x1.00004cp-126f},
        {"exp(-103.97208)", fpm::exp(-0x1.9fe368p+6f), kDenormMinF},
        {"exp(-103.97209)", fpm::exp(-0x1.9fe36ap+6f), 0.0f},
        {"exp(max)", fpm::exp(kMaxF), kInfF},
        {"exp(-max)", fpm::exp(-kMaxF), 0.0f},
        {"exp(1)", fpm::exp(1.0f), 0x1.5bf0a8p+1f},
        {"exp2(10)", fpm::exp2(10.0f), 1024.0f},
        {"exp2(127)", fpm::exp2(127.0f), 0x1p127f},
        {"exp2(128)", fpm::exp2(128.0f), kInfF},
        {"exp2(-149)", fpm::exp2(-149.0f), kDenormMinF},
        {"exp2(-149.5)", fpm::exp2(-149.5f), kDenormMinF},
        {"exp2(-150)", fpm::exp2(-150.0f), 0.0f},
        {"exp2(-126.5)", fpm::exp2(-126.5f), 0x1.6a09e8p-127f},
        {"exp2(-inf)", fpm::exp2(-kInfF), 0.0f},
        {"exp2(nan)", fpm::exp2(kNaNF), kNaNF},
        {"log(1)", fpm::log(1.0f), 0.0f},
        {"log(0)", fpm::log(0.0f), -kInfF},
        {"log(-0)", fpm::log(-0.0f), -kInfF},
        {"log(-1)", fpm::log(-1.0f), kNaNF},
        {"log(-denorm_min)", fpm::log(-kDenormMinF), kNaNF},
        {"log(-inf)", fpm::log(-kInfF), kNaNF},
        {"log(inf)", fpm::log(kInfF), kInfF},
        {"log(nan)", fpm::log(kNaNF), kNaNF},
        {"log(denorm_min)", fpm::log(kDenormMinF), -0x1.9d1da0p+6f},
        {"log(max)", fpm::log(kMaxF), 0x1.62e430p+6f},
        {"log(1-ulp)", fpm::log(0x1.fffffep-1f), -0x1p-24f},
        {"log(1+ulp)", fpm::log(0x1.000002p+0f), 0x1.fffffep-24f},
        {"log2(2^-149)", fpm::log2(kDenormMinF), -149.0f},
        {"log2(2^-130)", fpm::log2(0x1p-130f), -130.0f},
        {"log2(-2)", fpm::log2(-2.0f), kNaNF},
        {"log2(0)", fpm::log2(0.0f), -kInfF},
        {"log10(1e10)", fpm::log10(1e10f), 10.0f},
        {"log10(inf)", fpm::log10(kInfF), kInfF},
        {"log10(-0)", fpm::log10(-0.0f), -kInfF},
        {"sin(-0)", fpm::sin(-0.0f), -0.0f},
        {"sin(denorm_min)", fpm::sin(kDenormMinF), kDenormMinF},
        {"sin(inf)", fpm::sin(kInfF), kNaNF},
        {"sin(nan)", fpm::sin(kNaNF), kNaNF},
        {"sin(pi)", fpm::sin(0x1.921fb6p+1f), -0x1.777a5cp-24f},
        {"sin(pi/2)", fpm::sin(0x1.921fb6p+0f), 1.0f},
        {"sin(505.4)", fpm::sin(0x1.f9cbe2p+8f), -0x1.1fa3bcp-27f}, // the float nearest a multiple of pi
        {"sin(2^17)", fpm::sin(0x1p17f), -0x1.ff8bd8p-1f},
        {"sin(max)", fpm::sin(kMaxF), -0x1.0b3366p-1f},
        {"cos(0)", fpm::cos(0.0f), 1.0f},
        {"cos(-0)", fpm::cos(-0.0f), 1.0f},
        {"cos(-inf)", fpm::cos(-kInfF), kNaNF},
        {"cos(pi/2)", fpm::cos(0x1.921fb6p+0f), -0x1.777a5cp-25f},
        {"cos(pi)", fpm::cos(0x1.921fb6p+1f), -1.0f},
        {"cos(252.7)", fpm::cos(0x1.f9cbe2p+7f), -0x1.1fa3bcp-28f}, // nearest an odd multiple of pi/2
        {"tan(-0)", fpm::tan(-0.0f), -0.0f},
        {"tan(pi/2)", fpm::tan(0x1.921fb6p+0f), -0x1.5d1494p+24f},
        {"tan(pi/4)", fpm::tan(0x1.921fb6p-1f), 1.0f},
        {"tan(inf)", fpm::tan(kInfF), kNaNF},
        {"tanh(-0)", fpm::tanh(-0.0f), -0.0f},
        {"tanh(denorm_min)", fpm::tanh(kDenormMinF), kDenormMinF},
        {"tanh(inf)", fpm::tanh(kInfF), 1.0f},
        {"tanh(-inf)", fpm::tanh(-kInfF), -1.0f},
        {"tanh(nan)", fpm::tanh(kNaNF), kNaNF},
        {"tanh(9.1)", fpm::tanh(9.1f), 1.0f},
        {"tanh(-0.5)", fpm::tanh(-0.5f), -0x1.d9353ep-2f},
        {"sinh(-0)", fpm::sinh(-0.0f), -0.0f},
        {"sinh(-inf)", fpm::sinh(-kInfF), -kInfF},
        {"sinh(nan)", fpm::sinh(kNaNF), kNaNF},
        {"sinh(89.41598)", fpm::sinh(0x1.65a9f8p+6f), 0x1.ffffd8p+127f},
        {"sinh(89.416)", fpm::sinh(0x1.65a9fap+6f), kInfF},
        {"sinh(-200)", fpm::sinh(-200.0f), -kInfF},
        {"cosh(0)", fpm::cosh(0.0f), 1.0f},
        {"cosh(-inf)", fpm::cosh(-kInfF), kInfF},
        {"cosh(-89.416)", fpm::cosh(-0x1.65a9fap+6f), kInfF},
        {"cosh(nan)", fpm::cosh(kNaNF), kNaNF},
        // pow: the C99 special cases
        {"pow(nan, 0)", fpm::pow(kNaNF, 0.0f), 1.0f},
        {"pow(1, nan)", fpm::pow(1.0f, kNaNF), 1.0f},
        {"pow(nan, 1)", fpm::pow(kNaNF, 1.0f), kNaNF},
        {"pow(2, nan)", fpm::pow(2.0f, kNaNF), kNaNF},
        {"pow(-0, -3)", fpm::pow(-0.0f, -3.0f), -kInfF},
        {"pow(0, -3)", fpm::pow(0.0f, -3.0f), kInfF},
        {"pow(-0, -2)", fpm::pow(-0.0f, -2.0f), kInfF},
        {"pow(-0, -inf)", fpm::pow(-0.0f, -kInfF), kInfF},
        {"pow(-0, 3)", fpm::pow(-0.0f, 3.0f), -0.0f},
        {"pow(-0, 0.5)", fpm::pow(-0.0f, 0.5f), 0.0f},
        {"pow(-1, inf)", fpm::pow(-1.0f, kInfF), 1.0f},
        {"pow(0.5, -inf)", fpm::pow(0.5f, -kInfF), kInfF},
        {"pow(-2, -inf)", fpm::pow(-2.0f, -kInfF), 0.0f},
        {"pow(2, inf)", fpm::pow(2.0f, kInfF), kInfF},
        {"pow(-inf, -3)", fpm::pow(-kInfF, -3.0f), -0.0f},
        {"pow(-inf, 3)", fpm::pow(-kInfF, 3.0f), -kInfF},
        {"pow(-inf, 2.5)", fpm::pow(-kInfF, 2.5f), kInfF},
        {"pow(inf, -1)", fpm::pow(kInfF, -1.0f), 0.0f},
        {"pow(-8, 1/3)", fpm::pow(-8.0f, 0.33333334f), kNaNF},
        {"pow(-2, 3)", fpm::pow(-2.0f, 3.0f), -8.0f},
        {"pow(-2, 2^24)", fpm::pow(-2.0f, 0x1p24f), kInfF},
        {"pow(-0.5, 2^24-1)", fpm::pow(-0.5f, 0x1.fffffep+23f), -0.0f},
        {"pow(2, -149)", fpm::pow(2.0f, -149.0f), kDenormMinF},
        {"pow(2, -150)", fpm::pow(2.0f, -150.0f), 0.0f},
        {"pow(2, 128)", fpm::pow(2.0f, 128.0f), kInfF},
        {"pow(-2, 129)", fpm::pow(-2.0f, 129.0f), -kInfF},
        {"pow(1+ulp, 2^30)", fpm::pow(0x1.000002p+0f, 0x1p30f), kInfF},
        {"pow(1+ulp, 2^23)", fpm::pow(0x1.000002p+0f, 0x1p23f), 0x1.5bf0a8p+1f},
        {"pow(1-ulp/2, 2^40)", fpm::pow(0x1.fffffep-1f, 0x1p40f), 0.0f},
        {"pow(denorm_min, 0.5)", fpm::pow(kDenormMinF, 0.5f), 0x1.6a09e6p-75f},
        {"pow(max, -1)", fpm::pow(kMaxF, -1.0f), 0x1p-128f},
        {"pow(max, y huge)", fpm::pow(kMaxF, kMaxF), kInfF},
        // Off the audio paths the float overloads stay the double functions rounded once.
        {"atan2(0.7, 1.3)", fpm::atan2(0.7f, 1.3f),
         static_cast<float>(fpm::atan2(static_cast<double>(0.7f), static_cast<double>(1.3f)))},
    };
    // Every row is checked and reported, not only the first that fails.
    for (const SpecialF& c : cases)
        EXPECT_TRUE(sameValue(c.got, c.want)) << c.expr;
}

// sin, cos and tan where the true result lies within a hair of a point halfway between
// two floats, which they round correctly: results their fast way once rounded to the
// wrong float (1 ulp off), two from 2^17 on that the double function rounded once got
// wrong (the last two of cos), and of all floats' results the closest to such a point
// (the last of each function, about 2^-31 ulp from it). The results are mpmath's.
TEST(FpMath, FloatTrigonometryNearHalfwayPoints)
{
    // A result whose true value sits very close to halfway between two floats rounds correctly
    // only if the computation carries well beyond float precision. Each of these rows must
    // therefore land on the listed float exactly; being one ulp off fails.
    const SpecialF cases[] = {
        {"sin(2.0003633)", fpm::sin(0x1.000be8p+1f), 0x1.d17b9cp-1f},
        {"sin(-2.0003633)", fpm::sin(-0x1.000be8p+1f), -0x1.d17b9cp-1f},
        {"sin(0.3438521)", fpm::sin(0x1.601ac4p-2f), 0x1.5934fep-2f},
        {"sin(3701.7876)", fpm::sin(0x1.ceb934p+11f), 0x1.ac73e4p-1f},
        {"sin(-1.3012923e31)", fpm::sin(-0x1.487e0cp+103f), -0x1.287508p-2f},
        {"cos(2^-12 + ulp)", fpm::cos(0x1.000002p-12f), 0x1.fffffep-1f},
        {"cos(0.17108136)", fpm::cos(0x1.5e5fe8p-3f), 0x1.f88682p-1f},
        {"cos(1014.4683)", fpm::cos(0x1.fb3bf0p+9f), -0x1.edf882p-1f},
        {"cos(1.1004678e19)", fpm::cos(0x1.3170f0p+63f), 0x1.fe2976p-1f},
        {"cos(-1.7269983e20)", fpm::cos(-0x1.2b9622p+67f), 0x1.f0285ep-1f},
        {"tan(3.5211173e-4)", fpm::tan(0x1.713746p-12f), 0x1.713748p-12f},
        {"tan(0.14112325)", fpm::tan(0x1.21053ap-3f), 0x1.22f45cp-3f},
        {"tan(59.746078)", fpm::tan(0x1.ddf7f8p+5f), 0x1.c9bcb4p-5f},
        {"tan(-59.746078)", fpm::tan(-0x1.ddf7f8p+5f), -0x1.c9bcb4p-5f},
        {"tan(3.6490214e19)", fpm::tan(0x1.fa6748p+64f), 0x1.a0d918p+0f},
    };
    // Same reporting loop as the other tables: each failure names its call.
    for (const SpecialF& c : cases)
        EXPECT_TRUE(sameValue(c.got, c.want)) << c.expr;
}

// The float functions' symmetry is exact, as the double ones'.
TEST(FpMath, FloatSymmetryIsExact)
{
    // The float(*)(float) element type selects the float overloads, and their exact oddness is
    // checked the same way as for double.
    float (*const odd[])(float) = {fpm::sin, fpm::tan, fpm::tanh, fpm::sinh};
    float (*const even[])(float) = {fpm::cos, fpm::cosh};
    // Seed 9 gives the same 100000 bit patterns on every run.
    std::mt19937 rng(9);
    for (int i = 0; i < 100000; ++i) {
        float x;
        // Masking off the sign bit draws x uniformly over nonnegative bit patterns, and -x then
        // covers the negative half. For example, b = 0x3f800000 gives x = 1.0. Infinities and NaNs
        // are included; for a NaN, sameValue accepts any NaN on either side.
        const std::uint32_t b = rng() & 0x7fffffffu;
        // Reinterprets the drawn bits as a float without aliasing, like bitsOf in reverse.
        std::memcpy(&x, &b, sizeof x);
        for (auto f : odd)
            ASSERT_TRUE(sameValue(f(-x), -f(x))) << "x = " << std::hexfloat << x;
        for (auto f : even)
            ASSERT_TRUE(sameValue(f(-x), f(x))) << "x = " << std::hexfloat << x;
    }
}

// Exact results, and pow with base 2 is exp2 to the bit, so the gain laws may use either.
TEST(FpMath, FloatExactCases)
{
    // Runs every power of two from 2^-149 to 2^127, powers of ten to 10^10, and small integer
    // powers, each exactly, in float.
    expectExactCases<float>();
    std::mt19937 rng(3);
    // The range -160 to 160 reaches past the float underflow edge at -150 and the overflow edge at
    // 128, so the agreement must hold where both results flush to zero or become infinite.
    std::uniform_real_distribution<float> exponent(-160.0f, 160.0f);
    for (int i = 0; i < 100000; ++i) {
        const float y = exponent(rng);
        // Equality is bitwise through sameValue, so pow(2, y) and exp2(y) must agree in every bit,
        // not just within an ulp.
        ASSERT_TRUE(sameValue(fpm::pow(2.0f, y), fpm::exp2(y))) << "y = " << std::hexfloat << y;
    }
}

} // namespace
