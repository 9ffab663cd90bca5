// The LFO: each shape at known phases, cycle length in samples, the unipolar and bipolar
// ranges, the phase wrap and recovery from a non-finite rate, and runs of steps against
// single steps.
#include "effects/dsp/lfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using dsp::kPi;
using dsp::kTwoPi;
using dsp::Lfo;
using dsp::LfoShape;

// The output at one phase, without moving on.
float valueAt(LfoShape shape, bool bipolar, float phase, float min = 0.0f, float max = 1.0f)
{
    Lfo lfo{.shape = shape, .bipolar = bipolar, .phase = phase, .increment = 0.0f, .min = min, .max = max};
    return lfo.next();
}

TEST(Lfo, ShapesAtKnownPhases)
{
    struct Case {
        LfoShape shape;
        float phase;
        float bipolar;
        float unipolar;
    } cases[] = {
        {LfoShape::Sine, 0.0f, 0.0f, 0.5f},           {LfoShape::Sine, kPi / 2, 1.0f, 1.0f},
        {LfoShape::Sine, 3 * kPi / 2, -1.0f, 0.0f},   {LfoShape::Cosine, 0.0f, 1.0f, 1.0f},
        {LfoShape::Cosine, kPi, -1.0f, 0.0f},         {LfoShape::Cosine, kPi / 2, 0.0f, 0.5f},
        {LfoShape::Triangle, 0.0f, -1.0f, 0.0f},      {LfoShape::Triangle, kPi / 2, 0.0f, 0.5f},
        {LfoShape::Triangle, kPi, 1.0f, 1.0f},        {LfoShape::Triangle, 3 * kPi / 2, 0.0f, 0.5f},
        {LfoShape::Square, 0.0f, 1.0f, 1.0f},         {LfoShape::Square, kPi, 1.0f, 1.0f},
        {LfoShape::Square, 3.1416f, -1.0f, 0.0f},     {LfoShape::Square, 6.0f, -1.0f, 0.0f},
        {LfoShape::RampUp, 0.0f, -1.0f, 0.0f},        {LfoShape::RampUp, kPi, 0.0f, 0.5f},
        {LfoShape::RampUp, 3 * kPi / 2, 0.5f, 0.75f}, {LfoShape::RampDown, 0.0f, 1.0f, 1.0f},
        {LfoShape::RampDown, kPi, 0.0f, 0.5f},        {LfoShape::RampDown, 3 * kPi / 2, -0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        const int shape = static_cast<int>(c.shape);
        EXPECT_NEAR(valueAt(c.shape, true, c.phase), c.bipolar, 1e-6f) << shape << " at " << c.phase;
        EXPECT_NEAR(valueAt(c.shape, false, c.phase), c.unipolar, 1e-6f) << shape << " at " << c.phase;
        // Unipolar values map onto min..max.
        EXPECT_NEAR(valueAt(c.shape, false, c.phase, -2.0f, 6.0f), -2.0f + 8.0f * c.unipolar, 1e-5f) << shape;
    }
}

TEST(Lfo, OtherShapeValuesGiveAConstantAndStillAdvance)
{
    Lfo lfo{
        .shape = static_cast<LfoShape>(6), .bipolar = false, .increment = 0.25f, .min = 0.3f, .max = 0.9f};
    EXPECT_EQ(lfo.next(), 0.3f);
    EXPECT_EQ(lfo.phase, 0.25f);
    lfo.bipolar = true;
    lfo.shape = static_cast<LfoShape>(-1);
    EXPECT_EQ(lfo.next(), 0.0f);
    EXPECT_EQ(lfo.phase, 0.5f);
}

TEST(Lfo, CycleLengthInSamplesAndRangePerShape)
{
    // 1 kHz at 48 kHz: 48 samples a cycle, so 100 wraps in 4800 samples.
    const float increment = dsp::lfoIncrement(1000.0f, 48000.0f);
    for (int s = 0; s < 6; ++s) {
        for (bool bipolar : {false, true}) {
            Lfo lfo{.shape = static_cast<LfoShape>(s), .bipolar = bipolar, .increment = increment};
            int wraps = 0;
            float lo = 10.0f, hi = -10.0f;
            for (int n = 0; n < 4800; ++n) {
                const float before = lfo.phase;
                const float y = lfo.next();
                lo = std::min(lo, y);
                hi = std::max(hi, y);
                if (lfo.phase < before)
                    ++wraps;
                ASSERT_GE(lfo.phase, 0.0f);
                ASSERT_LT(lfo.phase, kTwoPi);
            }
            EXPECT_NEAR(wraps, 100, 1) << s;
            const float bottom = bipolar ? -1.0f : 0.0f;
            EXPECT_GE(lo, bottom - 1e-6f) << s;
            EXPECT_LE(hi, 1.0f + 1e-6f) << s;
            // Every shape reaches (near) both ends of its range within a cycle.
            EXPECT_LT(lo, bottom + 0.05f) << s;
            EXPECT_GT(hi, 0.95f) << s;
        }
    }
}

TEST(Lfo, SquareHalfCyclesAndTheFirstValueAfterAReset)
{
    // 8 samples a cycle: high for the first half (phase pi itself is high), low for the second.
    Lfo lfo{.shape = LfoShape::Square, .increment = kTwoPi / 8.0f};
    for (int n = 0; n < 8; ++n) {
        const float y = lfo.next();
        if (n != 4) { // phase pi, within rounding of the accumulated steps
            EXPECT_EQ(y, n < 4 ? 1.0f : 0.0f) << n;
        }
    }
    lfo.reset();
    lfo.shape = LfoShape::RampDown;
    EXPECT_EQ(lfo.next(), 1.0f);
    EXPECT_EQ(lfo.phase, kTwoPi / 8.0f);
}

TEST(Lfo, WrapsOncePerStepAndRecoversFromANonFiniteRate)
{
    // An increment of two cycles a step is wrapped once: the phase climbs by 2pi a step.
    Lfo fast{.increment = 2.0f * kTwoPi};
    fast.next();
    fast.next();
    EXPECT_NEAR(fast.phase, 2.0f * kTwoPi, 1e-5f);

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Lfo lfo{.shape = LfoShape::Sine, .bipolar = true, .phase = 1.0f, .increment = bad};
        for (int n = 0; n < 4; ++n)
            EXPECT_TRUE(std::isfinite(lfo.next())) << bad;
        EXPECT_EQ(lfo.phase, 0.0f);
    }

    Lfo written{.phase = std::numeric_limits<float>::quiet_NaN()};
    written.sanitize();
    EXPECT_EQ(written.phase, 0.0f);
    Lfo healthy{.phase = 2.5f};
    healthy.sanitize();
    EXPECT_EQ(healthy.phase, 2.5f);
}

