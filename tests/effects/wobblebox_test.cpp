// The auto-filter: the shared conformance tests, identity and texts, the ladder's
// response against its closed form, the LFO moving the cutoff for each shape and
// depth, tempo sync, the transport restart, low sample rates and the editor's layout.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "rate_sweep.h"
#include "tempo_host.h"

#include "effects/dsp/lfo.h"
#include "effects/wobblebox/plugin.h"
#include "signals.h"

#include <bit>
#include <complex>
#include <cstdint>
#include <numbers>

namespace fxrig {
namespace {

using namespace wobblebox;
using Complex = std::complex<double>;

// Square LFO at about 2.5 Hz, deep, a middle cutoff and strong resonance.
const Settings kHeavy = {{kShape, 0.5f}, {kRate, 0.35f}, {kDepth, 0.95f}, {kCut, 0.7f}, {kRes, 0.75f}};

struct WobbleboxCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Wobblebox, EffectConformance, WobbleboxCase);

TEST(WobbleboxIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Wobblebox", vstFourCC('-', 'Q', '^', 'N'), 2, 7, "q24"});
    EXPECT_TRUE(plugin->forceHardClip);
    EXPECT_TRUE(plugin->watchTransport);
}

TEST(WobbleboxIdentity, DisplayTexts)
{
    const SyncedDisplayRow rows[] = {
        {kBypass, 0.0f, 0.0f, "false"},   {kShape, 0.3f, 0.0f, "30.0 %"},   {kShape, 1.0f, 0.0f, "100.0 %"},
        {kRate, 0.0f, 0.0f, "0.010 Hz"},  {kRate, 1.0f, 0.0f, "20.000 Hz"}, {kRate, 0.5f, 0.0f, "5.008 Hz"},
        {kRate, 0.5f, 1.0f, "1/2T"},      {kRate, 0.0f, 1.0f, "8/1"},       {kDepth, 0.5f, 0.0f, "0.0 %"},
        {kDepth, 1.0f, 0.0f, "+100.0 %"}, {kDepth, 0.0f, 0.0f, "-100.0 %"}, {kDepth, 0.75f, 0.0f, "+50.0 %"},
        {kCut, 1.0f, 0.0f, "20000 Hz"},   {kCut, 0.0f, 0.0f, "20 Hz"},      {kCut, 0.25f, 0.0f, "332 Hz"},
        {kRes, 0.25f, 0.0f, "25.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// With Depth at its centre the LFO does nothing and the cutoff is 20 + 19980*Cut^3 Hz.
// For small signals (no saturation) the ladder is four trapezoidal one-poles
// 1/(1 + j*tan(pi f/fs)/g) in a loop with feedback k: gain / ((1 + j t/g)^4 + k).
TEST(WobbleboxResponse, SmallSignalsSeeTheLadderClosedForm)
{
    struct Case {
        float cut, res;
    };
    constexpr double kFs = 44100.0;
    constexpr float kHeight = 1e-4f;
    for (const Case& c : {Case{1.0f, 0.0f}, {0.5f, 0.0f}, {0.3f, 0.5f}, {0.6f, 0.8f}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kCut, c.cut}, {kRes, c.res}, {kRate, 0.6f}});
        const Stereo out = render(*plugin, both(testsig::impulse(32768, 0, kHeight)), {512});
        const double cutoffHz = 20.0 + 19980.0 * c.cut * c.cut * c.cut;
        const double g = std::tan(std::numbers::pi * cutoffHz / kFs);
        const double k = c.res * 40.0 / 9.0;
        const double gain = 1.122018 + 2.5 * c.res;
        for (double hz : {50.0, 200.0, 1000.0, 2500.0, 5000.0, 12000.0}) {
            const Complex measured = responseAt(out.left, hz, kFs, kHeight);
            const Complex s(1.0, std::tan(std::numbers::pi * hz / kFs) / g);
            const Complex want = gain / (std::pow(s, 4) + k);
            EXPECT_LT(std::abs(measured - want), 2e-3 * std::max(1.0, std::abs(want)))
                << "Cut " << c.cut << ", Res " << c.res << " at " << hz << " Hz: " << std::abs(measured)
                << " vs " << std::abs(want);
        }
        EXPECT_EQ(out.left, out.right);
    }
}

// A 1 kHz tone through a 1 Hz LFO: where the LFO leaves the cutoff near 20 kHz the
// tone passes (+1 dB of output gain), where it pulls the cutoff to 20 Hz the four
// poles take it away. Positive depth closes the filter while the LFO is low, negative
// depth while it is high.
TEST(WobbleboxModulation, EachShapeAndDepthOpensAndClosesAtItsTimes)
{
    struct Case {
        const char* what;
        float shape, depth;
        double openFrom, openTo, closedFrom, closedTo; // seconds
    };
    const Case cases[] = {
        {"cosine, depth +100 %", 0.0f, 1.0f, 0.005, 0.03, 0.47, 0.53},
        {"cosine, depth -100 %", 0.0f, 0.0f, 0.47, 0.53, 0.005, 0.03},
        {"square (0.3), depth +100 %", 0.3f, 1.0f, 0.1, 0.45, 0.55, 0.95},
        {"ramp down (0.6), depth +100 %", 0.6f, 1.0f, 0.005, 0.1, 0.9, 0.99},
        {"cosine, depth 0", 0.0f, 0.5f, 0.4, 0.6, -1.0, -1.0},
    };
    constexpr double kFs = 44100.0;
    const std::vector<float> tone = testsig::sine(static_cast<int>(kFs), 1000.0, kFs, 0.01);
    auto levelDb = [&](const Stereo& out, double from, double to) {
        const int a = static_cast<int>(from * kFs), n = static_cast<int>((to - from) * kFs);
        return testsig::toDb(testsig::rms(out.left.data() + a, n) / testsig::rms(tone.data() + a, n));
    };
    for (const Case& c : cases) {
        // 0.01 + 19.99 v^2 = 1 Hz
        auto plugin =
            makePlugin<Plugin>(44100.0f, {{kShape, c.shape}, {kDepth, c.depth}, {kRate, 0.2225437f}});
        const Stereo out = render(*plugin, both(tone), {512});
        EXPECT_NEAR(levelDb(out, c.openFrom, c.openTo), 1.0, 0.6) << c.what;
        if (c.closedFrom >= 0.0) {
            EXPECT_LT(levelDb(out, c.closedFrom, c.closedTo), -40.0) << c.what;
        }
    }
}

// Sync takes the rate from the note table at the host's tempo, asked once per process
// call and only while synced; a transport start puts the LFO back at phase 0, the top
// of the square.
TEST(WobbleboxModulation, SyncedRateAndTransportRestart)
{
    struct Case {
        float sync, rate;
        double tempo;
        int denominator;
        double hz;
    };
    for (const Case& c :
         {Case{1.0f, 0.5f, 120.0, 4, 1.5}, {1.0f, 0.6f, 150.0, 8, 1.25}, {0.0f, 0.5f, 150.0, 8, 5.0075}}) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, c.sync}, {kRate, c.rate}});
        EXPECT_EQ(timeQueriesOver(*plugin, 100, c.tempo, c.denominator, 10), 10 * (c.sync > 0.0f ? 3 : 1))
            << "per process call the transport, and tempo and time signature when synced";
        EXPECT_NEAR(plugin->modulator().increment, c.hz / 44100.0 * 2.0 * std::numbers::pi, 1e-7) << c.hz;
    }

    // Square at 1 Hz: closed after 0.6 s, open again within milliseconds of a restart.
    const Settings square = {{kShape, 0.5f}, {kDepth, 1.0f}, {kRate, 0.2225437f}};
    const std::vector<float> tone = testsig::sine(44100, 1000.0, 44100.0, 0.01);
    for (bool restart : {false, true}) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, square);
        render(*plugin, both(std::vector<float>(tone.begin(), tone.begin() + 26460)), {512});
        hostClock().startPending = restart;
        const Stereo out = render(*plugin, both(std::vector<float>(tone.begin() + 26460, tone.end())), {512});
        const double level = testsig::toDb(testsig::rms(out.left.data() + 441, 1323) / 0.00707107);
        if (restart)
            EXPECT_NEAR(level, 1.0, 0.6);
        else
            EXPECT_LT(level, -40.0);
    }
}

