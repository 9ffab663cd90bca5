// The lanes of fpm::lanes::exp and fpm::lanes::log against the scalar functions, bit for
// bit (a NaN matches any NaN): the compressors' levels and decibels, a sample of all
// floats, and the values the log's lanes leave to the scalar function, in every lane.
#include "platform/math/fpmath.h"
#include "platform/math/fpmath_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// The first lane whose bits differ from the scalar function's, if any.
struct Mismatch {
    std::uint64_t count = 0;
    const char* function = nullptr;
    float x = 0.0f;
    std::uint32_t got = 0, want = 0;

    void check(const char* name, float xi, float got_, float want_)
    {
        const std::uint32_t g = std::bit_cast<std::uint32_t>(got_), w = std::bit_cast<std::uint32_t>(want_);
        if (g == w || (std::isnan(got_) && std::isnan(want_)))
            return;
        if (count++ == 0) {
            function = name;
            x = xi;
            got = g;
            want = w;
        }
    }
};

::testing::AssertionResult noMismatch(const Mismatch& m)
{
    if (m.count == 0)
        return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%llu lanes differ; first %s(%a = 0x%08x): 0x%08x, scalar 0x%08x",
                  static_cast<unsigned long long>(m.count), m.function, static_cast<double>(m.x),
                  std::bit_cast<std::uint32_t>(m.x), m.got, m.want);
    return ::testing::AssertionFailure() << text;
}

void checkQuad(const float (&x)[4], Mismatch& m)
{
    const __m128 v = _mm_loadu_ps(x);
    alignas(16) float e[4], l[4];
    _mm_store_ps(e, fpm::lanes::exp(v));
    _mm_store_ps(l, fpm::lanes::log(v));
    for (int i = 0; i < 4; ++i) {
        m.check("exp", x[i], e[i], fpm::exp(x[i]));
        m.check("log", x[i], l[i], fpm::log(x[i]));
    }
}

// The floats with bits first, first + step, ... up to last, four to a quad (the last
// quad padded with its last value).
Mismatch checkBits(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1)
{
    Mismatch m;
    float quad[4];
    int n = 0;
    for (std::uint64_t b = first; b <= last; b += step) {
        quad[n++] = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (n == 4) {
            checkQuad(quad, m);
            n = 0;
        }
    }
    if (n > 0) {
        for (int i = n; i < 4; ++i)
            quad[i] = quad[n - 1];
        checkQuad(quad, m);
    }
    return m;
}

std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

// What the compressors take to decibels and back: every float around full scale (1/2
// to 2) and every 61st from 1e-25 (the followers' offset, the least level) to 16 (a level
// far beyond full scale); every 61st from -1000 dB to 0 and on to +100.
TEST(FpMathExpLogLanes, LevelsAndDecibelsGiveTheScalarBits)
{
    EXPECT_TRUE(noMismatch(checkBits(bitsOf(0.5f), bitsOf(2.0f))));
    EXPECT_TRUE(noMismatch(checkBits(bitsOf(1e-25f), bitsOf(16.0f), 61)));
    EXPECT_TRUE(noMismatch(checkBits(0x80000000u, bitsOf(-1000.0f), 61)));
    EXPECT_TRUE(noMismatch(checkBits(0, bitsOf(100.0f), 61)));
}

// Every 257th bit pattern of all floats (an odd step: the quads mix neighbouring values
// and binades), past both ends of the exponent's clamp and into the subnormals.
TEST(FpMathExpLogLanes, SampledFloatsGiveTheScalarBits)
{
    EXPECT_TRUE(noMismatch(checkBits(0, 0xffffffffu, 257)));
}

// Zeros, subnormals, negatives, infinities and NaNs in each lane beside ordinary values:
// the log's quad then takes the scalar function, the exp's keeps its lanes.
TEST(FpMathExpLogLanes, ValuesOutsideTheLogsRangeInAnyLane)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              std::bit_cast<float>(0x007fffffu),
                              std::numeric_limits<float>::min(),
                              -1.0f,
                              -std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              88.72284f,
                              -103.97208f,
                              kInf,
                              -kInf,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN()};
    const float ordinary[4] = {0.3f, 1.0f, 1e-25f, 12.5f};
    Mismatch m;
    for (float special : specials)
        for (int lane = 0; lane < 4; ++lane) {
            float quad[4] = {ordinary[0], ordinary[1], ordinary[2], ordinary[3]};
            quad[lane] = special;
            checkQuad(quad, m);
        }
    EXPECT_TRUE(noMismatch(m));
}

} // namespace
