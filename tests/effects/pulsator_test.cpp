// The tremolo: the shared conformance tests, its identity and texts, the gain law
// for each wave at the free and synced rates, the smoothed edges, the transport
// restart and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "host_clock.h"

#include "effects/pulsator/plugin.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace fxrig {
struct PulsatorCase : EffectCase<pulsator::Plugin> {
    // A square wave at 7.7 Hz, synced off, nearly full depth.
    static Settings heavy()
    {
        return {{pulsator::kShape, 0.45f}, {pulsator::kRate, 0.6f}, {pulsator::kDepth, 0.9f}};
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Pulsator, EffectConformance, PulsatorCase);
} // namespace fxrig

namespace {

using namespace fxrig;
using namespace pulsator;

constexpr double kFs = 44100.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The output gain for a DC input of 1.
std::vector<float> gainCurve(Plugin& plugin, int frames)
{
    return render(plugin, both(testsig::dc(frames, 1.0f))).left;
}

TEST(PulsatorIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Pulsator", vstFourCC('-', 'Q', '^', '9'), 2, 5, "q10"});
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Pulsator (*.q10)");
}

TEST(PulsatorIdentity, DisplayTexts)
{
    struct Row {
        bool sync;
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {false, kBypass, 0.0f, "false"},   {false, kBypass, 1.0f, "true"},
        {false, kSync, 1.0f, "true"},      {false, kShape, 0.0f, "Sine"},
        {false, kShape, 0.29f, "Sine"},    {false, kShape, 0.3f, "Square"},
        {false, kShape, 0.59f, "Square"},  {false, kShape, 0.6f, "Saw"},
        {false, kShape, 1.0f, "Saw"},      {false, kRate, 0.0f, "0.500 Hz"},
        {false, kRate, 0.5f, "5.375 Hz"},  {false, kRate, 1.0f, "20.000 Hz"},
        {true, kRate, 0.0f, "2/1"},        {true, kRate, 0.47f, "1/4"},
        {true, kRate, 1.0f, "1/32T"},      {false, kDepth, 0.5f, "0.0 %"},
        {false, kDepth, 1.0f, "+100.0 %"}, {false, kDepth, 0.0f, "-100.0 %"},
        {false, kDepth, 0.75f, "+50.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

TEST(PulsatorGain, DefaultsLeaveTheSignalAlone)
{
    auto plugin = makePlugin<Plugin>();
    const Stereo in = busyInput(20000);
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// The cosine at full depth: gain (cos + 1) / 2 at the rate of the free law or of the
// note value at the host's tempo and time signature.
TEST(PulsatorGain, CosineFollowsTheFreeAndSyncedRates)
{
    struct Case {
        bool sync;
        float rate;
        double tempo;
        int denominator;
        double hz;
    };
    const Case cases[] = {
        {false, 0.0f, 120, 4, 0.5},  {false, 0.5f, 120, 4, 5.375},
        {false, 1.0f, 120, 4, 20.0}, {true, 0.0f, 120, 4, 0.25}, // "2/1": two whole notes
        {true, 0.47f, 120, 4, 2.0},                              // "1/4"
        {true, 0.47f, 90, 4, 1.5},                               //
        {true, 0.47f, 120, 8, 1.0},                              // the denominator scales every row
        {true, 1.0f, 120, 4, 24.0},                              // "1/32T"
    };
    for (const Case& c : cases) {
        auto plugin = makeClockedPlugin<Plugin>(
            44100.0f, {{kSync, c.sync ? 1.0f : 0.0f}, {kRate, c.rate}, {kDepth, 1.0f}});
        hostClock().tempo = c.tempo;
        hostClock().denominator = c.denominator;
        const std::vector<float> out = gainCurve(*plugin, 12000);
        const Worst w =
            worstDistance(out, [&](int n) { return 0.5 + 0.5 * std::cos(kTwoPi * c.hz * n / kFs); });
        EXPECT_LT(w.error, 2e-3) << c.rate << (c.sync ? " synced" : " free") << " at " << c.tempo
                                 << " BPM: first worst at frame " << w.frame;
    }
}

// Depth 0 (d = -1) takes the opposite phase: silent where the cosine peaks; depth
// 0.75 (d = 0.5) swings between 1 and 0.5.
TEST(PulsatorGain, DepthSetsTheFloorAndItsSignThePhase)
{
    const double hz = 20.0;
    for (auto [depth, expected] :
         {std::pair<float, std::function<double(double)>>{0.0f, [](double h) { return 1.0 - h; }},
          {0.75f, [](double h) { return 1.0 - (1.0 - h) * 0.5; }},
          {0.25f, [](double h) { return 1.0 - 0.5 * h; }}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kRate, 1.0f}, {kDepth, depth}});
        const std::vector<float> out = gainCurve(*plugin, 4410);
        const Worst w =
            worstDistance(out, [&](int n) { return expected(0.5 + 0.5 * std::cos(kTwoPi * hz * n / kFs)); });
        EXPECT_LT(w.error, 1e-3) << "depth " << depth << ": worst at frame " << w.frame;
    }
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDepth, 0.0f}});
    EXPECT_EQ(gainCurve(*plugin, 1)[0], 0.0f);
}

