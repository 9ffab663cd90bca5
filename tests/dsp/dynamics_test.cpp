// Gate and compressor cores: static curves in dB, hold and release timings in samples,
// the time constants of the owners' coefficient law, and the compressor's steps in lanes.
#include "effects/dsp/dynamics.h"
#include "effects/dsp/dynamics_lanes.h"

#include "response.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace dsp;
using dsptest::db;

constexpr float kRate = 48000.0f;

float fromDb(double dB)
{
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

// Runs a constant level through the block for a second and returns the last output.
template <typename Block, typename... Args> float steadyOutput(Block& block, float amplitude, Args... args)
{
    float out = 0.0f;
    for (int n = 0; n < 48000; ++n) {
        float L = amplitude, R = -0.5f * amplitude;
        block.process(L, R, args..., amplitude);
        out = L;
    }
    return out;
}

TEST(GateEnvelope, StaticCurve)
{
    const struct {
        double thresholdDb;
        double floorGain;
        double inDb;
        double outDb; // -inf: exact silence
    } cases[] = {
        {-40.0, 0.0, -30.0, -30.0}, {-40.0, 0.0, -39.9, -39.9}, {-40.0, 0.0, -50.0, -INFINITY},
        {-20.0, 0.0, 0.0, 0.0},     {-20.0, 0.1, -30.0, -50.0}, {-20.0, 0.5, -60.0, -66.0206},
        {-20.0, 0.1, -10.0, -10.0},
    };
    for (const auto& c : cases) {
        GateEnvelope gate;
        gate.attack = timeCoefficient(1.0f, kRate);
        gate.release = timeCoefficient(20.0f, kRate);
        const float out =
            steadyOutput(gate, fromDb(c.inDb), fromDb(c.thresholdDb), static_cast<float>(c.floorGain));
        if (std::isinf(c.outDb)) {
            EXPECT_EQ(out, 0.0f) << c.inDb;
        } else {
            EXPECT_NEAR(db(out), c.outDb, 1e-3) << c.inDb << " dB in, threshold " << c.thresholdDb;
        }
    }
}

TEST(GateEnvelope, LevelEqualToTheThresholdCountsAsBelow)
{
    GateEnvelope gate; // attack and release 0: the gain jumps to each target
    float L = 0.5f, R = 0.5f;
    gate.process(L, R, 0.5f, 0.25f, 0.5f);
    EXPECT_EQ(L, 0.125f);
    L = R = 0.5f;
    gate.process(L, R, 0.5f, 0.25f, 0.50001f);
    EXPECT_EQ(L, 0.5f);
}

TEST(GateEnvelope, HoldsForTheGivenSamplesThenReleases)
{
    const struct {
        float holdSamples;
        int heldFrames;
    } cases[] = {{0.0f, 0}, {1.0f, 1}, {2.5f, 3}, {12000.0f, 12000}};
    for (const auto& c : cases) {
        GateEnvelope gate;
        gate.release = 0.5f;
        gate.holdSamples = c.holdSamples;
        float L = 1.0f, R = 1.0f;
        gate.process(L, R, 0.1f, 0.0f, 1.0f); // open: the gain jumps to 1
        int held = 0;
        for (;; ++held) {
            L = R = 1.0f;
            gate.process(L, R, 0.1f, 0.0f, 0.0f);
            if (L != 1.0f)
                break;
        }
        EXPECT_EQ(held, c.heldFrames) << c.holdSamples;
        EXPECT_EQ(L, 0.5f); // the first release step halves the gain
    }
}

TEST(GateEnvelope, AnAttackStepRestartsTheHold)
{
    GateEnvelope gate;
    gate.attack = 0.5f;
    gate.release = 0.5f;
    gate.holdSamples = 10.0f;
    float L = 1.0f, R = 1.0f;
    gate.process(L, R, 0.1f, 0.0f, 1.0f); // half open
    for (int n = 0; n < 6; ++n)
        gate.process(L, R, 0.1f, 0.0f, 0.0f); // six frames of the hold
    gate.process(L, R, 0.1f, 0.0f, 1.0f);     // an attack step: the count starts again
    const float opened = gate.state;
    int held = 0;
    for (; held < 100; ++held) {
        gate.process(L, R, 0.1f, 0.0f, 0.0f);
        if (gate.state != opened)
            break;
    }
    EXPECT_EQ(held, 10);
}

TEST(GateEnvelope, ReleaseAndAttackFollowTheirTimeConstants)
{
    // coefficient = exp(-1000/(t*fs)): after t ms the remaining distance is 1/e.
    GateEnvelope gate;
    gate.attack = timeCoefficient(5.0f, kRate);   // 240 samples
    gate.release = timeCoefficient(50.0f, kRate); // 2400 samples
    float L = 1.0f, R = 1.0f;
    for (int n = 0; n < 240; ++n) {
        L = R = 1.0f;
        gate.process(L, R, 0.1f, 0.0f, 1.0f);
    }
    EXPECT_NEAR(L, 1.0 - std::exp(-1.0), 1e-4);
    for (int n = 0; n < 48000; ++n)
        gate.process(L, R, 0.1f, 0.0f, 1.0f);
    for (int n = 0; n < 2400; ++n) {
        L = R = 1.0f;
        gate.process(L, R, 0.1f, 0.0f, 0.0f);
    }
    EXPECT_NEAR(L, std::exp(-1.0), 1e-4);
}

TEST(CompressorGain, StaticCurve)
{
    const struct {
        double thresholdDb;
        double slope;
        double inDb;
        double outDb;
    } cases[] = {
        {-20.0, 0.25, -30.0, -30.0}, {-20.0, 0.25, -20.0, -20.0}, {-20.0, 0.25, -10.0, -17.5},
        {-20.0, 0.25, 0.0, -15.0},   {-20.0, 0.25, 6.0, -13.5},   {0.0, 0.1, 10.0, 1.0},
        {-40.0, 0.5, -4.0, -22.0},   {-40.0, 1.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        CompressorGain comp;
        comp.attack = timeCoefficient(1.0f, kRate);
        comp.release = timeCoefficient(50.0f, kRate);
        const float out = steadyOutput(comp, fromDb(c.inDb), static_cast<float>(c.thresholdDb),
                                       static_cast<float>(c.slope));
        EXPECT_NEAR(db(out), c.outDb, 1e-3)
            << c.inDb << " dB in, threshold " << c.thresholdDb << " slope " << c.slope;
    }
}

TEST(CompressorGain, NoReductionIsExactlyUnity)
{
    CompressorGain comp;
    float L = 4.0f, R = 4.0f;
    EXPECT_EQ(comp.process(L, R, -40.0f, 1.0f, 4.0f), 1.0f); // slope 1
    EXPECT_EQ(L, 4.0f);
    CompressorGain quiet;
    L = R = 0.0f;
    EXPECT_EQ(quiet.process(L, R, -40.0f, 0.1f, 0.0f), 1.0f); // silence: about -500 dB
    EXPECT_EQ(quiet.state, kFollowerOffset);
}

TEST(CompressorGain, AttackGovernsRisingReductionAndReleaseFallingReduction)
{
    CompressorGain comp;
    comp.attack = timeCoefficient(10.0f, kRate);   // 480 samples
    comp.release = timeCoefficient(100.0f, kRate); // 4800 samples
    float L = 1.0f, R = 1.0f;
    for (int n = 0; n < 480; ++n)
        comp.process(L, R, -20.0f, 0.5f, 1.0f);
    EXPECT_NEAR(comp.state, 20.0 * (1.0 - std::exp(-1.0)), 1e-3);
    for (int n = 0; n < 48000; ++n)
        comp.process(L, R, -20.0f, 0.5f, 1.0f);
    for (int n = 0; n < 4800; ++n)
        comp.process(L, R, -20.0f, 0.5f, 0.01f);
    EXPECT_NEAR(comp.state, 20.0 * std::exp(-1.0), 1e-3);
}

// The compressor's targets and gains four frames at a time give the bits of gainFor frame
// by frame (a NaN matches any NaN): levels from silence to far over full scale and not
// audio (quads under the quiet level and quads around the threshold), at several
// thresholds and slopes, through attacks and releases.
TEST(CompressorGainLanes, TargetsAndGainsGiveTheFramesBits)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float levels[] = {0.0f, 1e-30f, 1e-3f, 0.5f, 0.99f, 1.0f, 1.01f,  2.0f, 30.0f, 0.2f, 0.01f, 0.0f,
                            0.0f, 0.0f,   3e38f, inf,  nan,   0.7f, 1e-40f, 0.3f, 0.0f,  5.0f, 0.1f,  0.0f};
    static_assert(std::size(levels) % 4 == 0);
    const auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
    };
    for (float threshold : {0.0f, -12.5f, -80.0f})
        for (float slope : {0.1f, 0.55f, 1.0f}) {
            CompressorGain frames, laned;
            for (CompressorGain* c : {&frames, &laned}) {
                c->attack = timeCoefficient(1.0f, kRate);
                c->release = timeCoefficient(50.0f, kRate);
            }
            for (int round = 0; round < 50; ++round)
                for (std::size_t k = 0; k < std::size(levels); k += 4) {
                    alignas(16) float level[4], targets[4], states[4], gains[4];
                    for (std::size_t i = 0; i < 4; ++i)
                        level[i] = levels[k + i] * (round % 2 ? 0.5f : 1.0f);
                    _mm_store_ps(targets, lanes::compressorTargets(_mm_load_ps(level), threshold,
                                                                   CompressorGain::quietLevel(threshold)));
                    for (int i = 0; i < 4; ++i) {
                        laned.follow(targets[i]);
                        states[i] = laned.state;
                    }
                    _mm_store_ps(gains, lanes::compressorGains(_mm_load_ps(states), slope));
                    for (std::size_t i = 0; i < 4; ++i) {
                        const float expected = frames.gainFor(threshold, slope, level[i]);
                        ASSERT_TRUE(same(gains[i], expected))
                            << threshold << " dB, slope " << slope << ", level " << level[i];
                    }
                    ASSERT_TRUE(same(laned.state, frames.state));
                    // As a block ends: an infinite level leaves the state NaN.
                    frames.sanitize();
                    laned.sanitize();
                }
        }
}

