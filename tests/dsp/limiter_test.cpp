// Lookahead limiter: latency in samples (capped at the line), the ceiling on loud input,
// exact pass-through below the threshold, release timing and the bypass path.
#include "effects/dsp/limiter.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace dsp;

std::unique_ptr<LookaheadLimiter> makeLimiter(float rate, float releaseMs = 100.0f)
{
    auto limiter = std::make_unique<LookaheadLimiter>();
    limiter->setSampleRate(rate);
    limiter->release = limiterCoefficient(releaseMs, rate);
    return limiter;
}

TEST(LookaheadLimiter, DelaysByTheLatencyItReports)
{
    const struct {
        float rate; // 0: setSampleRate never called
        uint32_t latency;
    } cases[] = {{0.0f, 0},       {22050.0f, 33},   {44100.0f, 66},    {48000.0f, 72},
                 {96000.0f, 144}, {192000.0f, 288}, {682000.0f, 1023}, {768000.0f, 1023}};
    for (const auto& c : cases) {
        for (bool bypass : {false, true}) {
            LookaheadLimiter limiter;
            if (c.rate > 0.0f)
                limiter.setSampleRate(c.rate);
            EXPECT_EQ(limiter.latencySamples(), c.latency) << c.rate;
            int arrivedAt = -1;
            for (int n = 0; n < 2100; ++n) {
                // A click below the threshold of 1: no gain change at all.
                float L = n == 5 ? 0.7f : 0.0f, R = n == 5 ? -0.3f : 0.0f;
                const float gain = limiter.process(L, R, 1.0f, 1.0f, bypass);
                if (L != 0.0f) {
                    EXPECT_EQ(arrivedAt, -1) << "a second echo at " << n;
                    arrivedAt = n;
                    EXPECT_EQ(L, 0.7f);
                    EXPECT_EQ(R, -0.3f);
                    EXPECT_EQ(gain, 1.0f);
                }
            }
            EXPECT_EQ(arrivedAt, 5 + static_cast<int>(c.latency)) << c.rate << (bypass ? " bypassed" : "");
        }
    }
}

TEST(LookaheadLimiter, HoldsLoudInputAtTheThresholdAndTheClip)
{
    const auto x = testsig::noise(48000, 4, 4.0); // peaks near +12 dB
    const struct {
        float threshold;
        float clip;
        double maxPeak;
    } cases[] = {
        {0.5f, 2.0f, 0.5 * 1.02}, // the envelope covers 99 % of each step within the lookahead
        {0.5f, 0.4f, 0.4f},       // the clamp is exact
        {0.1f, 1.0f, 0.1 * 1.02},
    };
    for (const auto& c : cases) {
        auto limiter = makeLimiter(48000.0f);
        double peak = 0.0;
        for (float v : x) {
            float L = v, R = -0.5f * v;
            limiter->process(L, R, c.threshold, c.clip, false);
            peak = std::max({peak, static_cast<double>(std::fabs(L)), static_cast<double>(std::fabs(R))});
        }
        EXPECT_LE(peak, c.maxPeak) << c.threshold << " clip " << c.clip;
        EXPECT_GT(peak, std::min(c.threshold, c.clip) * 0.9) << c.threshold;
    }
}

TEST(LookaheadLimiter, SignalsBelowTheThresholdPassUnchanged)
{
    auto limiter = makeLimiter(44100.0f);
    const auto x = testsig::sine(44100, 1000.0, 44100.0, 0.3);
    const uint32_t delay = limiter->latencySamples();
    for (int n = 0; n < 44100; ++n) {
        float L = x[n], R = x[n] * 0.5f;
        limiter->process(L, R, 0.5f, 1.0f, false);
        // Once the envelope has come down from its start value to the threshold the gain is
        // within 0.001 dB of 1: in single precision the one-pole settles a few units of the
        // last place above its target, where a step no longer changes it.
        if (n > 20000) {
            ASSERT_NEAR(L, x[n - delay], 1e-4 * std::fabs(x[n - delay])) << n;
            ASSERT_NEAR(R, x[n - delay] * 0.5f, 1e-4 * std::fabs(x[n - delay])) << n;
        }
    }
}

TEST(LookaheadLimiter, ReleaseCoversNinetyNinePercentInTheReleaseTime)
{
    const float rate = 48000.0f, threshold = 0.25f;
    auto limiter = makeLimiter(rate, 100.0f); // 4800 samples
    float L = 1.0f, R = 1.0f;
    for (int n = 0; n < 4800; ++n) {
        L = R = 1.0f;
        limiter->process(L, R, threshold, 1.0f, false);
    }
    // After the burst the peak is held to the end of its window (at most one lookahead),
    // then the envelope falls from 1 toward the threshold. The quiet input keeps the
    // output from being exact silence, for which the returned gain is 1.
    int heldFor = 0;
    for (; limiter->heldPeak != threshold; ++heldFor) {
        L = R = 0.001f;
        limiter->process(L, R, threshold, 1.0f, false);
    }
    EXPECT_LE(heldFor, static_cast<int>(limiter->latencySamples()));
    float gain = 0.0f;
    for (int n = 1; n < 4800; ++n) {
        L = R = 0.001f;
        gain = limiter->process(L, R, threshold, 1.0f, false);
    }
    const double envelope = threshold + 0.01 * (1.0 - threshold);
    EXPECT_NEAR(gain, threshold / envelope, 1e-4);
}

TEST(LookaheadLimiter, BypassKeepsTheDelayButNotTheGain)
{
    auto limiter = makeLimiter(48000.0f);
    const auto x = testsig::noise(2000, 8, 3.0);
    const uint32_t delay = limiter->latencySamples();
    for (int n = 0; n < 2000; ++n) {
        float L = x[n], R = -x[n];
        const float gain = limiter->process(L, R, 0.2f, 0.5f, true);
        EXPECT_EQ(gain, 1.0f);
        if (n >= static_cast<int>(delay)) {
            ASSERT_EQ(L, x[n - delay]) << n;
            ASSERT_EQ(R, -x[n - delay]) << n;
        }
    }
}

TEST(LookaheadLimiter, SilenceReturnsUnityGain)
{
    auto limiter = makeLimiter(44100.0f);
    float L = 0.0f, R = 0.0f;
    EXPECT_EQ(limiter->process(L, R, 0.1f, 1.0f, false), 1.0f);
}

TEST(LookaheadLimiter, AttackCoversTheLookaheadWhenTheLineCapsIt)
{
    // At 768 kHz 1.5 ms is 1152 samples but the line holds 1023: the envelope still meets a
    // step within the lookahead, so the delayed peak comes out at the threshold.
    auto limiter = makeLimiter(768000.0f);
    EXPECT_NEAR(std::pow(limiter->attack, 1023.0), 0.01, 1e-4);
    double peak = 0.0;
    for (int n = 0; n < 5000; ++n) {
        float L = n >= 2000 ? 1.0f : 0.0f, R = 0.0f;
        limiter->process(L, R, 0.25f, 1.0f, false);
        peak = std::max(peak, static_cast<double>(std::fabs(L)));
    }
    EXPECT_LE(peak, 0.25 * 1.04);
}

} // namespace
