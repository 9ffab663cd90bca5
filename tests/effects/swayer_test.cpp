// The auto-pan: the shared conformance tests, its identity and texts, the equal-power
// weights and the width mix against the closed form at free and synced rates, the
// transport restart and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "host_clock.h"

#include "effects/swayer/plugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace fxrig {
struct SwayerCase : EffectCase<swayer::Plugin> {
    // 5 Hz, nearly fully apart.
    static Settings heavy() { return {{swayer::kRate, 0.7f}, {swayer::kWidth, 0.9f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Swayer, EffectConformance, SwayerCase);
} // namespace fxrig

namespace {

using namespace fxrig;
using namespace swayer;

constexpr double kFs = 44100.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The output the law gives for constant inputs l and r at frame n of a sweep of hz
// that started at phase 0, with w = Width - 0.5.
std::pair<double, double> expected(double l, double r, double w, double hz, int n)
{
    const double theta = (0.5 + 0.5 * std::sin(kTwoPi * hz * n / kFs)) * std::numbers::pi / 2.0;
    const double a = std::cos(theta) * l, b = std::sin(theta) * r;
    return {(0.5 + w) * a + (0.5 - w) * b, (0.5 + w) * b + (0.5 - w) * a};
}

// The largest distance of a render of constant inputs from the closed form.
double worstError(const Stereo& out, double l, double r, double w, double hz)
{
    double worst = 0.0;
    for (int n = 0; n < out.frames(); ++n) {
        const auto [el, er] = expected(l, r, w, hz, n);
        worst = std::max({worst, std::fabs(out.left[static_cast<std::size_t>(n)] - el),
                          std::fabs(out.right[static_cast<std::size_t>(n)] - er)});
    }
    return worst;
}

Stereo constantInput(int frames, float l, float r)
{
    return {testsig::dc(frames, l), testsig::dc(frames, r)};
}

TEST(SwayerIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Swayer", vstFourCC('-', 'Q', '^', '8'), 2, 4, "q09"});
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Swayer (*.q09)");
}

TEST(SwayerIdentity, DisplayTexts)
{
    struct Row {
        bool sync;
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {false, kBypass, 0.0f, "false"},   {false, kSync, 1.0f, "true"},
        {false, kRate, 0.0f, "0.100 Hz"},  {false, kRate, 0.5f, "2.575 Hz"},
        {false, kRate, 1.0f, "10.000 Hz"}, {true, kRate, 0.0f, "8/1"},
        {true, kRate, 0.81f, "1/4"},       {true, kRate, 1.0f, "1/8"},
        {false, kWidth, 0.5f, "0.0 %"},    {false, kWidth, 1.0f, "+100.0 %"},
        {false, kWidth, 0.0f, "-100.0 %"}, {false, kWidth, 0.6f, "+20.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// Width 0 swaps the weighted signals, 0.5 puts their mean on both sides, 1 keeps them
// apart; the defaults are 0.1 Hz and the mono mean.
TEST(SwayerPan, WidthSpreadsTheEqualPowerWeights)
{
    for (float width : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kRate, 1.0f}, {kWidth, width}});
        const Stereo out = render(*plugin, constantInput(8820, 0.8f, -0.3f));
        EXPECT_LT(worstError(out, 0.8, -0.3, width - 0.5, 10.0), 2e-3) << "width " << width;
    }
    auto plugin = makePlugin<Plugin>();
    const Stereo out = render(*plugin, constantInput(44100, 0.8f, -0.3f));
    EXPECT_LT(worstError(out, 0.8, -0.3, 0.0, 0.1), 1e-3) << "defaults";
    EXPECT_EQ(firstDifference(out.left, out.right), -1) << "mono at the default width";
}

// A mono input at full width keeps its power while it moves: cos^2 + sin^2 = 1.
TEST(SwayerPan, MonoInputAtFullWidthPansWithConstantPower)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kRate, 0.6f}, {kWidth, 1.0f}});
    const Stereo out = render(*plugin, both(testsig::dc(30000, 0.5f)));
    double worst = 0.0, lowest = 1.0;
    for (int n = 0; n < out.frames(); ++n) {
        const double l = out.left[static_cast<std::size_t>(n)], r = out.right[static_cast<std::size_t>(n)];
        worst = std::max(worst, std::fabs(l * l + r * r - 0.25));
        lowest = std::min(lowest, std::min(std::fabs(l), std::fabs(r)));
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_LT(lowest, 1e-3) << "the sweep reaches each side";
}

TEST(SwayerPan, SyncedRatesFollowTheHostTempo)
{
    struct Case {
        float rate;
        double tempo;
        double hz;
    };
    for (const Case& c : {Case{0.81f, 120, 2.0}, {0.81f, 150, 2.5}, {1.0f, 120, 4.0}, {0.0f, 120, 0.0625}}) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f}, {kRate, c.rate}, {kWidth, 1.0f}});
        hostClock().tempo = c.tempo;
        const Stereo out = render(*plugin, constantInput(12000, 0.8f, 0.6f));
        EXPECT_LT(worstError(out, 0.8, 0.6, 0.5, c.hz), 2e-3) << c.rate << " at " << c.tempo << " BPM";
    }
}