// Every level (offset included) up to the quiet level lies under the threshold in
// linearToDb, as the lanes' targets take it without a logarithm: all of the last 1 %
// below it and every 97th float further down, at thresholds across the knob's range,
// beyond it and at its top (0 dB, where the quiet level lies just under full scale);
// and a level 0.01 dB over it no longer does.
TEST(CompressorGain, LevelsUpToTheQuietLevelLieUnderTheThreshold)
{
    for (float threshold : {0.0f, -0.0005f, -3.0f, -12.5f, -40.0f, -79.99f, -80.0f, 6.0f, -300.0f, 700.0f}) {
        const float quiet = CompressorGain::quietLevel(threshold);
        const uint32_t top = std::bit_cast<uint32_t>(quiet);
        const auto under = [threshold](uint32_t bits) {
            return linearToDb(std::bit_cast<float>(bits)) - threshold <= 0.0f;
        };
        const uint32_t near = std::bit_cast<uint32_t>(quiet * 0.99f);
        for (uint32_t b = near; b <= top; ++b)
            ASSERT_TRUE(under(b)) << threshold << " dB: " << std::bit_cast<float>(b);
        for (uint32_t b = std::bit_cast<uint32_t>(kFollowerOffset); b < near; b += 97)
            ASSERT_TRUE(under(b)) << threshold << " dB: " << std::bit_cast<float>(b);
        if (threshold < 700.0f) {
            EXPECT_GT(linearToDb(quiet * fromDb(0.01)) - threshold, 0.0f) << threshold << " dB";
        }
    }
}

