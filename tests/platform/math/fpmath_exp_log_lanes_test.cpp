// The lanes of fpm::lanes::exp and fpm::lanes::log against the scalar functions, bit for
// bit (a NaN matches any NaN): the compressors' levels and decibels, a sample of all
// floats, and the values the log's lanes leave to the scalar function, in every lane.
#include "lanes_check.h"
#include "platform/math/fpmath.h"
#include "platform/math/fpmath_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

using fpmtest::bitsOf;
using fpmtest::Mismatch;
using fpmtest::noMismatch;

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

// checkQuad on the floats with bits first, first + step, ... up to last; a NaN matches
// any NaN.
Mismatch checkBits(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1)
{
    return fpmtest::checkBits(fpmtest::NaNs::anyNaN, checkQuad, first, last, step);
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
    Mismatch m{fpmtest::NaNs::anyNaN};
    fpmtest::checkInEveryLane(specials, ordinary, checkQuad, m);
    EXPECT_TRUE(noMismatch(m));
}

} // namespace
