// The chorus: the shared conformance tests, identity and texts, the delay in samples
// (one echo, no feedback), the LFO's sweep over the whole line, the hard clip that
// follows the settings, tempo sync, the LFO restart and the editor's layout.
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
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Ensemble");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', '5'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_STREQ(plugin->effectInfo().presetExtension, "q06");
}

TEST(EnsembleIdentity, DisplayTexts)
{
    struct Row {
        int index;
        float value;
        float sync;
        const char* text;
    };
    const Row rows[] = {
        {kSync, 1.0f, 0.0f, "true"},      {kRate, 0.070889f, 0.0f, "0.11 Hz"},
        {kRate, 0.0f, 0.0f, "0.01 Hz"},   {kRate, 1.0f, 0.0f, "20.00 Hz"},
        {kRate, 0.5f, 1.0f, "1/2T"},      {kRate, 0.0f, 1.0f, "8/1"},
        {kDelay, 0.5f, 0.0f, "13.25 ms"}, {kDelay, 0.0f, 0.0f, "1.00 ms"},
        {kDelay, 1.0f, 0.0f, "50.00 ms"}, {kRange, 0.5f, 0.0f, "50.0 %"},
        {kDepth, 1.0f, 0.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    for (const Row& r : rows) {
        plugin->setParameter(kSync, r.sync);
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value << ", sync " << r.sync;
    }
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
        std::vector<float> delay[2];
        float l = 0.0f, r = 0.0f;
        float* io[2] = {&l, &r};
        for (int i = 0; i < 70000; ++i) {
            plugin->processReplacing(io, io, 1);
            for (int ch = 0; ch < 2; ++ch)
                delay[ch].push_back(plugin->line(ch).delaySamples);
        }
        const double high = c.high > 0.0 ? c.high * base : 4409.0;
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_NEAR(*std::min_element(delay[ch].begin(), delay[ch].end()), c.low * base, 0.01 * base);
            EXPECT_NEAR(*std::max_element(delay[ch].begin(), delay[ch].end()), high, 0.01 * base);
            std::vector<int> ups;
            for (std::size_t i = 1; i < delay[ch].size(); ++i)
                if (delay[ch][i - 1] < base && delay[ch][i] >= base)
                    ups.push_back(static_cast<int>(i));
            ASSERT_GE(ups.size(), 2u);
            const double period = kFs / (ch == 0 ? 2.0 * 0.707 : 2.0);
            // A single-precision phase (step factor) keeps the rate to about 0.05 %.
            EXPECT_NEAR(ups[1] - ups[0], period, 1e-3 * period) << "channel " << ch;
        }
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

// Sync reads the note table at the host's tempo at every frame (the left LFO at 0.707
// of the rate); the transport starting puts both LFOs back at phase 0.
TEST(EnsembleModulation, SyncedRateAndTransportRestart)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f}, {kRate, 0.6f}});
    hostClock().tempo = 90.0;
    hostClock().denominator = 8;
    hostClock().queries = 0;
    render(*plugin, both(testsig::dc(3000, 0.0f)));
    EXPECT_EQ(hostClock().queries, 1 + 2 * 3000);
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
    auto plugin = makePlugin<Plugin>();
    auto* editor = dynamic_cast<fx::EditorBase*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
    int parentWindow = 0;
    ASSERT_TRUE(editor->open(&parentWindow));
    struct Row {
        int param, x, y, size;
    };
    for (const Row& r : {Row{kBypass, 536, 8, 24},
                         {kSync, 40, 72, 24},
                         {kRate, 112, 32, 64},
                         {kDelay, 200, 32, 64},
                         {kRange, 288, 32, 64},
                         {kDepth, 376, 32, 64}}) {
        EXPECT_EQ(editor->control(r.param)->getViewSize(),
                  vstgui::CRect(r.x, r.y, r.x + r.size, r.y + r.size))
            << kParams[r.param].name;
        if (r.size == 64) {
            EXPECT_EQ(editor->display(r.param)->getViewSize(),
                      vstgui::CRect(r.x - 8, r.y + 64, r.x + 72, r.y + 88))
                << kParams[r.param].name;
        }
    }
    editor->display(kRate)->setValue(0.070889f);
    EXPECT_EQ(editor->display(kRate)->getText(), "0.11 Hz");
    editor->control(kSync)->setValue(1.0f);
    EXPECT_EQ(editor->display(kRate)->getText(), "8/1T");
    editor->close();
}

} // namespace
} // namespace fxrig