// Where 20 kHz lies above half the sample rate the cutoff stops below the tangent's
// pole: the filter passes the band at its output gain instead of blowing up.
TEST(WobbleboxRobustness, FullCutAtLowSampleRatesStaysAStableLowPass)
{
    for (float rate : {22050.0f, 32000.0f}) {
        auto plugin = makePlugin<Plugin>(rate, {{kCut, 1.0f}});
        const std::vector<float> tone = testsig::sine(static_cast<int>(rate), 1000.0, rate, 0.1);
        const Stereo out = render(*plugin, both(tone), {512});
        ASSERT_TRUE(testsig::allFinite(out.left.data(), out.frames()));
        const double level = testsig::toDb(testsig::rms(out.left.data() + 4000, out.frames() - 4000) /
                                           testsig::rms(tone.data() + 4000, out.frames() - 4000));
        EXPECT_NEAR(level, 1.0, 0.3) << rate;
    }
}

// While the bypass and the resonance rest, whole calls run both channels of the ladder
// in SSE2 lanes: without feedback (the saturation then formed off the chain) and with
// it, the LFO still or sweeping, synced, the bypass settled on, a knob moved between
// calls (the depth or the cutoff, which the lanes follow, or the resonance, whose glide
// runs through single frames), in both precisions, they give what single frames give.
TEST(WobbleboxCalls, LanesGiveWhatSingleFramesGive)
{
    struct Row {
        const char* what;
        Settings settings;
        int knob;
        float moveTo;
    };
    const Row rows[] = {
        {"defaults, then a sweep", {}, kDepth, 0.8f},
        {"cosine sweep without feedback, then still",
         {{kDepth, 0.95f}, {kRate, 0.35f}, {kCut, 0.7f}},
         kDepth,
         0.5f},
        {"synced ramp, negative depth",
         {{kSync, 1.0f}, {kShape, 1.0f}, {kDepth, 0.1f}, {kRate, 0.8f}},
         kCut,
         0.4f},
        {"square sweep with feedback",
         {{kShape, 0.5f}, {kDepth, 0.95f}, {kCut, 0.7f}, {kRes, 0.75f}},
         kCut,
         0.2f},
        {"bypassed, low cut, Res moved", {{kBypass, 1.0f}, {kCut, 0.2f}}, kRes, 0.6f},
    };
    for (const Row& row : rows) {
        const auto make = [&] { return makePlugin<Plugin>(44100.0f, row.settings); };
        const auto between = [&](fx::PluginBase& plugin, int call) {
            if (call == 4)
                plugin.setParameter(row.knob, row.moveTo);
        };
        const std::vector<int> sizes = {1, 37, 512, 3, 256, 130, 2, 64, 700};
        expectCallsGiveWhatFramesGive<float, Plugin>(make, sizes, between, row.what);
        expectCallsGiveWhatFramesGive<double, Plugin>(make, sizes, between, row.what);
    }
}