// fill gives what next() gives step by step, values and phase alike: its run without
// the per-step check (a bipolar sine from a finite phase at a step of at most a turn,
// the far ends included) and every other case, which steps through next().
TEST(Lfo, FillGivesWhatSingleStepsGive)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        LfoShape shape;
        bool bipolar;
        float phase, increment;
    } cases[] = {
        {LfoShape::Sine, true, 0.0f, dsp::lfoIncrement(440.07f, 48000.0f)},
        {LfoShape::Sine, true, 6.2f, 0.5f},
        {LfoShape::Sine, true, 1.0f, kTwoPi},
        {LfoShape::Sine, true, 1.0f, -0.3f},
        {LfoShape::Sine, true, -3.0f, 0.0f},
        {LfoShape::Sine, true, 1e30f, 1.0f},
        {LfoShape::Sine, true, big, kTwoPi},
        {LfoShape::Sine, true, -big, -kTwoPi},
        {LfoShape::Sine, true, 1.0f, 2.0f * kTwoPi},
        {LfoShape::Sine, true, big, big},
        {LfoShape::Sine, true, 1.0f, nan},
        {LfoShape::Sine, true, 1.0f, inf},
        {LfoShape::Sine, true, nan, 0.1f},
        {LfoShape::Sine, false, 1.0f, 0.1f},
        {LfoShape::Triangle, true, 1.0f, 0.1f},
    };
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const Case& c : cases) {
        Lfo stepped{.shape = c.shape, .bipolar = c.bipolar, .phase = c.phase, .increment = c.increment};
        Lfo filled = stepped;
        float out[37];
        filled.fill(out, 37);
        for (int n = 0; n < 37; ++n) {
            const float y = stepped.next();
            ASSERT_TRUE(same(out[n], y)) << "step " << n << " from " << c.phase << " by " << c.increment;
        }
        EXPECT_TRUE(same(filled.phase, stepped.phase)) << c.phase << " by " << c.increment;
    }
}

} // namespace
