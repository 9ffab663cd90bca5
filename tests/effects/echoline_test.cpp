// The stereo delay: the shared conformance tests, its identity and texts, the delay in
// samples under Sync and Link, the response of the echo path against the filters'
// closed forms, feedback per echo, the length rule, the capacity at a slow host tempo,
// and the editor's Link/Sync flags.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/echoline/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <limits>
#include <numbers>

namespace fxrig {
namespace {

using namespace echoline;

struct EcholineCase : EffectCase<Plugin> {
    // Two different times with feedback, both filters inside the band, width and mix
    // away from their ends.
    static Settings heavy()
    {
        return {{kLTime, 0.1f}, {kLFBack, 0.6f}, {kRTime, 0.15f}, {kRFBack, 0.4f},
                {kCutHP, 0.3f}, {kCutLP, 0.7f},  {kWidth, 0.6f},  {kMix, 0.6f}};
    }
};

} // namespace
INSTANTIATE_TYPED_TEST_SUITE_P(Echoline, EffectConformance, EcholineCase);
namespace {

// The echo path alone: full wet, channels apart, filters at their ends.
const Settings kWetOnly = {{kMix, 1.0f}, {kWidth, 1.0f}, {kCutHP, 0.0f}, {kCutLP, 1.0f}};

Settings with(Settings base, const Settings& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

int firstAbove(const std::vector<float>& x, float level)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > level)
            return static_cast<int>(i);
    return -1;
}

double rmsOf(const std::vector<float>& x, int from, int frames)
{
    return testsig::rms(x.data() + from, frames);
}

TEST(EcholineIdentity, NamePinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Echoline", vstFourCC('-', 'Q', '^', 'A'), 2, 11, nullptr});
    EXPECT_TRUE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
}

TEST(EcholineTexts, HostDisplayFollowsSyncAndLink)
{
    struct Row {
        int index;
        float value;
        bool link, sync;
        const char* text;
    };
    const Row rows[] = {
        {kLTime, 0.0f, false, false, "10 ms"},
        {kLTime, 1.0f, false, false, "6000 ms"},
        {kLTime, 0.6f, false, true, "1/4"},
        {kLTime, 1.0f, true, true, "1/1D"}, // the left time stays shown under Link
        {kLTime, 0.0f, false, true, "1/32T"},
        {kLFBack, 0.25f, true, false, "25.0 %"},
        {kRTime, 0.6f, true, true, "Inactive"},
        {kRTime, 0.6f, false, true, "1/4"},
        {kRTime, 1.0f, false, false, "6000 ms"},
        {kRFBack, 0.25f, false, false, "25.0 %"},
        {kRFBack, 0.25f, true, false, "Inactive"},
        {kCutHP, 0.0f, false, false, "10 Hz"},
        {kCutHP, 1.0f, false, false, "20000 Hz"},
        {kCutLP, 0.5f, false, false, "2509 Hz"},
        {kWidth, 1.0f, false, false, "100.0 %"},
        {kMix, 0.5f, false, false, "50.0 %"},
        {kLink, 1.0f, false, false, "true"},
        {kSync, 0.0f, false, false, "false"},
    };
    auto plugin = makePlugin<Plugin>();
    for (const Row& r : rows) {
        plugin->setParameter(kLink, r.link ? 1.0f : 0.0f);
        plugin->setParameter(kSync, r.sync ? 1.0f : 0.0f);
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value << " link " << r.link
                                   << " sync " << r.sync;
    }
}

// An impulse on both inputs: each channel's first echo comes after its line's length,
// trunc(ms * 0.001 * rate).
TEST(EcholineSignal, DelayInSamplesFollowsTimeSyncAndLink)
{
    struct Row {
        float rate;
        Settings settings;
        int left, right;
    };
    const Row rows[] = {
        {44100.0f, {}, 441, 441},                                  // 10 ms both
        {48000.0f, {{kLTime, 0.1f}, {kRTime, 0.2f}}, 3355, 11980}, // 69.9 ms, 249.6 ms
        {48000.0f, {{kLTime, 0.1f}, {kRTime, 0.2f}, {kLink, 1.0f}}, 3355, 3355},
        {44100.0f, {{kSync, 1.0f}, {kLTime, 0.6f}, {kRTime, 0.47f}}, 22050, 16537}, // 1/4, 1/8D at 120
    };
    for (const Row& r : rows) {
        auto plugin = makePlugin<Plugin>(r.rate, with(kWetOnly, r.settings));
        const Stereo out = render(*plugin, both(testsig::impulse(23000)));
        EXPECT_EQ(firstAbove(out.left, 1e-4f), r.left) << r.rate;
        EXPECT_EQ(firstAbove(out.right, 1e-4f), r.right) << r.rate;
    }
}

// Bilinear Butterworth sections: the analog prototype at the warped frequency.
std::complex<double> echoPathResponse(double f, double fs, double hpHz, double lpHz, int delay)
{
    using C = std::complex<double>;
    const double k = std::tan(std::numbers::pi * f / fs);
    const C sHp(0.0, k / std::tan(std::numbers::pi * hpHz / fs));
    const C sLp(0.0, k / std::tan(std::numbers::pi * lpHz / fs));
    const double d = std::numbers::sqrt2;
    const C hp = sHp * sHp / (sHp * sHp + d * sHp + 1.0);
    const C lp = 1.0 / (sLp * sLp + d * sLp + 1.0);
    return hp * lp * std::polar(1.0, -2.0 * std::numbers::pi * f / fs * delay);
}

// A sine on the left input only: the left output is cos(a) x + sin(a)(0.5 + w) H x and
// the right sin(a)(0.5 - w) H x, with H the delayed high-pass and low-pass.
TEST(EcholineSignal, EchoPathMatchesFiltersWidthAndMixClosedForms)
{
    const float hpV = 0.3f, lpV = 0.6f, widthV = 0.7f, mixV = 0.3f;
    const double hpHz = hpV * hpV * hpV * 19990.0 + 10.0, lpHz = lpV * lpV * lpV * 19990.0 + 10.0;
    const double a = mixV * std::numbers::pi / 2.0, w = widthV * 0.5;
    constexpr double kRate = 44100.0;
    for (double f : {300.0, 1050.0, 4410.0, 6300.0}) {
        auto plugin =
            makePlugin<Plugin>(44100.0f, {{kCutHP, hpV}, {kCutLP, lpV}, {kWidth, widthV}, {kMix, mixV}});
        const std::vector<float> x = testsig::sine(12000, f, kRate);
        const Stereo out = render(*plugin, Stereo{x, std::vector<float>(x.size())});
        const std::complex<double> h = echoPathResponse(f, kRate, hpHz, lpHz, 441);
        const double left = std::abs(std::cos(a) + std::sin(a) * (0.5 + w) * h);
        const double right = std::abs(std::sin(a) * (0.5 - w) * h);
        EXPECT_NEAR(testsig::magnitudeAt(out.left, f, kRate, 4000), left, 1e-3 * left) << f;
        EXPECT_NEAR(testsig::magnitudeAt(out.right, f, kRate, 4000), right, 1e-3 * right) << f;
    }
}

TEST(EcholineSignal, MixZeroIsTheInputAndWidthZeroIsMono)
{
    const Stereo in = busyInput(8000);
    auto dry = makePlugin<Plugin>(44100.0f, {{kMix, 0.0f}, {kLFBack, 0.7f}});
    const Stereo out = render(*dry, in);
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);

