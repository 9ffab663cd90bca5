// The lanes of fpm::lanes::sin, sinOfPhases, cos, sinCos and sinCosFirstQuadrant against
// the scalar functions, bit for bit: every float of the LFOs' phases and the pan angles,
// a sample of all floats, the turns of the reduction, and the values outside the fast
// range (and the first quadrant) in every lane.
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

// Every function of the lanes on one quad against the scalar functions lane by lane.
void checkQuad(const float (&x)[4], Mismatch& m)
{
    const __m128 v = _mm_loadu_ps(x);
    alignas(16) float s[4], c[4], sc[4], cc[4], sq[4], cq[4], sp[4];
    _mm_store_ps(s, fpm::lanes::sin(v));
    _mm_store_ps(sp, fpm::lanes::sinOfPhases(v));
    _mm_store_ps(c, fpm::lanes::cos(v));
    __m128 sv, cv;
    fpm::lanes::sinCos(v, &sv, &cv);
    _mm_store_ps(sc, sv);
    _mm_store_ps(cc, cv);
    fpm::lanes::sinCosFirstQuadrant(v, &sv, &cv);
    _mm_store_ps(sq, sv);
    _mm_store_ps(cq, cv);
    for (int i = 0; i < 4; ++i) {
        const float ws = fpm::sin(x[i]), wc = fpm::cos(x[i]);
        m.check("sin", x[i], s[i], ws);
        m.check("sinOfPhases", x[i], sp[i], ws);
        m.check("cos", x[i], c[i], wc);
        m.check("sinCos (sin)", x[i], sc[i], ws);
        m.check("sinCos (cos)", x[i], cc[i], wc);
        m.check("sinCosFirstQuadrant (sin)", x[i], sq[i], ws);
        m.check("sinCosFirstQuadrant (cos)", x[i], cq[i], wc);
    }
}

// checkQuad on the floats with bits first, first + step, ... up to last.
Mismatch checkBits(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1)
{
    return fpmtest::checkBits(fpmtest::NaNs::sameBits, checkQuad, first, last, step);
}

// Every float from 2^-24 to 5pi/2: the phases of every LFO (0..2pi), the auto-pan's
// angles (0..pi/2) and all that sinOfPhases takes without a reduction. Smaller and
// negative ones are sampled below.
TEST(FpMathLanes, EveryPhaseGivesTheScalarBits)
{
    EXPECT_TRUE(noMismatch(checkBits(bitsOf(0x1p-24f), bitsOf(7.8539815f) + 16)));
}

// Every 257th bit pattern of all floats (an odd step: the quads mix neighbouring values
// and binades), and every float within 2^12 ulps of the first 128 multiples of pi/2,
// both signs, where the reduction's j turns.
TEST(FpMathLanes, SampledFloatsAndTheTurnsGiveTheScalarBits)
{
    EXPECT_TRUE(noMismatch(checkBits(0, 0xffffffffu, 257)));
    for (int k = 1; k <= 128; ++k) {
        const std::uint32_t at = bitsOf(static_cast<float>(k * 1.5707963267948966));
        EXPECT_TRUE(noMismatch(checkBits(at - 4096, at + 4096)));
        EXPECT_TRUE(noMismatch(checkBits((at - 4096) | 0x80000000u, (at + 4096) | 0x80000000u)));
    }
    const std::uint32_t edge = bitsOf(0x1p17f); // the end of the fast range
    EXPECT_TRUE(noMismatch(checkBits(edge - 4096, edge + 4096)));
}

// Zeros, subnormals, the end of the fast range, infinities and NaNs (signalling and
// negative ones too) in each lane beside fast ones: the lanes that leave the fast range
// take the scalar function, and the others keep their own bits.
TEST(FpMathLanes, ValuesOutsideTheFastRangeInAnyLane)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              std::bit_cast<float>(0x007fffffu),
                              std::numeric_limits<float>::min(),
                              std::bit_cast<float>(0x47ffffffu),
                              1.5707964f,
                              4.712389f,
                              0x1p17f,
                              -0x1p17f,
                              1.0e30f,
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              kInf,
                              -kInf,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN(),
                              std::bit_cast<float>(0x7fc01234u)};
    const float fast[4] = {0.3f, 1.5707963f, 0.7853982f, 1e-3f}; // all in the first quadrant
    Mismatch m;
    fpmtest::checkInEveryLane(specials, fast, checkQuad, m);
    for (float a : specials) {
        const float quad[4] = {a, a, a, a};
        checkQuad(quad, m);
    }
    EXPECT_TRUE(noMismatch(m));
}

} // namespace
