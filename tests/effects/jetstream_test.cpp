// The flanger: the shared conformance tests, identity and texts, the delay and its
// feedback echoes in samples, the LFO's sweep of the delay, tempo sync, the LFO
// restarts and the editor's layout.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "tempo_host.h"

#include "effects/jetstream/plugin.h"
#include "signals.h"

#include <numbers>

namespace fxrig {
namespace {

using namespace jetstream;

// A quick, wide sweep of a long delay with strong feedback.
const Settings kHeavy = {{kRate, 0.4f}, {kDelay, 0.7f}, {kRange, 0.8f}, {kFeedback, 0.85f}, {kDepth, 0.7f}};

struct JetstreamCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Jetstream, EffectConformance, JetstreamCase);

TEST(JetstreamIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Jetstream", vstFourCC('-', 'Q', '^', '6'), 2, 7, "q07"});
    EXPECT_TRUE(plugin->forceHardClip);
    EXPECT_TRUE(plugin->watchTransport);
}

TEST(JetstreamIdentity, DisplayTexts)
{
    const SyncedDisplayRow rows[] = {
        {kBypass, 1.0f, 0.0f, "true"},   {kRate, 0.141776f, 0.0f, "0.50 Hz"}, {kRate, 0.0f, 0.0f, "0.10 Hz"},
        {kRate, 1.0f, 0.0f, "20.00 Hz"}, {kRate, 0.5f, 1.0f, "1/2T"},         {kRate, 1.0f, 1.0f, "1/32T"},
        {kDelay, 0.0f, 0.0f, "0.10 ms"}, {kDelay, 1.0f, 0.0f, "10.00 ms"},    {kDelay, 0.3f, 0.0f, "0.99 ms"},
        {kRange, 0.5f, 0.0f, "50.0 %"},  {kFeedback, 1.0f, 0.0f, "100.0 %"},  {kDepth, 0.25f, 0.0f, "25.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// Where an echo of an impulse lies (its centroid) and how much it carries (its sum).
struct Echo {
    double at = 0.0, sum = 0.0;
};
Echo echoNear(const std::vector<float>& h, double at)
{
    Echo e;
    double moment = 0.0;
    for (int n = static_cast<int>(at) - 3; n <= static_cast<int>(at) + 4; ++n) {
        if (n < 1 || n >= static_cast<int>(h.size()))
            continue;
        e.sum += h[static_cast<std::size_t>(n)];
        moment += n * static_cast<double>(h[static_cast<std::size_t>(n)]);
    }
    e.at = e.sum != 0.0 ? moment / e.sum : -1.0;
    return e;
}

// With Range 0 the delay is 0.1 + 9.9*Delay^2 ms, read between two samples; at full
// depth the output is half the input and half the line, whose output comes back
// 0.99*Feedback weaker every round trip.
TEST(JetstreamDelay, EchoesAtTheDelayDecayByTheFeedback)
{
    struct Case {
        float rate, delay, feedback;
    };
    for (const Case& c : {Case{44100.0f, 0.0f, 0.0f},
                          {44100.0f, 0.5f, 0.5f},
                          {96000.0f, 1.0f, 1.0f},
                          {48000.0f, 0.7f, 0.3f}}) {
        auto plugin =
            makePlugin<Plugin>(c.rate, {{kRange, 0.0f}, {kDelay, c.delay}, {kFeedback, c.feedback}});
        const Stereo out =
            render(*plugin, both(testsig::impulse(4 * static_cast<int>(c.rate / 100.0f), 0, 0.5f)), {64});
        const double d = (0.1 + 9.9 * c.delay * c.delay) * 0.001 * c.rate;
        EXPECT_FLOAT_EQ(out.left[0], 0.25f) << "half the input";
        for (int k = 1; k <= (c.feedback > 0.0f ? 3 : 1); ++k) {
            // The fed-back read enters the line one frame later: each round trip takes
            // the delay and one sample.
            const double at = k * d + (k - 1);
            const Echo e = echoNear(out.left, at);
            EXPECT_NEAR(e.at, at, 0.02) << "echo " << k << " at " << c.rate << " Hz, delay " << c.delay;
            // The read position is a float beside the write index: its fraction, and so
            // the split between two taps, is good to about 1e-4.
            EXPECT_NEAR(e.sum, 0.25 * std::pow(0.99 * c.feedback, k - 1), 1e-4) << "echo " << k;
        }
        EXPECT_EQ(out.left, out.right);
    }
}

TEST(JetstreamDelay, DepthZeroIsTheDrySignal)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDepth, 0.0f}, {kFeedback, 1.0f}});
    const Stereo in = quietInput(8000);
    const Stereo out = render(*plugin, in, {256});
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// The delay of every frame: a sine sweep of Range times the base delay around it, one
// cycle per 1/rate (the left line at 0.707 of the rate), never past the line's longest
// delay (20 ms at Delay 1 and Range 1 is the whole line).
TEST(JetstreamSweep, DelaySweepsAroundItsBaseOncePerPeriod)
{
    struct Case {
        float delay, range;
        double low, high; // shares of the base delay; 0 for high: the line's longest
    };
    constexpr float kFs = 44100.0f;
    const float rateKnob = 0.308995f; // 0.1 + 19.9 v^2 = 2 Hz
    for (const Case& c : {Case{0.5f, 1.0f, 0.0, 2.0}, {0.3f, 0.5f, 0.5, 1.5}, {1.0f, 1.0f, 0.0, 0.0}}) {
        auto plugin = makePlugin<Plugin>(kFs, {{kDelay, c.delay}, {kRange, c.range}, {kRate, rateKnob}});
        const double base = (0.1 + 9.9 * c.delay * c.delay) * 0.001 * kFs;
        const double high = c.high > 0.0 ? c.high * base : 881.0;
        expectDelaySweep(*plugin, base, c.low * base, high, 2.0, kFs);
    }
}

// Sync reads the note table at the host's tempo, asked once per process call; the left
// LFO runs at 0.707 of the rate.
TEST(JetstreamSweep, SyncedRateFollowsTheHostTempo)
{
    struct Case {
        double tempo;
        int denominator;
        float rate;
        double hz;
    };
    for (const Case& c : {Case{120.0, 4, 0.5f, 1.5}, {90.0, 8, 0.6f, 0.75}}) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f}, {kRate, c.rate}});
        EXPECT_EQ(timeQueriesOver(*plugin, 100, c.tempo, c.denominator, 10), 10 * (1 + 2));
        const double step = c.hz / 44100.0 * 2.0 * std::numbers::pi;
        EXPECT_NEAR(plugin->line(1).lfo.increment, step, 1e-7) << c.tempo;
        EXPECT_NEAR(plugin->line(0).lfo.increment, 0.707 * step, 1e-7) << c.tempo;
    }
}