    // Both channels carry (wL + wR)/2; only the dry leak of cos(pi/2) tells them apart.
    auto mono = makePlugin<Plugin>(44100.0f, {{kMix, 1.0f}, {kWidth, 0.0f}, {kRTime, 0.3f}});
    const Stereo wet = render(*mono, in);
    double largest = 0.0;
    for (int i = 0; i < wet.frames(); ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(wet.left[static_cast<std::size_t>(i)]) -
                                              wet.right[static_cast<std::size_t>(i)]));
    EXPECT_LT(largest, 1e-7);
    EXPECT_GT(rmsOf(wet.left, 2000, 6000), 0.05);
}

// A 10 ms burst: the k-th echo is the first times the feedback to the power k - 1 (the
// tone filters shape every echo alike; a low cut at 550 Hz ends each one within its
// window). Under Link the right line echoes with the left feedback.
TEST(EcholineSignal, EachEchoIsTheLastTimesTheFeedback)
{
    struct Row {
        Settings settings;
        double left, right; // the feedbacks heard
    };
    const Row rows[] = {
        {{{kLFBack, 0.5f}, {kRFBack, 0.25f}}, 0.5, 0.25},
        {{{kLFBack, 1.0f}, {kRFBack, 0.8f}}, 1.0, 0.8},
        {{{kLFBack, 0.5f}, {kRFBack, 0.25f}, {kRTime, 0.5f}, {kLink, 1.0f}}, 0.5, 0.5},
        // A hand-edited preset: beyond 1 counts as 1, not a number as the default 0.
        {{{kLFBack, 5.0f}, {kRFBack, std::numeric_limits<float>::quiet_NaN()}}, 1.0, 0.0},
    };
    constexpr int kEcho = 3082; // 69.9 ms at 44.1 kHz
    for (const Row& r : rows) {
        auto plugin = makePlugin<Plugin>(
            44100.0f, with(kWetOnly, with({{kLTime, 0.1f}, {kRTime, 0.1f}, {kCutHP, 0.3f}}, r.settings)));
        const std::vector<float> burst = testsig::sine(441, 1050.0, 44100.0, 0.5);
        std::vector<float> x(kEcho * 6, 0.0f);
        std::copy(burst.begin(), burst.end(), x.begin());
        const Stereo out = render(*plugin, both(x));
        const double firstL = rmsOf(out.left, kEcho, 600), firstR = rmsOf(out.right, kEcho, 600);
        ASSERT_GT(firstL, 0.1);
        ASSERT_GT(firstR, 0.1);
        for (int k = 2; k <= 5; ++k) {
            EXPECT_NEAR(rmsOf(out.left, k * kEcho, 600) / firstL, std::pow(r.left, k - 1), 1e-3)
                << "echo " << k;
            EXPECT_NEAR(rmsOf(out.right, k * kEcho, 600) / firstR, std::pow(r.right, k - 1), 1e-3)
                << "echo " << k;
        }
    }
}

