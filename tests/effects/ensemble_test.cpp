// The chorus: the shared conformance tests, identity and texts, the delay in samples
// (one echo, no feedback), the LFO's sweep over the whole line, the hard clip that
// follows the settings, tempo sync, the LFO restart and the editor's layout.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "tempo_host.h"

#include "effects/ensemble/plugin.h"
#include "signals.h"

#include <numbers>

namespace fxrig {
namespace {

using namespace ensemble;

// A quick, wide sweep of a long delay, mostly wet.
const Settings kHeavy = {{kRate, 0.3f}, {kDelay, 0.6f}, {kRange, 0.7f}, {kDepth, 0.8f}};

struct EnsembleCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Ensemble, EffectConformance, EnsembleCase);

TEST(EnsembleIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Ensemble", vstFourCC('-', 'Q', '^', '5'), 2, 6, "q06"});
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_TRUE(plugin->watchTransport);
}

TEST(EnsembleIdentity, DisplayTexts)
{
    const SyncedDisplayRow rows[] = {
        {kSync, 1.0f, 0.0f, "true"},      {kRate, 0.070889f, 0.0f, "0.11 Hz"},
        {kRate, 0.0f, 0.0f, "0.01 Hz"},   {kRate, 1.0f, 0.0f, "20.00 Hz"},
        {kRate, 0.5f, 1.0f, "1/2T"},      {kRate, 0.0f, 1.0f, "8/1"},
        {kDelay, 0.5f, 0.0f, "13.25 ms"}, {kDelay, 0.0f, 0.0f, "1.00 ms"},
        {kDelay, 1.0f, 0.0f, "50.00 ms"}, {kRange, 0.5f, 0.0f, "50.0 %"},
        {kDepth, 1.0f, 0.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// With Range 0 the delay is 1 + 49*Delay^2 ms, read between two samples: an impulse
// comes out as half itself now and half after the delay, and nothing comes back
// (the lines have no feedback).
TEST(EnsembleDelay, OneEchoAtTheDelay)
{
    struct Case {
        float rate, delay;
    };
    for (const Case& c : {Case{44100.0f, 0.0f}, {44100.0f, 0.5f}, {48000.0f, 1.0f}, {96000.0f, 0.8f}}) {
        auto plugin = makePlugin<Plugin>(c.rate, {{kRange, 0.0f}, {kDelay, c.delay}});
        const int length = static_cast<int>(c.rate * 0.15f);
        const Stereo out = render(*plugin, both(testsig::impulse(length, 0, 0.5f)), {64});
        const double d = (1.0 + 49.0 * c.delay * c.delay) * 0.001 * c.rate;
        EXPECT_FLOAT_EQ(out.left[0], 0.25f);
        double sum = 0.0, moment = 0.0, elsewhere = 0.0;
        for (int n = 1; n < length; ++n) {
            const double v = out.left[static_cast<std::size_t>(n)];
            if (std::fabs(n - d) < 2.0) {
                sum += v;
                moment += n * v;
            } else {
                elsewhere += std::fabs(v);
            }
        }
        // The read position is a float beside the write index (up to 9600 at 96 kHz):
        // the split between the two taps is good to about 1e-3.
        EXPECT_NEAR(sum, 0.25, 1e-3) << c.rate << " Hz, delay " << c.delay;
        EXPECT_NEAR(moment / sum, d, 0.02) << c.rate << " Hz, delay " << c.delay;
        EXPECT_EQ(elsewhere, 0.0) << "no feedback";
        EXPECT_EQ(out.left, out.right);
    }
}

// The delay of every frame sweeps Range times the base around it, once per 1/rate (the
// left line at 0.707 of the rate); at Delay 1 and Range 1 it spans the whole line,
// 0 to 100 ms less the one sample that would read the newest write as the oldest.
TEST(EnsembleDelay, DelaySweepsAroundItsBaseOncePerPeriod)
{
    struct Case {
        float delay, range;
        double low, high; // shares of the base delay; 0 for high: the line's longest
    };
    constexpr float kFs = 44100.0f;
    const float rateKnob = 0.315515f; // 0.01 + 19.99 v^2 = 2 Hz
    for (const Case& c : {Case{0.5f, 0.5f, 0.5, 1.5}, {1.0f, 1.0f, 0.0, 0.0}}) {
        auto plugin = makePlugin<Plugin>(kFs, {{kDelay, c.delay}, {kRange, c.range}, {kRate, rateKnob}});
        const double base = (1.0 + 49.0 * c.delay * c.delay) * 0.001 * kFs;
        const double high = c.high > 0.0 ? c.high * base : 4409.0;
        expectDelaySweep(*plugin, base, c.low * base, high, 2.0, kFs);
    }
}

// The chorus leaves the hard clip to the settings file: at Depth 0 a sample of 2.0
// passes whole with enableHardClip off, and is held at +3 dBFS otherwise.
TEST(EnsembleDelay, HardClipFollowsTheSettings)
{
    const Stereo in = both(testsig::dc(64, 2.0f));
    {
        ScopedSettings settings("enableHardClip=0\r\n");
        auto plugin = makePlugin<Plugin>(44100.0f, {{kDepth, 0.0f}});
        ASSERT_FALSE(plugin->enableHardClip);
        EXPECT_EQ(render(*plugin, in).left.back(), 2.0f);
    }
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDepth, 0.0f}});
    EXPECT_EQ(render(*plugin, in).left.back(), 1.41254f);
}

// Sync reads the note table at the host's tempo, asked once per process call (the left
// LFO at 0.707 of the rate); the transport starting puts both LFOs back at phase 0.
TEST(EnsembleModulation, SyncedRateAndTransportRestart)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f}, {kRate, 0.6f}});
    EXPECT_EQ(timeQueriesOver(*plugin, 3000, 90.0, 8, 100), 30 * (1 + 2));
    const double step = 0.75 / 44100.0 * 2.0 * std::numbers::pi; // "1/4" at 90 BPM in 8ths
    EXPECT_NEAR(plugin->line(1).lfo.increment, step, 1e-7);
    EXPECT_NEAR(plugin->line(0).lfo.increment, 0.707 * step, 1e-7);
    ASSERT_NE(plugin->line(0).lfo.phase, 0.0f);

    hostClock().startPending = true;
    render(*plugin, both(testsig::dc(1, 0.0f)));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(plugin->line(ch).lfo.phase, plugin->line(ch).lfo.increment) << ch;
}

TEST(EnsembleEditor, ControlsDisplaysAndTheSyncedRateText)
{
    const ControlPlace places[] = {{kBypass, 536, 8, 24}, {kSync, 40, 72, 24},   {kRate, 112, 32, 64},
                                   {kDelay, 200, 32, 64}, {kRange, 288, 32, 64}, {kDepth, 376, 32, 64}};
    expectSyncedRatePanel<Plugin>(kParams, places, kRate, kSync, 0.070889f, "0.11 Hz", "8/1T");
}

} // namespace
} // namespace fxrig
