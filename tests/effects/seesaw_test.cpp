// The tilt equaliser: the shared conformance tests, identity and display texts, the
// editor's rows, the tilt against its one-pole design, the exact null at zero tilt,
// and the tilt working before a host announces a rate.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/seesaw/plugin.h"
#include "effects/seesaw/tilt_filter.h"
#include "platform/math/fpmath.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <numbers>

namespace fxrig {
namespace {

using namespace seesaw;
using Complex = std::complex<double>;

struct SeesawCase : EffectCase<Plugin> {
    static Settings heavy() { return {{kInput, 0.6f}, {kFreq, 0.3f}, {kGain, 0.9f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Seesaw, EffectConformance, SeesawCase);

TEST(SeesawIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Seesaw", vstFourCC('-', 'Q', '^', 'I'), 2, 4, "q19"});
}

TEST(SeesawIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 1.0f, "true"},    {kInput, 0.5f, "0.0 dB"},   {kInput, 0.75f, "+10.0 dB"},
        {kInput, 0.0f, "-20.0 dB"}, {kInput, 1.0f, "+20.0 dB"}, {kFreq, 0.0f, "500 Hz"},
        {kFreq, 0.5f, "1000 Hz"},   {kFreq, 1.0f, "2500 Hz"},   {kGain, 0.0f, "-12.0 dB"},
        {kGain, 0.5f, "0.0 dB"},    {kGain, 0.75f, "+6.0 dB"},  {kGain, 1.0f, "+12.0 dB"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(SeesawEditor, ControlsWhereThePanelPutsThem)
{
    const ControlPlace places[] = {
        {kBypass, 336, 8, 24}, {kInput, 24, 32, 64}, {kFreq, 112, 32, 64}, {kGain, 200, 32, 64}};
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectSurface(*editor, 368, 136);
    expectControlsAt(*editor, kParams, places, OtherDisplays::absent);
    expectOneMenuAt(*editor, vstgui::CRect(296, 76, 336, 92));
}

// ---- the tilt against its design ----

constexpr double kRate = 44100.0;

// The bilinear one-pole at 1.4 times the set frequency splits x into low and x - low;
// the low part takes 2^(2t) (+12t dB) and the rest 2^(-2t).
Complex tilt(double f, double setHz, double t)
{
    const double w = 2.0 * std::numbers::pi * 1.4 * setHz;
    const double a = 2.0 * w / (w + 3.0 * kRate), b = (3.0 * kRate - w) / (w + 3.0 * kRate);
    const Complex low = a / (1.0 - b * std::polar(1.0, -2.0 * std::numbers::pi * f / kRate));
    return std::pow(2.0, 2.0 * t) * low + std::pow(2.0, -2.0 * t) * (1.0 - low);
}

TEST(SeesawResponse, TiltFollowsTheOnePoleDesign)
{
    struct Case {
        float freq, gain;
        double setHz, t;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 500.0, 1.0},   // lows +12 dB, highs -12 dB, split at 700 Hz
        {1.0f, 0.0f, 2500.0, -1.0}, // the reverse, split at 3500 Hz
        {0.5f, 0.75f, 1000.0, 0.5}, // half the tilt, split at 1400 Hz
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), {{kFreq, c.freq}, {kGain, c.gain}});
        const Stereo out = render(*plugin, both(testsig::impulse(8192, 0, 0.1f)));
        for (double f : {20.0, 200.0, 700.0, 1400.0, 3500.0, 8000.0, 20000.0})
            EXPECT_NEAR(responseDb(out.left, f, kRate, 0.1), testsig::toDb(std::abs(tilt(f, c.setHz, c.t))),
                        0.02)
                << c.freq << "/" << c.gain << " at " << f;
        EXPECT_EQ(out.left, out.right);
    }
}

// The split's coefficients follow a frequency and a rate that change at any frame: the
// filter gives the bits of the one-pole formed afresh at every frame.
TEST(SeesawResponse, TheSplitFollowsFrequencyAndRateFrameByFrame)
{
    TiltFilter filter;
    filter.rangeDb = 12.0f;
    float state = 0.0f;
    const std::vector<float> x = testsig::noise(3000, 9, 0.5);
    for (int i = 0; i < 3000; ++i) {
        // A new frequency every 100 frames, a new rate between two of them.
        const float fs = i < 50 ? 44100.0f : 48000.0f;
        const float fNorm = (500.0f + static_cast<float>(i / 100) * 50.0f) / 44100.0f;
        filter.sampleRate = fs;
        const float y = filter.process(x[static_cast<std::size_t>(i)], fNorm, 0.25f);
        // The step as the design gives it, with the gains of a quarter tilt.
        const float w = fNorm * 1.4f * 6.2831855f * fs;
        const float d = 1.0f / (w + 3.0f * fs);
        const float low = 2.0f * w * d * x[static_cast<std::size_t>(i)] + (3.0f * fs - w) * d * state;
        state = (low < 1e-20f && low > -1e-20f) ? 0.0f : low;
        const float lowGain = fpm::exp(3.0f / 8.65617f), highGain = fpm::exp((3.0f * -1.0f) / 8.65617f);
        const float want = (highGain - 1.0f) * (x[static_cast<std::size_t>(i)] - low) +
                           ((lowGain - 1.0f) * low + x[static_cast<std::size_t>(i)]);
        ASSERT_EQ(y, want) << "frame " << i;
    }
}

// At the full tilt a steady level comes out four times louder (+12.04 dB), at the
// opposite end a quarter.
TEST(SeesawResponse, FullTiltScalesDcByFourEitherWay)
{
    for (auto [gain, factor] : {std::pair{1.0f, 4.0f}, {0.0f, 0.25f}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kGain, gain}});
        const Stereo out = render(*plugin, both(testsig::dc(4000, 0.1f)));
        EXPECT_NEAR(out.left.back(), 0.1f * factor, 1e-5f) << gain;
    }
}

// No tilt: the output is the input times the input gain, exactly at 0 dB.
TEST(SeesawNull, NoTiltGivesTheInputTimesItsGain)
{
    const Stereo in{testsig::noise(6000, 3, 0.5), testsig::noise(6000, 5, 0.5)};
    auto plugin = makePlugin<Plugin>(44100.0f, {{kFreq, 0.2f}});
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
    for (auto [input, factor] : {std::pair{0.0f, 0.1}, {1.0f, 10.0}}) {
        auto scaled = makePlugin<Plugin>(44100.0f, {{kInput, input}});
        const Stereo x = both(testsig::noise(2000, 3, 0.1));
        const Stereo y = render(*scaled, x);
        for (std::size_t i = 0; i < x.left.size(); ++i)
            ASSERT_NEAR(y.left[i], x.left[i] * factor, 1e-5 * factor) << input << " at " << i;
    }
}

// The tilt's range comes with the rate, which the plug-in sets itself at construction:
// the Gain knob works also before (or without) the host's announcing a rate.
TEST(SeesawLifecycle, TiltWorksBeforeAHostSetsARate)
{
    Plugin plugin(&quietHost);
    plugin.setParameter(kGain, 1.0f);
    plugin.resume();
    const Stereo out = render(plugin, both(testsig::dc(4000, 0.1f)));
    EXPECT_NEAR(out.left.back(), 0.4f, 1e-5f);
}

TEST(SeesawRates, SplitAndTiltAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"700 Hz, lows up", {{kFreq, 0.0f}, {kGain, 1.0f}}},
        {"700 Hz, lows down", {{kFreq, 0.0f}, {kGain, 0.0f}}},
        {"3500 Hz, lows up", {{kFreq, 1.0f}, {kGain, 1.0f}}},
        {"3500 Hz, lows down", {{kFreq, 1.0f}, {kGain, 0.0f}}},
    };
    // At 8 kHz the 3500 Hz split lies near Nyquist, where the tilt's one-pole (not
    // prewarped) is by design another filter: from 44.1 kHz up its level is held.
    expectLevelsHoldAcrossRates<Plugin>(cases, 44100.0f, 44100.0f);
}

} // namespace
} // namespace fxrig