// Feedback 1: the echoes keep sounding. A time knob moved by less than a sample keeps
// them; a move that changes the length empties the line at once.
TEST(EcholineSignal, OnlyALengthChangeEmptiesTheLine)
{
    // A low cut at 550 Hz lets the filters' own tail die within a few dozen frames.
    auto plugin = makePlugin<Plugin>(
        44100.0f, with(kWetOnly, {{kLTime, 0.1f}, {kLFBack, 1.0f}, {kLink, 1.0f}, {kCutHP, 0.3f}}));
    constexpr int kEcho = 3082;
    std::vector<float> x(kEcho * 3, 0.0f);
    x[0] = 0.5f;
    render(*plugin, both(x));
    plugin->setParameter(kLTime, std::nextafter(0.1f, 1.0f)); // 69.900010 ms: still 3082 samples
    Stereo out = render(*plugin, both(std::vector<float>(kEcho * 3, 0.0f)));
    EXPECT_GT(testsig::peak(out.left.data(), out.frames()), 0.3) << "the echoes go on";

    plugin->setParameter(kLTime, 0.11f); // 82.48 ms: another length
    out = render(*plugin, both(std::vector<float>(kEcho * 3, 0.0f)));
    EXPECT_LT(testsig::peak(out.left.data(), out.frames()), 1e-6);
    EXPECT_EQ(plugin->line(0).length, 3637);
}

VstTimeInfo slowTempo{};

VstIntPtr VST_CALLBACK slowHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&slowTempo);
    return 0;
}

// "1/1D" at 40 BPM lasts 9 s: the line stops at its 6 s capacity, at any rate.
TEST(EcholineSignal, ALongSyncedTimeStopsAtTheCapacity)
{
    slowTempo.tempo = 40.0;
    slowTempo.timeSigDenominator = 4;
    for (float rate : {22050.0f, 44100.0f}) {
        isolateSettings();
        Plugin plugin(&slowHost);
        plugin.setSampleRate(rate);
        for (const auto& [i, v] : with(kWetOnly, {{kSync, 1.0f}, {kLTime, 1.0f}, {kLink, 1.0f}}))
            plugin.setParameter(i, v);
        plugin.resume();
        const int capacity = static_cast<int>(rate * 6.0f);
        const Stereo out = render(plugin, both(testsig::impulse(capacity + 100)));
        EXPECT_EQ(plugin.line(0).capacity, capacity);
        EXPECT_EQ(firstAbove(out.left, 1e-4f), capacity) << rate;
        EXPECT_EQ(firstAbove(out.right, 1e-4f), capacity) << rate;
    }
}