// A transport start puts the sweep back at its centre: both weights 0.7071.
TEST(SwayerTransport, StartRestartsTheSweepAtTheCentre)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kRate, 1.0f}, {kWidth, 1.0f}});
    render(*plugin, constantInput(1000, 1.0f, 1.0f));
    const Stereo out = renderStartingTransport(*plugin, constantInput(4410, 1.0f, 1.0f));
    EXPECT_NEAR(out.left[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(out.right[0], std::sqrt(0.5), 1e-6);
    EXPECT_LT(worstError(out, 1.0, 1.0, 0.5, 10.0), 1e-3);
}

// Whole process calls in single and double precision give what frames through
// processSample give, through everything that happens between calls: Width and the
// bypass gliding (and NaN), a program reload's jump, a transport restart at phase 0 (a
// sine outside the lanes' fast range), synced rates, a tempo so absurd that the phase
// leaves the range the calls walk it in (they run frame by frame then), a new rate.
TEST(SwayerCalls, BothPrecisionsGiveTheFramesSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Stereo in = busyInput(40000);
    in.left[20001] = nan;
    in.right[20002] = -std::numeric_limits<float>::infinity();
    in.left[30003] = -0.0f;
    const Settings settings = {{kRate, 0.4f}};
    auto single = makeClockedPlugin<Plugin>(44100.0f, settings);
    auto wide = makeClockedPlugin<Plugin>(44100.0f, settings);
    auto frameByFrame = makeClockedPlugin<Plugin>(44100.0f, settings);
    const auto between = [&](int k) {
        for (Plugin* p : {single.get(), wide.get(), frameByFrame.get()})
            switch (k) {
            case 3:
                p->setParameter(kWidth, 0.9f);
                break;
            case 6:
                p->setParameter(kBypass, 1.0f);
                break;
            case 9:
                p->applyAllParameters();
                break;
            case 11:
                p->setParameter(kBypass, 0.0f);
                break;
            case 13:
                p->onTransportStart();
                break;
            case 15:
                p->setParameter(kSync, 1.0f), p->setParameter(kRate, 1.0f);
                break;
            case 17:
                hostClock().tempo = 1e38;
                break;
            case 19:
                hostClock().tempo = 97.0;
                break;
            case 21:
                p->onTransportStart();
                break;
            case 23:
                p->setSampleRate(48000.0f);
                break;
            case 25:
                p->setParameter(kWidth, nan), p->setParameter(kBypass, nan);
                break;
            case 27:
                p->setParameter(kWidth, 0.2f), p->setParameter(kBypass, 0.0f), p->setParameter(kSync, 0.0f);
            }
    };
    Stereo a = in, b = in;
    std::vector<double> wideLeft(in.left.begin(), in.left.end()), wideRight(in.right.begin(), in.right.end());
    constexpr int kSizes[] = {512, 37, 1, 300, 2000, 3, 256, 4};
    for (int at = 0, k = 0; at < in.frames(); ++k) {
        between(k);
        const int n = std::min(kSizes[k % std::size(kSizes)], in.frames() - at);
        float* ios[2] = {a.left.data() + at, a.right.data() + at};
        single->processReplacing(ios, ios, n);
        double* wideIos[2] = {wideLeft.data() + at, wideRight.data() + at};
        wide->processDoubleReplacing(wideIos, wideIos, n);
        frameByFrame->startBlock(n);
        for (int i = 0; i < n; ++i) {
            const auto f = static_cast<std::size_t>(at + i);
            float aux1 = 0.0f, aux2 = 0.0f;
            frameByFrame->processSample(&b.left[f], &b.right[f], &aux1, &aux2, i);
        }
        frameByFrame->endBlock();
        at += n;
    }
    const auto same = [](double x, float y) {
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(static_cast<double>(y));
    };
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        ASSERT_TRUE(same(a.left[i], b.left[i]) && same(a.right[i], b.right[i])) << "single, frame " << i;
        ASSERT_TRUE(same(wideLeft[i], b.left[i]) && same(wideRight[i], b.right[i])) << "double, frame " << i;
    }
}

TEST(SwayerEditor, ControlsWhereTheLayoutPutsThemAndTheRateTextFollowsTheSyncSwitch)
{
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {
        {kBypass, 360, 8, 24}, {kSync, 40, 72, 24}, {kRate, 112, 32, 64}, {kWidth, 200, 32, 64}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);

    EXPECT_EQ(editor->display(kRate)->getText(), "0.100 Hz");
    editor->control(kSync)->setValue(1.0f);
    EXPECT_EQ(editor->display(kRate)->getText(), "8/1");
}

} // namespace
