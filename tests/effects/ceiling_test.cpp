// The limiter as a plug-in: the shared conformance tests, identity, latency and texts,
// the delayed null at neutral settings, settled levels against threshold and clip, the
// lookahead catching a click, the release time read once per block, the meters, and
// the bypass that skips the delay once it is complete.
#include "effect_checks.h"
#include "effect_conformance.h"

#include "effects/ceiling/plugin.h"
#include "signals.h"

#include <cmath>

namespace fxrig {
namespace {

using namespace ceiling;

const Settings kHeavy = {{kInput, 0.7f}, {kThresh, 0.85f}, {kClip, 0.45f}, {kRelease, 0.3f}};

struct CeilingCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Ceiling, EffectConformance, CeilingCase);

std::unique_ptr<Plugin> make(const Settings& settings = {}, float rate = 44100.0f)
{
    return makePlugin<Plugin>(rate, settings);
}

float dbToAmplitude(double dB)
{
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

TEST(CeilingIdentity, NamePinsLatencyAndTexts)
{
    auto plugin = make();
    char name[65] = {};
    plugin->getEffectName(name);
    EXPECT_STREQ(name, "MF Ceiling");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', '4'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
    // The 1.5 ms lookahead, truncated.
    for (auto [rate, latency] : {std::pair{44100.0f, 66}, {48000.0f, 72}, {96000.0f, 144}, {22050.0f, 33}}) {
        plugin->setSampleRate(rate);
        EXPECT_EQ(e->initialDelay, latency) << rate;
    }

    const DisplayRow rows[] = {
        {kInput, 0.25f, "-10.0 dB"}, {kClip, 0.0f, "-40.0 dB"},     {kClip, 0.5f, "0.0 dB"},
        {kClip, 1.0f, "+3.0 dB"},    {kThresh, 0.85f, "-6.0 dB"},   {kThresh, 1.0f, "0.0 dB"},
        {kRelease, 0.0f, "50.0 ms"}, {kRelease, 1.0f, "1000.0 ms"}, {kBypass, 0.1f, "true"},
    };
    expectDisplayTexts(*plugin, kParams, rows);
}

// The defaults (0 dB threshold and clip), and the clip at +3 dB, pass anything below full
// scale exactly, one lookahead late.
TEST(CeilingNull, NeutralSettingsGiveTheInputDelayedByTheLatency)
{
    for (auto [rate, settings] : {std::pair{44100.0f, Settings{}}, {48000.0f, Settings{{kClip, 1.0f}}}}) {
        auto plugin = make(settings, rate);
        const int latency = plugin->getAeffect()->initialDelay;
        const Stereo in{testsig::noise(6000, 3, 0.99), testsig::noise(6000, 5, 0.99)};
        const Stereo out = render(*plugin, in, {37});
        int mismatches = 0;
        for (int i = 0; i < in.frames(); ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const float l = i < latency ? 0.0f : in.left[k - static_cast<std::size_t>(latency)];
            const float r = i < latency ? 0.0f : in.right[k - static_cast<std::size_t>(latency)];
            mismatches += out.left[k] != l || out.right[k] != r;
        }
        EXPECT_EQ(mismatches, 0) << rate;
    }
}

// A steady level settles at the threshold when above it, and never passes the clip.
TEST(CeilingCurve, SettledLevelAgainstThresholdAndClip)
{
    struct Row {
        float input, thresh, clip, level;
        double out;
    };
    const Row rows[] = {
        {0.5f, 0.85f, 0.5f, 0.9f, dbToAmplitude(-6.0)},  // limited to -6 dB
        {0.5f, 0.85f, 0.5f, 0.3f, 0.3},                  // below the threshold
        {0.5f, 1.0f, 0.4f, 0.9f, dbToAmplitude(-8.0)},   // clamped at -8 dB
        {0.5f, 0.85f, 0.45f, 0.9f, dbToAmplitude(-6.0)}, // the lower of the two
        {0.5f, 0.85f, 0.4f, 0.9f, dbToAmplitude(-8.0)},  // a -8 dB clip under a -6 dB threshold
        {0.75f, 1.0f, 0.5f, 0.1f, std::sqrt(0.1)},       // +10 dB in, below the ceiling
        {0.75f, 0.85f, 0.5f, 0.2f, dbToAmplitude(-6.0)}, // +10 dB in, then limited
        {0.5f, 0.0f, 1.0f, 0.9f, dbToAmplitude(-40.0)},  // the lowest threshold
    };
    for (const Row& r : rows) {
        auto plugin = make({{kInput, r.input}, {kThresh, r.thresh}, {kClip, r.clip}});
        const Stereo out = render(*plugin, Stereo{testsig::dc(8820, r.level), testsig::dc(8820, -r.level)});
        EXPECT_NEAR(out.left.back(), r.out, 1e-4 * r.out) << r.input << ", " << r.thresh << ", " << r.clip;
        EXPECT_NEAR(out.right.back(), -r.out, 1e-4 * r.out);
    }
}

// A full-scale click with the threshold at -6 dB comes out one lookahead late and only
// a little above the threshold; a clip below that takes its top off.
TEST(CeilingCurve, TheLookaheadCatchesAClick)
{
    for (auto [clip, ceilingDb] : {std::pair{0.5f, 0.0}, {0.3f, -16.0}}) {
        auto plugin = make({{kThresh, 0.85f}, {kClip, clip}});
        const Stereo out = render(*plugin, both(testsig::impulse(1000, 200)));
        const double top = testsig::peak(out.left.data(), out.frames());
        EXPECT_NE(out.left[266], 0.0f) << "66 frames late";
        if (ceilingDb == 0.0) {
            EXPECT_GT(top, dbToAmplitude(-6.0));
            EXPECT_LT(top, dbToAmplitude(-6.0) * 1.02);
        } else {
            EXPECT_FLOAT_EQ(static_cast<float>(top), dbToAmplitude(ceilingDb));
        }
    }
}

// After a loud stretch the gain comes back 99 % of the way within the release time
// (50 + 950 v^2 ms) once the held peak has left the lookahead window.
TEST(CeilingCurve, ReleaseRecoversWithinItsTime)
{
    for (auto [release, ms] : {std::pair{0.0f, 50.0}, {0.5f, 287.5}}) {
        auto plugin = make({{kThresh, 0.85f}, {kRelease, release}});
        std::vector<float> x = testsig::dc(22050, 1.0f);
        x.resize(44100, 0.1f);
        const Stereo out = render(*plugin, both(x));
        const double threshold = dbToAmplitude(-6.0);
        // The output returns from 0.1*T to 0.1 as the envelope falls from 1 to T.
        const double nearlyBack = 0.1 * threshold / (threshold + 0.01 * (1.0 - threshold));
        int frame = 22050 + 66;
        while (frame < out.frames() && out.left[static_cast<std::size_t>(frame)] < nearlyBack)
            ++frame;
        // The held peak leaves the window up to one lookahead after the drop reaches the
        // detector, that is up to one lookahead before the drop comes out.
        const double releaseFrames = ms * 44.1;
        EXPECT_GE(frame - (22050 + 66), releaseFrames - 66.0) << release;
        EXPECT_LE(frame - (22050 + 66), releaseFrames + 2.0) << release;
    }
}

TEST(CeilingCurve, ReleaseChangesAtTheNextBlock)
{
    auto plugin = make({{kThresh, 0.85f}});
    auto reference = make({{kThresh, 0.85f}});
    std::vector<float> changed, unchanged;
    for (Plugin* p : {plugin.get(), reference.get()}) {
        std::vector<float>& out = p == plugin.get() ? changed : unchanged;
        auto frames = [&](int n, float level) {
            for (int i = 0; i < n; ++i) {
                float l = level, r = level, a1 = 0.0f, a2 = 0.0f;
                p->processSample(&l, &r, &a1, &a2, i);
                out.push_back(l);
            }
        };
        p->startBlock(4410);
        frames(2205, 1.0f);
        frames(200, 0.1f); // releasing with 50 ms
        if (p == plugin.get())
            plugin->setParameter(kRelease, 1.0f);
        frames(2005, 0.1f);
        p->endBlock();
        p->startBlock(4410);
        frames(4410, 0.1f);
        p->endBlock();
    }
    EXPECT_EQ(firstDifference(changed, unchanged), 4410);
    EXPECT_LT(changed.back(), unchanged.back()) << "the slower release from the second block on";
}

TEST(CeilingMeters, InputAfterTheGainLimiterGainAndOutput)
{
    auto plugin = make({{kInput, 0.75f}, {kThresh, 0.85f}});
    // The envelope starts at full scale: the first release time is a deeper gain.
    const Stereo x{testsig::dc(4410, 0.2f), testsig::dc(4410, -0.1f)};
    render(*plugin, x);
    for (int m = 0; m < 6; ++m)
        plugin->getMeter(m);
    render(*plugin, x);
    EXPECT_NEAR(plugin->getMeter(kMeterInLeft), 0.2 * std::sqrt(10.0), 1e-4);
    EXPECT_NEAR(plugin->getMeter(kMeterInRight), 0.1 * std::sqrt(10.0), 1e-4);
    EXPECT_NEAR(plugin->getMeter(kMeterGain), dbToAmplitude(-6.0) / (0.2 * std::sqrt(10.0)), 1e-4);
    EXPECT_NEAR(plugin->getMeter(kMeterOutLeft), dbToAmplitude(-6.0), 1e-3);
    EXPECT_NEAR(plugin->getMeter(kMeterOutRight), dbToAmplitude(-6.0) / 2.0, 1e-3);
    EXPECT_EQ(plugin->getMeter(5), 0.0f);
}

// A plug-in started with Bypass on has its crossfade all the way at the dry side: the
// output is the undelayed input, unlimited. Switched off, it glides back to the limiter.
TEST(CeilingBypass, CompleteBypassSkipsTheDelay)
{
    auto plugin = make({{kBypass, 1.0f}, {kThresh, 0.5f}, {kClip, 0.0f}});
    const Stereo in = busyInput(8000);
    const Stereo out = render(*plugin, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);

    plugin->setParameter(kBypass, 0.0f);
    const Stereo loud = both(testsig::dc(22050, 0.9f));
    const Stereo back = render(*plugin, loud);
    EXPECT_NEAR(back.left.back(), 0.01f, 1e-5f) << "limited and clipped at -40 dB";
}

TEST(CeilingEditor, LayoutAndMeters)
{
    auto plugin = make({{kInput, 0.75f}, {kThresh, 0.85f}});
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.5f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 624);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 360);
    EXPECT_EQ(editor.control(kClip)->getViewSize(), vstgui::CRect(36, 204, 132, 300));
    EXPECT_EQ(editor.control(kBypass)->getViewSize(), vstgui::CRect(576, 12, 612, 48));
    for (int m : {kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight})
        EXPECT_EQ(editor.meterControls(m).size(), 2u) << m;
    ASSERT_EQ(editor.meterControls(kMeterGain).size(), 1u);
    EXPECT_EQ(editor.meterControls(kMeterGain)[0]->getViewSize(), vstgui::CRect(379, 36, 388, 324));

    render(*plugin, both(testsig::sine(4410, 1000.0, 44100.0, 0.5)));
    editor.idle();
    EXPECT_EQ(editor.meterControls(kMeterInLeft)[0]->getValue(), 1.0f) << "+10 dB over full scale";
    EXPECT_EQ(editor.meterControls(kMeterOutLeft)[0]->getValue(), 0.0f) << "limited to -6 dB";
    // 10 dB of reduction on the meter's 48 dB scale.
    EXPECT_NEAR(editor.meterControls(kMeterGain)[0]->getValue(), (48.0f - 10.0f) / 48.0f, 0.01f);
    editor.close();
}

} // namespace
} // namespace fxrig
