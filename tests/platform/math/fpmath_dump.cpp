// Prints the bits of every fpm function over one fixed set of arguments (special
// values, range-reduction and threshold edges, sweeps and random bit patterns), so
// that the outputs of the Linux and Windows builds can be compared byte for byte.
//   fpmath_dump <output file>
#include "platform/math/fpmath.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::uint64_t bitsOf(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double fromBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
std::uint32_t bitsOf(float x)
{
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
float floatFromBits(std::uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

struct Rng { // xorshift64*: the same sequence on every build
    std::uint64_t s = 0x9e3779b97f4a7c15ull;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545f4914f6cdd1dull;
    }
    // Uniform in [lo, hi) from exact operations only.
    double uniform(double lo, double hi)
    {
        return lo + static_cast<double>(next() >> 11) * 0x1p-53 * (hi - lo);
    }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments every function sees: special values, edges of the range reductions and
// of the branches inside the functions, and a few famous hard cases.
const double kEdges[] = {
    0.0,
    -0.0,
    0x1p-1074,
    -0x1p-1074,
    0x1p-1022,
    0x1.ffffffffffffep-1023,
    0x1.fffffffffffffp+1023,
    -0x1.fffffffffffffp+1023,
    kInf,
    -kInf,
    kNaN,
    1.0,
    -1.0,
    0x1.fffffffffffffp-1,
    0x1.0000000000001p+0,
    0.5,
    2.0,
    0x1p-27,
    0x1p-26,
    0x1p-54,
    0.125,
    0x1.fffffffffffffp-4,
    0x1.0000000000001p-3,
    0.0981,
    22.0,
    0x1.5ffffffffffffp+4,
    0x1.921fb54442d18p+0,
    0x1.921fb54442d18p+1,
    0x1.921fb54442d18p+2,
    0x1.921fb54442d18p-1,
    0x1.2d97c7f3321d2p+1,
    0x1.62e42fefa39efp-1,
    0x1.62e42fefa39efp+9,
    0x1.62e42fefa39f0p+9,
    -0x1.74910d52d3051p+9,
    -0x1.74910d52d3052p+9,
    -0x1.6232bdd7abcd2p+9,
    709.8,
    -745.2,
    710.4758600739439,
    1023.0,
    1024.0,
    -1074.0,
    -1075.0,
    -1022.5,
    0x1p17,
    0x1.fffffffffffffp+16,
    1e5,
    1e22,
    0x1.6ac5b262ca1ffp+849,
    0x1.8p52,
    3.0,
    10.0,
    100.0,
    1000.0,
    0.1,
    -0.1,
    0.7,
    1.5,
    0x1.6a09e667f3bcdp-1,
    0x1.6a09e667f3bcdp+0,
    1e-300,
    1e300,
    0x1p-60,
    0x1p60,
    0x1p64,
    -0x1p64,
};

constexpr float kInfF = std::numeric_limits<float>::infinity();

// The same for the single-precision kernels: their range limits and clamps, the edges of
// the logarithm's table and of the fast trigonometric range, the float closest to a
// multiple of pi/2, float's own extremes, and arguments whose sin, cos or tan lies so near
// a point halfway between two floats that it takes the exact way.
const float kFloatEdges[] = {
    0.0f,
    -0.0f,
    0x1p-149f,
    -0x1p-149f,
    0x1p-126f,
    0x1.fffffcp-127f,
    0x1.fffffep127f,
    -0x1.fffffep127f,
    kInfF,
    -kInfF,
    std::numeric_limits<float>::quiet_NaN(),
    1.0f,
    -1.0f,
    0x1.fffffep-1f,
    0x1.000002p0f,
    0.5f,
    2.0f,
    10.0f,
    90.0f,
    104.0f,
    -104.0f,
    150.0f,
    -150.0f,
    160.0f,
    -160.0f,
    88.72283f,
    88.72284f,
    -103.97208f,
    -103.9721f,
    89.41598f,
    89.416f,
    128.0f,
    -149.0f,
    -149.5f,
    0x1.66p-1f,
    0x1.67p-1f,
    0x1.3333p0f,
    0x1.fcp-1f,
    0x1.02p0f,
    0x1p17f,
    0x1.fffffep16f,
    0x1.921fb6p0f,
    0x1.921fb6p1f,
    0x1.921fb6p2f,
    0x1.f9cbe2p8f,
    0x1.f9cbe2p7f,
    1e-7f,
    1e10f,
    3.0f,
    0.1f,
    0.7f,
    1.5f,
    6.2831855f,
    0x1.000be8p+1f,
    0x1.601ac4p-2f,
    0x1.ceb934p+11f,
    -0x1.487e0cp+103f,
    0x1.000002p-12f,
    0x1.5e5fe8p-3f,
    0x1.fb3bf0p+9f,
    0x1.3170f0p+63f,
    -0x1.2b9622p+67f,
    0x1.713746p-12f,
    0x1.21053ap-3f,
    0x1.ddf7f8p+5f,
    0x1.fa6748p+64f,
};

FILE* out = nullptr;

void print(const char* name, double x, double r)
{
    if (r != r)
        std::fprintf(out, "%s %016" PRIx64 " nan\n", name, bitsOf(x));
    else
        std::fprintf(out, "%s %016" PRIx64 " %016" PRIx64 "\n", name, bitsOf(x), bitsOf(r));
}
void print2(const char* name, double x, double y, double r)
{
    if (r != r)
        std::fprintf(out, "%s %016" PRIx64 " %016" PRIx64 " nan\n", name, bitsOf(x), bitsOf(y));
    else
        std::fprintf(out, "%s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", name, bitsOf(x), bitsOf(y),
                     bitsOf(r));
}
void printFloat(const char* name, float x, float r)
{
    if (r != r)
        std::fprintf(out, "%sf %08" PRIx32 " nan\n", name, bitsOf(x));
    else
        std::fprintf(out, "%sf %08" PRIx32 " %08" PRIx32 "\n", name, bitsOf(x), bitsOf(r));
}

struct Unary {
    const char* name;
    double (*f)(double);
    float (*ff)(float);
    double range; // sweep over [-range, range]
};

const Unary kUnary[] = {
    {"exp", fpm::exp, fpm::exp, 746.0},     {"exp2", fpm::exp2, fpm::exp2, 1076.0},
    {"log", fpm::log, fpm::log, 4.0},       {"log2", fpm::log2, fpm::log2, 4.0},
    {"log10", fpm::log10, fpm::log10, 4.0}, {"sin", fpm::sin, fpm::sin, 40.0},
    {"cos", fpm::cos, fpm::cos, 40.0},      {"tan", fpm::tan, fpm::tan, 40.0},
    {"tanh", fpm::tanh, fpm::tanh, 24.0},   {"sinh", fpm::sinh, fpm::sinh, 712.0},
    {"cosh", fpm::cosh, fpm::cosh, 712.0},  {"atan", fpm::atan, fpm::atan, 40.0},
    {"asin", fpm::asin, fpm::asin, 1.0},    {"acos", fpm::acos, fpm::acos, 1.0},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fpmath_dump <output file>\n");
        return 2;
    }
    out = std::fopen(argv[1], "wb"); // binary: the same bytes on Windows
    if (!out) {
        std::fprintf(stderr, "fpmath_dump: cannot write %s\n", argv[1]);
        return 1;
    }
    Rng rng;
    for (const Unary& u : kUnary) {
        std::vector<double> args(std::begin(kEdges), std::end(kEdges));
        for (double e : kEdges) // neighbours of every edge
            if (e == e && e != kInf && e != -kInf) {
                args.push_back(fromBits(bitsOf(e) + 1));
                args.push_back(fromBits(bitsOf(e) - 1));
            }
        for (int i = 0; i < 200; ++i)
            args.push_back(rng.uniform(-u.range, u.range));
        for (int i = 0; i < 100; ++i)
            args.push_back(rng.uniform(-1.0, 1.0) * fromBits((rng.next() % 2046 + 1) << 52));
        for (int i = 0; i < 100; ++i)
            args.push_back(fromBits(rng.next())); // any bit pattern, NaNs included
        for (double x : args)
            print(u.name, x, u.f(x));
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(i < 50 ? rng.uniform(-u.range, u.range) : args[i]);
            printFloat(u.name, x, u.ff(x));
        }
        // The float kernels: their edges and neighbours, every binade (both signs, the
        // subnormal ones too) at a few mantissas, and random bit patterns.
        for (float e : kFloatEdges) {
            printFloat(u.name, e, u.ff(e));
            if (e == e && e != kInfF && e != -kInfF) {
                printFloat(u.name, floatFromBits(bitsOf(e) + 1), u.ff(floatFromBits(bitsOf(e) + 1)));
                printFloat(u.name, floatFromBits(bitsOf(e) - 1), u.ff(floatFromBits(bitsOf(e) - 1)));
            }
        }
        for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
            for (int i = 0; i < 6; ++i) {
                const std::uint32_t b = (exponent << 23) | static_cast<std::uint32_t>(rng.next() >> 41);
                printFloat(u.name, floatFromBits(b), u.ff(floatFromBits(b)));
                printFloat(u.name, floatFromBits(b | 0x80000000u), u.ff(floatFromBits(b | 0x80000000u)));
            }
        for (int i = 0; i < 1000; ++i) {
            const float x = static_cast<float>(rng.uniform(-u.range, u.range));
            printFloat(u.name, x, u.ff(x));
        }
        for (int i = 0; i < 200; ++i) {
            const float x = floatFromBits(static_cast<std::uint32_t>(rng.next() >> 32));
            printFloat(u.name, x, u.ff(x));
        }
    }

    // pow: every pair of a small special set (C99's special cases and their
    // neighbours), then typical audio arguments and random pairs.
    const double special[] = {0.0,   -0.0,   1.0,       -1.0,   0.5,    -0.5,   2.0,
                              -2.0,  3.0,    -3.0,      kInf,   -kInf,  kNaN,   0.33333334,
                              1e300, 1e-300, 0x1p-1074, -1e300, 1024.0, 0x1p64, -1075.0};
    for (double x : special)
        for (double y : special)
            print2("pow", x, y, fpm::pow(x, y));
    for (int i = 0; i < 600; ++i) {
        const double x =
            i < 200 ? rng.uniform(0.0, 4.0) : (i < 400 ? rng.uniform(-8.0, 8.0) : fromBits(rng.next()));
        const double y = i < 200   ? rng.uniform(-40.0, 40.0)
                         : i < 400 ? static_cast<double>(static_cast<int>(rng.uniform(-60.0, 60.0)))
                                   : rng.uniform(-1100.0, 1100.0);
        print2("pow", x, y, fpm::pow(x, y));
    }
    for (int i = 0; i < 200; ++i) { // x near 1 with large exponents: the hard case of pow
        const double x = fromBits(bitsOf(1.0) + (rng.next() % 2000) - 1000);
        const double y = rng.uniform(-1.0, 1.0) * 0x1p60;
        print2("pow", x, y, fpm::pow(x, y));
    }
    auto printPowFloat = [](float x, float y) {
        const float r = fpm::pow(x, y);
        if (r != r)
            std::fprintf(out, "powf %08" PRIx32 " %08" PRIx32 " nan\n", bitsOf(x), bitsOf(y));
        else
            std::fprintf(out, "powf %08" PRIx32 " %08" PRIx32 " %08" PRIx32 "\n", bitsOf(x), bitsOf(y),
                         bitsOf(r));
    };
    for (int i = 0; i < 100; ++i) {
        const float x = static_cast<float>(rng.uniform(0.0, 4.0)),
                    y = static_cast<float>(rng.uniform(-20.0, 20.0));
        printPowFloat(x, y);
    }
    // The float kernel: every pair of the special set, the laws' bases and exponents over
    // their ranges, negative bases with integer exponents, and random pairs.
    for (double x : special)
        for (double y : special)
            printPowFloat(static_cast<float>(x), static_cast<float>(y));
    for (int i = 0; i < 2000; ++i) {
        const float v = static_cast<float>(rng.uniform(0.0, 1.0));
        printPowFloat(2.0f, (v - 0.5f) * 2.0f * 3.321928f);
        printPowFloat(v, 0.33333334f);
        printPowFloat(0.01f, 1000.0f / (v * 2000.0f + 1.0f));
        printPowFloat(-static_cast<float>(rng.uniform(0.0, 3.0)),
                      static_cast<float>(static_cast<int>(rng.uniform(-40.0, 40.0))));
        printPowFloat(floatFromBits(static_cast<std::uint32_t>(rng.next() >> 32)),
                      floatFromBits(static_cast<std::uint32_t>(rng.next() >> 32)));
        printPowFloat(static_cast<float>(rng.uniform(0.0, 4.0)),
                      static_cast<float>(rng.uniform(-200.0, 200.0)));
    }

    // atan2: every quadrant and axis, infinities, and extreme ratios.
    const double axes[] = {0.0,    -0.0, 1.0,   -1.0, 0x1p-1074, -0x1p-1074, 1e300,
                           -1e300, kInf, -kInf, kNaN, 3.0,       -0.5};
    for (double y : axes)
        for (double x : axes)
            print2("atan2", y, x, fpm::atan2(y, x));
    for (int i = 0; i < 600; ++i) {
        const double y = i < 400 ? rng.uniform(-4.0, 4.0) : fromBits(rng.next());
        const double x = i < 400 ? rng.uniform(-4.0, 4.0) : fromBits(rng.next());
        print2("atan2", y, x, fpm::atan2(y, x));
    }
    const bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