// At 32 kHz the top of both cutoff laws (20 kHz) lies above half the rate; the
// sections stay stable there.
TEST(EcholineSignal, CutoffsAboveHalfTheRateStayStable)
{
    auto plugin =
        makePlugin<Plugin>(32000.0f, {{kCutHP, 1.0f}, {kCutLP, 1.0f}, {kLFBack, 0.9f}, {kMix, 1.0f}});
    const Stereo out = render(*plugin, busyInput(32000), {256});
    EXPECT_TRUE(testsig::allFinite(out.left.data(), out.frames()));
    EXPECT_LT(testsig::peak(out.left.data(), out.frames()), 1.0);
    EXPECT_LT(testsig::peak(out.right.data(), out.frames()), 1.0);
}

// The editor's R Time and R FBack displays read Inactive under Link, the times show
// note values under Sync; the flags follow the host while the window is open and are
// read from the switches at every opening.
TEST(EcholineEditor, DisplaysFollowTheLinkAndSyncFlags)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kLTime, 0.6f}, {kRTime, 1.0f}, {kRFBack, 0.25f}});
    auto* editor = dynamic_cast<Editor*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
    int parentWindow = 0;
    ASSERT_TRUE(editor->open(&parentWindow));
    auto texts = [&] {
        editor->idle();
        return std::vector<std::string>{
            editor->display(kLTime)->getText(), editor->display(kRTime)->getText(),
            editor->display(kRFBack)->getText(), editor->display(kLFBack)->getText()};
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(), (Texts{"2166 ms", "6000 ms", "25.0 %", "0.0 %"}));
    plugin->setParameter(kLink, 1.0f);
    EXPECT_EQ(texts(), (Texts{"2166 ms", "Inactive", "Inactive", "0.0 %"}));
    plugin->setParameter(kSync, 1.0f);
    EXPECT_EQ(texts(), (Texts{"1/4", "Inactive", "Inactive", "0.0 %"}));
    editor->close();

    // Changed while closed: the next opening reads the switches.
    plugin->setParameter(kLink, 0.0f);
    ASSERT_TRUE(editor->open(&parentWindow));
    EXPECT_EQ(texts(), (Texts{"1/4", "1/1D", "25.0 %", "0.0 %"}));
    editor->close();
}

// While the knobs rest a call runs whole (at 192 kHz the 10 Hz high-passes run in double
// precision and every call runs frame by frame), and gives the samples of single frames
// through processSample: lines in step and apart, under Link and Sync, lines shorter
// than a chunk (at 22.05 kHz, and three frames long at 300 Hz), the bypass, the mix's
// ends and feedback 1; on noise with strays, then silence long enough for the tone
// sections to decay through the flush of tiny states into exact zeros.
TEST(EcholineCalls, WholeCallsAtRestGiveTheFramesBits)
{
    Stereo input = withStrays(busyInput(30000));
    input.left.resize(130000, 0.0f);
    input.right.resize(130000, 0.0f);
    const Settings apart = {{kLTime, 0.1f}, {kRTime, 0.15f}, {kLFBack, 0.6f}, {kRFBack, 0.9f},
                            {kCutHP, 0.3f}, {kCutLP, 0.7f},  {kWidth, 0.3f}};
    const WholeCallCase cases[] = {
        {"defaults", {}, input},
        {"lines apart", apart, input, 48000.0f},
        {"link", {{kLink, 1.0f}, {kRTime, 0.5f}, {kRFBack, 0.3f}, {kLFBack, 1.0f}}, input},
        {"sync", {{kSync, 1.0f}, {kLTime, 0.6f}, {kRTime, 0.47f}, {kLFBack, 0.5f}}, input},
        {"short lines", {{kRTime, 0.05f}, {kRFBack, 0.5f}}, input, 22050.0f},
        {"lines of three frames", {{kRTime, 0.1f}, {kLFBack, 0.7f}}, input, 300.0f},
        {"bypassed", {{kBypass, 1.0f}, {kLFBack, 0.7f}}, input},
        {"dry, mono", {{kMix, 0.0f}, {kWidth, 0.0f}, {kLFBack, 0.4f}}, input},
        {"wet", {{kMix, 1.0f}, {kWidth, 0.6f}, {kCutLP, 0.4f}}, input, 96000.0f},
        {"wide high-passes", {}, input, 192000.0f, false},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c, {{kCutHP, 0.2f}, {kLTime, 0.2f}, {kMix, 0.8f}});
}

// The delayed signal alone, its tone filters at their ends.
TEST(EcholineRates, ToneFiltersAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = cutsAtTheirEnds({{kMix, 1.0f}}, kCutHP, kCutLP);
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