// The lanes' rare branches against single frames, bit for bit (zeros' signs included):
// states dying out in silence and flushed, and a host's silence of -0 (on one channel,
// then both), without feedback and with it.
TEST(WobbleboxCalls, FlushedStatesAndNegativeZerosGiveWhatSingleFramesGive)
{
    constexpr int kPart = 3000;
    Stereo in = busyInput(5 * kPart);
    for (int i = kPart; i < 4 * kPart; ++i) {
        const auto f = static_cast<std::size_t>(i);
        in.left[f] = i < 2 * kPart ? 0.0f : -0.0f;
        in.right[f] = i < 3 * kPart ? 0.0f : -0.0f;
    }
    const auto bits = [](const std::vector<float>& x) {
        std::vector<std::uint32_t> b;
        for (float v : x)
            b.push_back(std::bit_cast<std::uint32_t>(v));
        return b;
    };
    for (const Settings& settings :
         {Settings{}, Settings{{kCut, 0.2f}}, Settings{{kCut, 0.2f}, {kRes, 0.75f}}}) {
        auto calls = makePlugin<Plugin>(44100.0f, settings);
        const Stereo whole = render(*calls, in, {512});
        auto frames = makePlugin<Plugin>(44100.0f, settings);
        Stereo single = in;
        float aux1 = 0.0f, aux2 = 0.0f;
        for (int at = 0; at < in.frames(); at += 512) {
            frames->startBlock(512);
            for (int i = at; i < std::min(at + 512, in.frames()); ++i) {
                const auto f = static_cast<std::size_t>(i);
                frames->processSample(&single.left[f], &single.right[f], &aux1, &aux2, i - at);
            }
            frames->endBlock();
        }
        EXPECT_EQ(bits(whole.left), bits(single.left)) << settings.size();
        EXPECT_EQ(bits(whole.right), bits(single.right)) << settings.size();
    }
}

TEST(WobbleboxEditor, ShapeSwitchShowsTheWaveThatSweeps)
{
    auto plugin = makePlugin<Plugin>();
    expectSwitchFollowsCuts(*plugin, kShape, {0.3f, 0.6f}, [](float v) {
        const dsp::LfoShape shape = lfoShape(v);
        return shape == dsp::LfoShape::Cosine ? 0 : shape == dsp::LfoShape::Square ? 1 : 2;
    });
}

TEST(WobbleboxEditor, ControlsDisplaysAndTheSyncedRateText)
{
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {{kBypass, 552, 8, 24, 24}, {kSync, 40, 88, 24, 24},
                                   {kShape, 40, 16, 24, 72},  {kRate, 128, 32, 64, 64},
                                   {kDepth, 216, 32, 64, 64}, {kCut, 304, 32, 64, 64},
                                   {kRes, 392, 32, 64, 64}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);
    auto* shape = dynamic_cast<vstgui::CVerticalSwitch*>(editor->control(kShape));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getHeightOfOneImage(), 72);
    editor->display(kRate)->setValue(1.0f);
    EXPECT_EQ(editor->display(kRate)->getText(), "20.000 Hz");
    editor->control(kSync)->setValue(1.0f);
    EXPECT_EQ(editor->display(kRate)->getText(), "1/32T");
}

// Full resonance at 20 kHz is left out: the ladder then oscillates by design at rates
// where 20 kHz lies well below Nyquist and not at the others, so it has no level to hold.
TEST(WobbleboxRates, CutAndResonanceAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"20 Hz", {{kCut, 0.0f}, {kRes, 0.0f}}},
        {"20 Hz resonant", {{kCut, 0.0f}, {kRes, 1.0f}}},
        {"20 kHz", {{kCut, 1.0f}, {kRes, 0.0f}}},
    };
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