// The transport starting and every parameter reload (suspend, resume, program change,
// preset) put both LFOs back at phase 0; the lines keep what they hold.
TEST(JetstreamSweep, TransportStartAndReloadsRestartTheLfos)
{
    const Settings settings = {{kRange, 1.0f}, {kFeedback, 0.0f}};
    const Stereo in = busyInput(6000);
    for (int how = 0; how < 3; ++how) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, settings);
        render(*plugin, slice(in, 0, 5000), {512});
        ASSERT_NE(plugin->line(0).lfo.phase, 0.0f);
        if (how == 0)
            hostClock().startPending = true;
        else if (how == 1)
            plugin->suspend();
        else
            plugin->setProgram(0);
        const Stereo out = render(*plugin, slice(in, 5000, 5001));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(plugin->line(ch).lfo.phase, plugin->line(ch).lfo.increment)
                << "one step from 0, way " << how;

        // The first frame after the restart reads the base delay (the sine's 0) behind
        // a line that still holds the earlier input.
        const double d = plugin->line(1).delaySamples;
        const int at = 5000 - static_cast<int>(d);
        const double frac = d - static_cast<int>(d);
        const double delayed = (1.0 - frac) * in.right[static_cast<std::size_t>(at)] +
                               frac * in.right[static_cast<std::size_t>(at - 1)];
        EXPECT_NEAR(out.right[0], 0.5 * (in.right[5000] + delayed), 1e-6) << "way " << how;
    }
}

TEST(JetstreamEditor, ControlsDisplaysAndTheSyncedRateText)
{
    const ControlPlace places[] = {{kBypass, 616, 8, 24}, {kSync, 40, 72, 24},   {kRate, 112, 32, 64},
                                   {kDelay, 200, 32, 64}, {kRange, 288, 32, 64}, {kFeedback, 376, 32, 64},
                                   {kDepth, 464, 32, 64}};
    expectSyncedRatePanel<Plugin>(kParams, places, kRate, kSync, 0.141776f, "0.50 Hz", "4/1");
}

} // namespace
} // namespace fxrig
