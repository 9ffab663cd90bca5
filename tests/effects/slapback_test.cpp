// The ping-pong delay: the shared conformance tests, its identity and texts, the echo
// pattern of the two taps across the width, the first echo against the filters' and
// the mix's closed forms, the synced time and the editor's synced display.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/slapback/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <bit>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

namespace fxrig {
namespace {

using namespace slapback;

struct SlapbackCase : EffectCase<Plugin> {
    static Settings heavy()
    {
        return {{kTime, 0.1f},  {kFeedback, 0.6f}, {kCutHP, 0.3f},
                {kCutLP, 0.7f}, {kWidth, 0.8f},    {kMix, 0.6f}};
    }
};

} // namespace
INSTANTIATE_TYPED_TEST_SUITE_P(Slapback, EffectConformance, SlapbackCase);
namespace {

TEST(SlapbackIdentity, NamePinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Slapback", vstFourCC('-', 'Q', '^', 'B'), 2, 8, nullptr});
    EXPECT_TRUE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
}

TEST(SlapbackTexts, HostDisplay)
{
    struct Row {
        int index;
        float value;
        bool sync;
        const char* text;
    };
    const Row rows[] = {
        {kTime, 0.0f, false, "10 ms"},      {kTime, 1.0f, false, "6000 ms"},
        {kTime, 0.6f, true, "1/4"},         {kTime, 1.0f, true, "1/1D"},
        {kFeedback, 0.5f, false, "50.0 %"}, {kCutHP, 0.0f, false, "10 Hz"},
        {kCutLP, 1.0f, false, "20000 Hz"},  {kWidth, 1.0f, false, "+100.0 %"},
        {kWidth, 0.0f, false, "-100.0 %"},  {kWidth, 0.5f, false, "0.0 %"},
        {kWidth, 0.75f, false, "+50.0 %"},  {kMix, 0.5f, false, "50.0 %"},
        {kSync, 1.0f, true, "true"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

int firstAbove(const std::vector<float>& x, float level)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > level)
            return static_cast<int>(i);
    return -1;
}

// An impulse of the input sum at frame 0 and lines of T frames: tap A at T, tap B at 2T
// (times f), A at 3T + 1 (f^2), B at 4T + 1 (f^3): each return from B into A adds a
// frame. At width w tap A sounds (0.5 - w) on the left and (0.5 + w) on the right,
// tap B the other way round.
TEST(SlapbackSignal, TapsAlternateAcrossTheWidth)
{
    constexpr int T = 3082; // 69.9 ms at 44.1 kHz
    struct Row {
        float width, feedback;
    };
    for (const Row r : {Row{1.0f, 0.5f}, Row{0.0f, 0.5f}, Row{0.5f, 0.7f}, Row{0.8f, 0.0f}}) {
        auto plugin = makePlugin<Plugin>(
            44100.0f,
            {{kTime, 0.1f}, {kFeedback, r.feedback}, {kWidth, r.width}, {kMix, 1.0f}, {kCutHP, 0.3f}});
        std::vector<float> x(5 * T, 0.0f);
        x[0] = 0.5f;
        const Stereo out = render(*plugin, Stereo{x, std::vector<float>(x.size(), 0.0f)});
        const double w = r.width - 0.5, f = r.feedback;
        EXPECT_EQ(std::min(firstAbove(out.left, 1e-5f), firstAbove(out.right, 1e-5f)), T) << r.width;
        // The first frames of each echo, as the tone filters shape them.
        const double tol = 1e-4 * std::fabs(out.left[T] + out.right[T]);
        for (int j = 0; j < 4; ++j) {
            const auto at = [&](const std::vector<float>& c, int n) { return static_cast<double>(c[n + j]); };
            const double tapA = at(out.left, T) + at(out.right, T); // (0.5 - w) + (0.5 + w) = 1
            EXPECT_NEAR(at(out.left, T), (0.5 - w) * tapA, tol) << r.width;
            EXPECT_NEAR(at(out.left, 2 * T), (0.5 + w) * f * tapA, tol) << r.width;
            EXPECT_NEAR(at(out.right, 2 * T), (0.5 - w) * f * tapA, tol) << r.width;
            EXPECT_NEAR(at(out.left, 3 * T + 1) + at(out.right, 3 * T + 1), f * f * tapA, tol) << r.width;
            EXPECT_NEAR(at(out.left, 4 * T + 1), (0.5 + w) * f * f * f * tapA, tol) << r.width;
        }
    }
}

// A sine on both inputs enters the lines twice over; with no feedback and the taps in
// the middle each side hears cos(a) x + sin(a) H x, H the delayed high-pass and low-pass.
TEST(SlapbackSignal, FirstEchoMatchesFiltersAndMixClosedForms)
{
    using C = std::complex<double>;
    constexpr double kRate = 44100.0;
    for (const auto& [hpV, lpV, mixV] : {std::tuple{0.0f, 1.0f, 1.0f}, {0.3f, 0.6f, 0.3f}}) {
        const double hpHz = hpV * hpV * hpV * 19990.0 + 10.0, lpHz = lpV * lpV * lpV * 19990.0 + 10.0;
        const double a = mixV * std::numbers::pi / 2.0;
        for (double f : {300.0, 1050.0, 6300.0}) {
            auto plugin = makePlugin<Plugin>(44100.0f, {{kCutHP, hpV}, {kCutLP, lpV}, {kMix, mixV}});
            const std::vector<float> x = testsig::sine(12000, f, kRate, 0.4);
            const Stereo out = render(*plugin, both(x));
            const double k = std::tan(std::numbers::pi * f / kRate);
            const C sHp(0.0, k / std::tan(std::numbers::pi * hpHz / kRate));
            const C sLp(0.0, k / std::tan(std::numbers::pi * lpHz / kRate));
            const C h = sHp * sHp / (sHp * sHp + std::numbers::sqrt2 * sHp + 1.0) /
                        (sLp * sLp + std::numbers::sqrt2 * sLp + 1.0) *
                        std::polar(1.0, -2.0 * std::numbers::pi * f / kRate * 441.0);
            const double expected = 0.4 * std::abs(std::cos(a) + std::sin(a) * h);
            EXPECT_NEAR(testsig::magnitudeAt(out.left, f, kRate, 4000), expected, 1e-3 * expected) << f;
            EXPECT_NEAR(testsig::magnitudeAt(out.right, f, kRate, 4000), expected, 1e-3 * expected) << f;
        }
    }
}

TEST(SlapbackSignal, MixZeroIsTheInput)
{
    const Stereo in = busyInput(8000);
    auto plugin = makePlugin<Plugin>(44100.0f, {{kMix, 0.0f}, {kFeedback, 0.8f}});
    const Stereo out = render(*plugin, in);
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// With no tempo from the host: 120 BPM, so "1/4" is 500 ms between the echoes.
TEST(SlapbackSignal, SyncedTimeIsANoteAtTheHostTempo)
{
    auto plugin = makePlugin<Plugin>(
        44100.0f, {{kSync, 1.0f}, {kTime, 0.6f}, {kFeedback, 0.5f}, {kWidth, 1.0f}, {kMix, 1.0f}});
    const Stereo out = render(*plugin, Stereo{testsig::impulse(46000), std::vector<float>(46000, 0.0f)});
    EXPECT_EQ(plugin->line(0).length, 22050);
    EXPECT_EQ(plugin->line(1).length, 22050);
    EXPECT_EQ(firstAbove(out.right, 1e-5f), 22050);
    EXPECT_EQ(firstAbove(out.left, 1e-5f), 44100);
}

// The Time display follows the Sync switch on screen.
TEST(SlapbackEditor, TimeDisplayFollowsTheSyncSwitch)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kTime, 0.6f}});
    vstgui::AEffGUIEditor* editor = dynamic_cast<fx::EditorBase*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
    auto* base = static_cast<fx::EditorBase*>(editor);
    int parentWindow = 0;
    ASSERT_TRUE(editor->open(&parentWindow));
    EXPECT_EQ(base->display(kTime)->getText(), "2166 ms");
    plugin->setParameter(kSync, 1.0f);
    editor->idle();
    EXPECT_EQ(base->display(kTime)->getText(), "1/4");
    editor->close();
}

