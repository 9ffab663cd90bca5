// The multimode filter: the shared conformance tests, identity and display texts, the
// editor's rows, every mode and slope against the Butterworth design (with the exact
// thresholds of the two four-way switches), and a cutoff past half the sample rate.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/sieve/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <numbers>

namespace fxrig {
namespace {

using namespace sieve;
using Complex = std::complex<double>;

struct SieveCase : EffectCase<Plugin> {
    // The steepest band-pass, away from the default cutoff.
    static Settings heavy() { return {{kMode, 0.6f}, {kSlope, 1.0f}, {kCut, 0.4f}}; }
    // A low-pass that takes the chord's and the noise's highs away.
    static Settings glide() { return {{kSlope, 0.5f}, {kCut, 0.3f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Sieve, EffectConformance, SieveCase);

TEST(SieveIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Sieve", vstFourCC('-', 'Q', '^', 'D'), 2, 4, "q14"});
    char text[65] = {};
    plugin->getProductString(text);
    EXPECT_STREQ(text, "MF Sieve");
}

TEST(SieveIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},     {kMode, 0.0f, "LowPass"},     {kMode, 0.25f, "HighPass"},
        {kMode, 0.5f, "BandPass"},    {kMode, 0.7499f, "BandPass"}, {kMode, 0.75f, "BandStop"},
        {kMode, 1.0f, "BandStop"},    {kSlope, 0.0f, "12 dB/oct"},  {kSlope, 0.25f, "24 dB/oct"},
        {kSlope, 0.74f, "36 dB/oct"}, {kSlope, 0.75f, "48 dB/oct"}, {kCut, 0.0f, "10 Hz"},
        {kCut, 0.5f, "2509 Hz"},      {kCut, 1.0f, "20000 Hz"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(SieveEditor, ControlsWhereThePanelPutsThem)
{
    const ControlPlace places[] = {{kBypass, 224, 156, 24, 24},
                                   {kCut, 24, 32, 64, 64},
                                   {kMode, 112, 32, 24, 96},
                                   {kSlope, 224, 32, 24, 96}};
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectSurface(*editor, 312, 200);
    expectControlsAt(*editor, kParams, places, OtherDisplays::absent);
    auto* mode = dynamic_cast<vstgui::CVerticalSwitch*>(editor->control(kMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getHeightOfOneImage(), 96);
    expectOneMenuAt(*editor, vstgui::CRect(36, 140, 76, 156));
}

TEST(SieveEditor, ModeAndSlopeSwitchesShowWhatFilters)
{
    auto plugin = makePlugin<Plugin>();
    expectSwitchFollowsCuts(*plugin, kMode, {0.25f, 0.5f, 0.75f}, fourWayStep);
    expectSwitchFollowsCuts(*plugin, kSlope, {0.25f, 0.5f, 0.75f}, fourWayStep);
}

// ---- responses against the design ----

constexpr double kRate = 44100.0;

// One section of the mode at cutoff fc, the analogue prototype at f through the
// bilinear transform's warping; damping sqrt(2).
Complex section(int mode, double f, double fc)
{
    const Complex s = warpedS(f, fc, kRate);
    const Complex den = s * s + std::numbers::sqrt2 * s + 1.0;
    switch (mode) {
    case kLowPass:
        return 1.0 / den;
    case kHighPass:
        return s * s / den;
    case kBandPass:
        return std::numbers::sqrt2 * s / den;
    default:
        return (s * s + 1.0) / den;
    }
}

// Each mode with 1..4 identical sections in series, the switch values at and just
// under their thresholds.
TEST(SieveResponse, EveryModeAndSlopeFollowsTheButterworthDesign)
{
    struct Case {
        float mode, slope, cut;
        int expectedMode, sections;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, kLowPass, 1},       {0.0f, 1.0f, 0.5f, kLowPass, 4},
        {0.2499f, 0.7499f, 0.3f, kLowPass, 3}, {0.25f, 0.75f, 0.5f, kHighPass, 4},
        {0.4f, 0.0f, 0.3f, kHighPass, 1},      {0.5f, 0.25f, 0.5f, kBandPass, 2},
        {0.7f, 0.0f, 0.3f, kBandPass, 1},      {0.75f, 0.5f, 0.5f, kBandStop, 3},
        {1.0f, 0.0f, 0.3f, kBandStop, 1},
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(static_cast<float>(kRate),
                                         {{kMode, c.mode}, {kSlope, c.slope}, {kCut, c.cut}});
        const Stereo out = render(*plugin, both(testsig::impulse(16384, 0, 0.1f)));
        const double fc = static_cast<double>(c.cut) * c.cut * c.cut * 19990.0 + 10.0;
        for (double f : {60.0, 200.0, 549.73, 1000.0, 2508.75, 5000.0, 10000.0, 18000.0}) {
            const double expected =
                testsig::toDb(std::pow(std::abs(section(c.expectedMode, f, fc)), c.sections));
            if (expected < -60.0)
                EXPECT_LT(responseDb(out.left, f, kRate, 0.1), -55.0)
                    << c.mode << "/" << c.slope << " at " << f;
            else
                EXPECT_NEAR(responseDb(out.left, f, kRate, 0.1), expected, 0.02)
                    << c.mode << "/" << c.slope << " at " << f;
        }
        EXPECT_EQ(out.left, out.right);
    }
}

// The cutoff's own tone: 3 dB down through one low-pass section, 12 dB through four.
TEST(SieveResponse, ASineAtTheCutoffLosesThreeDecibelsPerSection)
{
    for (auto [slope, loss] : {std::pair{0.0f, 3.01}, {1.0f, 12.04}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kSlope, slope}});
        const Stereo out = render(*plugin, both(testsig::sine(44100, 2508.75, 44100.0, 0.5)));
        EXPECT_NEAR(testsig::toDb(testsig::magnitudeAt(out.left, 2508.75, 44100.0, 4410) / 0.5), -loss, 0.02);
    }
}

// Only the selected cascade runs: one left aside keeps its histories and refresh counter
// and resumes from them, as if the stretch in another mode had never been.
TEST(SieveState, ACascadeLeftAsideResumesWhereItWasLeft)
{
    const Stereo in{testsig::noise(12000, 3, 0.5), testsig::noise(12000, 5, 0.5)};
    const Stereo first = slice(in, 0, 3000), middle = slice(in, 3000, 8000), last = slice(in, 8000, 12000);
    const Settings lowPass = {{kMode, 0.0f}, {kSlope, 0.5f}, {kCut, 0.4f}};

    auto switched = makePlugin<Plugin>(44100.0f, lowPass);
    render(*switched, first, {512});
    switched->setParameter(kMode, 0.6f);
    switched->setParameter(kSlope, 1.0f);
    render(*switched, middle, {512});
    switched->setParameter(kMode, 0.0f);
    switched->setParameter(kSlope, 0.5f);
    switched->suspend(); // the cutoff's smoother jumps back onto its target
    const Stereo resumed = render(*switched, last, {512});

    auto straight = makePlugin<Plugin>(44100.0f, lowPass);
    render(*straight, first, {512});
    straight->suspend();
    const Stereo expected = render(*straight, last, {512});
    EXPECT_EQ(firstDifference(resumed.left, expected.left), -1);
    EXPECT_EQ(firstDifference(resumed.right, expected.right), -1);
}

// At 32 kHz the top of the range (20 kHz) lies beyond half the sample rate; every mode
// stays stable there.
TEST(SieveRobustness, CutoffPastHalfTheRateStaysStable)
{
    for (float mode : {0.0f, 0.3f, 0.6f, 0.9f}) {
        auto plugin = makePlugin<Plugin>(32000.0f, {{kMode, mode}, {kSlope, 1.0f}, {kCut, 1.0f}});
        const Stereo in{testsig::noise(16000, 3, 0.3), testsig::noise(16000, 5, 0.3)};
        const Stereo out = render(*plugin, in, {512});
        ASSERT_TRUE(testsig::allFinite(out.left.data(), out.frames())) << mode;
        EXPECT_LT(testsig::peak(out.left.data() + 8000, 8000), 1.0) << mode;
    }
}

TEST(SieveRates, EveryModeAndSlopeHoldsItsLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"low-pass 12 dB 10 Hz", {{kMode, 0.0f}, {kSlope, 0.0f}, {kCut, 0.0f}}},
        {"low-pass 48 dB 10 Hz", {{kMode, 0.0f}, {kSlope, 1.0f}, {kCut, 0.0f}}},
        {"low-pass 12 dB 20 kHz", {{kMode, 0.0f}, {kSlope, 0.0f}, {kCut, 1.0f}}},
        {"low-pass 48 dB 20 kHz", {{kMode, 0.0f}, {kSlope, 1.0f}, {kCut, 1.0f}}},
        {"high-pass 12 dB 10 Hz", {{kMode, 0.3f}, {kSlope, 0.0f}, {kCut, 0.0f}}},
        {"high-pass 48 dB 10 Hz", {{kMode, 0.3f}, {kSlope, 1.0f}, {kCut, 0.0f}}},
        {"high-pass 12 dB 20 kHz", {{kMode, 0.3f}, {kSlope, 0.0f}, {kCut, 1.0f}}},
        {"high-pass 48 dB 20 kHz", {{kMode, 0.3f}, {kSlope, 1.0f}, {kCut, 1.0f}}},
        {"band-pass 12 dB 10 Hz", {{kMode, 0.6f}, {kSlope, 0.0f}, {kCut, 0.0f}}},
        {"band-pass 48 dB 10 Hz", {{kMode, 0.6f}, {kSlope, 1.0f}, {kCut, 0.0f}}},
        {"band-pass 12 dB 20 kHz", {{kMode, 0.6f}, {kSlope, 0.0f}, {kCut, 1.0f}}},
        {"band-pass 48 dB 20 kHz", {{kMode, 0.6f}, {kSlope, 1.0f}, {kCut, 1.0f}}},
        {"band-stop 12 dB 10 Hz", {{kMode, 0.9f}, {kSlope, 0.0f}, {kCut, 0.0f}}},
        {"band-stop 48 dB 10 Hz", {{kMode, 0.9f}, {kSlope, 1.0f}, {kCut, 0.0f}}},
        {"band-stop 12 dB 20 kHz", {{kMode, 0.9f}, {kSlope, 0.0f}, {kCut, 1.0f}}},
        {"band-stop 48 dB 20 kHz", {{kMode, 0.9f}, {kSlope, 1.0f}, {kCut, 1.0f}}},
    };
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

// A frame no audio reaches, kept by the sections that a lower slope sets aside, is gone
// when the slope comes back.
TEST(SieveRobustness, AHugeFrameInPausedSectionsIsForgotten)
{
    expectHugeFrameForgotten<Plugin>({{kMode, 0.6f}, {kSlope, 1.0f}, {kCut, 0.3f}}, {kSlope, 0.0f},
                                     {kSlope, 1.0f});
}

} // namespace
} // namespace fxrig
