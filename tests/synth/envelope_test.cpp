// Envelopes: stage lengths in samples at 44.1 kHz against the rate law, AD mode and
// its saved values, and the end of a decay into silence.
#include "synth/engine/envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace synth;

constexpr double kRate = 44100.0;

// Samples for x(n) = goal + (start - goal)(1 - c)^n to cross `end`, c from the rate law.
double ExpectedSamples(double t, double start, double goal, double end)
{
    const double c = std::pow(10.0, 2.3 - 4.5 * t) * std::log(10.0) / kRate;
    return std::ceil(std::log((end - goal) / (start - goal)) / std::log(1.0 - c));
}

Envelope Make(double attack, double decay, double sustain, double release)
{
    Envelope e;
    e.SetSampleRate(kRate);
    e.SetAttack(attack);
    e.SetDecay(decay);
    e.SetSustain(sustain);
    e.SetRelease(release);
    return e;
}

int64_t StepsUntil(Envelope& e, EnvelopeStage leaving, int64_t limit = 100000000)
{
    int64_t n = 0;
    while (e.stage == leaving && n < limit) {
        e.Step();
        ++n;
    }
    return n;
}

TEST(Envelope, StageLengthsFollowTheRateLaw)
{
    struct Case {
        double t;
        double seconds; // rough duration, as the instrument's panel promises
    };
    for (const Case& c : {Case{0.0, 0.005}, Case{0.5, 0.89}, Case{1.0, 158.0}}) {
        Envelope attack = Make(c.t, 0.0, 1.0, 0.0);
        attack.GateOn();
        const int64_t up = StepsUntil(attack, EnvelopeStage::Attack);
        EXPECT_NEAR(static_cast<double>(up), ExpectedSamples(c.t, 0.0, 10.0 / 9.0, 1.0), 1.0) << c.t;
        EXPECT_NEAR(up / kRate, c.seconds, c.seconds * 0.02) << c.t;
        EXPECT_EQ(attack.value, 1.0);
        EXPECT_EQ(attack.stage, EnvelopeStage::Decay);

        Envelope release = Make(0.0, 0.0, 1.0, c.t);
        release.GateOn();
        StepsUntil(release, EnvelopeStage::Attack);
        release.GateOff();
        const int64_t down = StepsUntil(release, EnvelopeStage::Release);
        EXPECT_NEAR(static_cast<double>(down), ExpectedSamples(c.t, 1.0, -1.0 / 9.0, 0.0), 1.0) << c.t;
        EXPECT_EQ(release.value, 0.0);
        EXPECT_EQ(release.stage, EnvelopeStage::Idle);
    }
}

TEST(Envelope, DecayHoldsAtSustainAndRestartsFromTheCurrentValue)
{
    Envelope e = Make(0.0, 0.2, 0.4, 0.3);
    e.GateOn();
    for (int n = 0; n < 5 * 44100; ++n)
        e.Step();
    EXPECT_EQ(e.stage, EnvelopeStage::Decay);
    EXPECT_NEAR(e.value, 0.4, 1e-9);
    e.GateOff();
    for (int n = 0; n < 1000; ++n)
        e.Step();
    const double partway = e.value;
    ASSERT_GT(partway, 0.0);
    ASSERT_LT(partway, 0.4);
    e.GateOn(); // a new note attacks from where the release had got to
    e.Step();
    EXPECT_GT(e.value, partway);
    EXPECT_LT(e.value, partway + 0.02);
}

TEST(Envelope, AdModeSavesAndRestoresSustainAndRelease)
{
    Envelope e = Make(0.1, 0.3, 0.6, 0.8);
    e.SetMode(true);
    EXPECT_EQ(e.sustain, 0.0);
    EXPECT_EQ(e.release, 0.3);
    e.SetSustain(0.9); // ignored while AD is on
    e.SetRelease(0.1);
    EXPECT_EQ(e.sustain, 0.0);
    EXPECT_EQ(e.release, 0.3);
    e.SetDecay(0.5); // the release follows the decay
    EXPECT_EQ(e.release, 0.5);
    e.SetMode(false);
    EXPECT_EQ(e.sustain, 0.6);
    EXPECT_EQ(e.release, 0.8);

    // Switching to AD in the middle of a release takes the decay's rate at once.
    e.GateOn();
    StepsUntil(e, EnvelopeStage::Attack);
    e.GateOff();
    e.SetMode(true);
    EXPECT_DOUBLE_EQ(e.coefficient, e.Rate(0.5));
}

// An AD decay runs toward 0 without an overshoot; it ends once it is inaudible far
// below any output resolution instead of crawling through the denormal range.
TEST(Envelope, DecayIntoSilenceEndsWithoutDenormals)
{
    for (double decay : {0.0, 0.3}) {
        Envelope e = Make(0.0, decay, 0.0, 0.0);
        e.SetMode(true);
        e.GateOn();
        int64_t n = 0;
        while (e.stage != EnvelopeStage::Idle && n < 100000000) {
            e.Step();
            ASSERT_NE(std::fpclassify(e.value), FP_SUBNORMAL) << n;
            ++n;
        }
        EXPECT_EQ(e.value, 0.0);
        EXPECT_LE(static_cast<double>(n), ExpectedSamples(0.0, 0.0, 10.0 / 9.0, 1.0) +
                                              ExpectedSamples(decay, 1.0, 0.0, Envelope::kSilentLevel) + 2);
    }
}

TEST(Envelope, ReleaseOfAnIdleEnvelopeEndsAtOnce)
{
    Envelope e = Make(0.0, 0.0, 1.0, 1.0);
    e.GateOff();
    EXPECT_EQ(e.stage, EnvelopeStage::Release);
    e.Step();
    EXPECT_EQ(e.stage, EnvelopeStage::Idle);
    EXPECT_EQ(e.value, 0.0);
}

} // namespace