// Samples of a whole-call test: noise with non-finite, huge, denormal and signed-zero
// samples, then silence long enough for the tone sections to decay through the flush of
// tiny states into exact zeros.
std::vector<double> wholeCallInput(int seed, double scale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, 1e-40f, -0.0f};
    const std::vector<float> noise = testsig::noise(40000, seed, 0.5);
    std::vector<double> x(noise.size() + 100000, 0.0);
    for (std::size_t i = 0; i < noise.size(); ++i)
        x[i] = noise[i] * scale * (1.0 + 1e-9 * static_cast<double>(i % 7)); // not all floats
    for (std::size_t k = 0; k < std::size(specials); ++k)
        x[5000 + 3001 * k + static_cast<std::size_t>(seed)] = specials[k];
    return x;
}

// While the knobs rest a call runs whole wherever the lines hold a chunk and the tone
// sections stay in the float form (processCall answers true; at 22.05 kHz the 10 ms lines
// are shorter, at 192 kHz the 10 Hz high-passes run wide, and it answers false), and it
// gives the samples of single frames through processSample bit for bit: across rates,
// settings, the bypass, both precisions and calls of many sizes, and after the tone and
// the mix go to new settings (where the first refresh at rest changes the sections).
TEST(SlapbackCalls, WholeCallsAtRestGiveTheFramesBits)
{
    struct Case {
        float rate;
        Settings settings;
        bool whole;
    };
    const Case cases[] = {
        {44100.0f, {}, true},
        {48000.0f, {{kTime, 0.1f}, {kFeedback, 0.9f}, {kCutHP, 0.3f}, {kCutLP, 0.6f}, {kWidth, 0.1f}}, true},
        {96000.0f, {{kFeedback, 0.5f}}, true},
        {192000.0f, {}, false},
        {192000.0f, {{kCutHP, 0.2f}, {kFeedback, 0.3f}}, true},
        {22050.0f, {}, false},
        {44100.0f, {{kBypass, 1.0f}, {kFeedback, 0.7f}}, true},
        {44100.0f, {{kMix, 0.0f}, {kWidth, 1.0f}}, true},
        {44100.0f, {{kMix, 1.0f}, {kWidth, 0.0f}, {kFeedback, 1.0f}}, true},
        {44100.0f, {{kSync, 1.0f}, {kTime, 0.6f}, {kFeedback, 0.5f}}, true},
    };
    constexpr int kSizes[] = {512, 1, 37, 256, 513, 100, 64, 4096, 255, 257};
    for (const Case& c : cases) {
        for (const bool doubles : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " Hz, case " << (&c - cases) << (doubles ? ", double" : ", float"));
            const std::vector<double> inL = wholeCallInput(3, 1.0), inR = wholeCallInput(5, 0.8);
            auto calls = makePlugin<Plugin>(c.rate, c.settings);
            auto single = makePlugin<Plugin>(c.rate, c.settings);
            // The tone and the mix to new settings, gliding or (a reload) at once, and to
            // rest again (the low cut by little: 10 Hz at 192 kHz stays wide).
            expectCallsGiveTheFramesBits(*calls, *single, inL, inR, doubles, kSizes, {20000, 4000, 4},
                                         [](Plugin& p, int move) {
                                             p.setParameter(kCutHP, p.lawValue(kCutHP) + 0.005f);
                                             p.setParameter(kCutLP, move % 2 ? 0.8f : 0.75f);
                                             p.setParameter(kWidth, move % 2 ? 0.7f : 0.3f);
                                             p.setParameter(kMix, move % 2 ? 0.4f : 0.45f);
                                             if (move >= 2)
                                                 p.applyAllParameters();
                                         });
            std::vector<float> l(512, 0.25f), r(512, -0.25f);
            float* io[2] = {l.data(), r.data()};
            EXPECT_EQ(calls->processCall(io, io, 512), c.whole);
        }
    }
}

// The echoes alone, their tone filters at their ends.
TEST(SlapbackRates, ToneFiltersAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = cutsAtTheirEnds({{kMix, 1.0f}}, kCutHP, kCutLP);
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