// The square at full depth: 1 for the first half cycle, then down along the 40 ms
// one-pole; the wave smoother holds its state while the cosine plays.
TEST(PulsatorGain, SquareEdgesGlideAlongTheFortyMillisecondPole)
{
    const double c = std::exp(-kTwoPi / (kFs * 0.040));
    auto plugin = makePlugin<Plugin>(44100.0f, {{kShape, 0.45f}, {kDepth, 1.0f}}); // 0.5 Hz
    const std::vector<float> out = gainCurve(*plugin, 60000);
    int edge = 0;
    while (edge < 60000 && out[static_cast<std::size_t>(edge)] == 1.0f)
        ++edge;
    EXPECT_NEAR(edge, 44100, 50) << "half of the 0.5 Hz period (the phase adds up in single precision)";
    const Worst w = worstDistance({out.begin() + edge, out.end()}, [&](int k) { return std::pow(c, k + 1); });
    EXPECT_LT(w.error, 1e-4) << "at " << w.frame << " after the edge";

    // 40000 frames of cosine carry the phase past the cycle's end, into the square's
    // high half: the square comes back from the low state it held, not at once.
    plugin->setParameter(kShape, 0.0f);
    gainCurve(*plugin, 40000);
    plugin->setParameter(kShape, 0.45f);
    const std::vector<float> back = gainCurve(*plugin, 2);
    EXPECT_NEAR(back[0], 1.0 - c, 1e-4);
    EXPECT_NEAR(back[1], 1.0 - c * c, 1e-4);
}

TEST(PulsatorGain, SawRampsDownAndItsJumpIsSmoothed)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kShape, 0.8f}, {kRate, 1.0f}, {kDepth, 1.0f}}); // 20 Hz
    const std::vector<float> out = gainCurve(*plugin, 8820);
    double largestStep = 0.0, falling = 0;
    for (std::size_t n = 1; n < out.size(); ++n) {
        largestStep = std::max(largestStep, static_cast<double>(std::fabs(out[n] - out[n - 1])));
        falling += out[n] < out[n - 1];
    }
    EXPECT_LT(largestStep, 0.01) << "the wrap from 0 back to 1 glides";
    EXPECT_GT(falling, 0.8 * static_cast<double>(out.size())) << "mostly falling";
    EXPECT_NEAR(testsig::rms(out.data() + 2205, 4410), std::sqrt(1.0 / 3.0), 0.06)
        << "a ramp between 0 and 1";
}

// A transport start restarts the wave at phase 0: full gain for a positive depth.
TEST(PulsatorTransport, StartRestartsTheWaveAtFullGain)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kRate, 1.0f}, {kDepth, 1.0f}});
    const std::vector<float> before = gainCurve(*plugin, 1000);
    EXPECT_LT(before.back(), 0.1f);
    const std::vector<float> after = renderStartingTransport(*plugin, both(testsig::dc(2205, 1.0f))).left;
    const Worst w =
        worstDistance(after, [&](int n) { return 0.5 + 0.5 * std::cos(kTwoPi * 20.0 * n / kFs); });
    EXPECT_EQ(after[0], 1.0f);
    EXPECT_LT(w.error, 1e-3) << "at frame " << w.frame;
}

TEST(PulsatorEditor, ShapeSwitchShowsTheWaveThatPlays)
{
    auto plugin = makePlugin<Plugin>();
    expectSwitchFollowsCuts(*plugin, kShape, {0.3f, 0.6f}, [](float v) {
        const dsp::LfoShape shape = shapeOf(v);
        return shape == dsp::LfoShape::Cosine ? 0 : shape == dsp::LfoShape::Square ? 1 : 2;
    });
}

TEST(PulsatorEditor, ControlsWhereTheLayoutPutsThemAndTheRateTextFollowsTheSyncSwitch)
{
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {{kBypass, 376, 8, 24},
                                   {kSync, 40, 88, 24},
                                   {kShape, 40, 16, 24, 72},
                                   {kRate, 128, 32, 64},
                                   {kDepth, 216, 32, 64}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);
    EXPECT_EQ(editor->display(kShape), nullptr);

    EXPECT_EQ(editor->display(kRate)->getText(), "0.500 Hz");
    editor->control(kSync)->setValue(1.0f); // on screen, before the host hears of it
    EXPECT_EQ(editor->display(kRate)->getText(), "2/1");
    EXPECT_EQ(editor->display(kDepth)->getText(), "0.0 %");
}

} // namespace