// restsAt says whether a step toward the target leaves the follower as it is: at the
// offset with silence in, yes, and then for good; not with a level over the threshold, a
// release still under way, a hold running or a release coefficient that is not finite.
TEST(CompressorGain, RestsOnlyWhereAStepChangesNothing)
{
    CompressorGain comp;
    comp.attack = timeCoefficient(1.0f, kRate);
    comp.release = timeCoefficient(50.0f, kRate);
    EXPECT_TRUE(comp.restsAt(kFollowerOffset));
    EXPECT_FALSE(comp.restsAt(3.0f));
    for (int n = 0; n < 1000; ++n) {
        comp.follow(kFollowerOffset);
        ASSERT_EQ(comp.state, kFollowerOffset);
        ASSERT_EQ(comp.holdCounter, 0.0f);
    }
    comp.follow(3.0f);
    EXPECT_FALSE(comp.restsAt(kFollowerOffset)); // releasing
    CompressorGain held = comp;
    held.holdSamples = 10.0f;
    held.state = kFollowerOffset;
    EXPECT_FALSE(held.restsAt(kFollowerOffset));
    CompressorGain broken;
    broken.release = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(broken.restsAt(kFollowerOffset));
}

TEST(DynamicsLaws, ConversionsAndHoldLength)
{
    EXPECT_NEAR(dbToLinear(-6.0206f), 0.5f, 1e-6f);
    EXPECT_NEAR(linearToDb(0.1f), -20.0f, 1e-5f);
    EXPECT_EQ(dbToLinear(0.0f), 1.0f);
    EXPECT_EQ(holdLength(250.0f, 48000.0f), 12000.0f);
    EXPECT_FLOAT_EQ(timeCoefficient(50.0f, 48000.0f), static_cast<float>(std::exp(-1.0 / 2400.0)));
}

} // namespace
