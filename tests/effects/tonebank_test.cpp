// The parametric equaliser: the shared conformance tests, identity and display texts,
// the editor's rows, each band's response against its analogue design, the exact null
// of centred bands and their skip rule, and the top band at low sample rates.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/tonebank/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <functional>
#include <numbers>

namespace fxrig {
namespace {

using namespace tonebank;
using Complex = std::complex<double>;

struct TonebankCase : EffectCase<Plugin> {
    // Every band running away from the centre, both outer bands as bells.
    static Settings heavy()
    {
        return {{kInput, 0.6f},    {kLfPeakOn, 1.0f}, {kLfGain, 0.8f},  {kLfQ, 0.4f},
                {kLmfGain, 0.25f}, {kLmfQ, 0.7f},     {kHmfGain, 0.7f}, {kHmfFreq, 0.3f},
                {kHfPeakOn, 1.0f}, {kHfGain, 0.35f},  {kHfFreq, 0.6f},  {kHfQ, 0.5f}};
    }
    // The shelves: the sound does not depend on the shape switches' records.
    static Settings glide() { return {{kLfGain, 1.0f}, {kHfGain, 0.0f}, {kHmfGain, 0.8f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Tonebank, EffectConformance, TonebankCase);

TEST(TonebankIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Tonebank", vstFourCC('-', 'Q', '^', '1'), 2, 16, "q02"});
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
}

TEST(TonebankIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},   {kBypass, 0.5f, "true"},     {kInput, 0.75f, "+10.0 dB"},
        {kInput, 0.0f, "-20.0 dB"}, {kLfPeakOn, 1.0f, "true"},   {kLfFreq, 1.0f, "600 Hz"},
        {kLfFreq, 0.0f, "30 Hz"},   {kLfQ, 0.5f, "50.0 %"},      {kLfGain, 0.0f, "-12.0 dB"},
        {kLfGain, 0.5f, "0.0 dB"},  {kLmfFreq, 0.0f, "150 Hz"},  {kLmfFreq, 1.0f, "2000 Hz"},
        {kLmfQ, 1.0f, "100.0 %"},   {kHmfFreq, 1.0f, "8000 Hz"}, {kHmfGain, 1.0f, "+12.0 dB"},
        {kHfPeakOn, 0.0f, "false"}, {kHfFreq, 1.0f, "20000 Hz"}, {kHfFreq, 0.0f, "1500 Hz"},
        {kHfQ, 0.25f, "25.0 %"},    {kHfGain, 1.0f, "+12.0 dB"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
    char untouched[8] = "keep";
    plugin->getParameterDisplay(kNumParams, untouched);
    EXPECT_STREQ(untouched, "keep");
}

// Every control where the panel puts it (scale 1): knobs 64 x 64 with their value
// display 80 x 24 at x - 8, y + 64, switches 24 x 24, the preset menu 40 x 16.
TEST(TonebankEditor, ControlsWhereThePanelPutsThem)
{
    const ControlPlace places[] = {
        {kBypass, 8, 8, 24},     {kHfPeakOn, 116, 8, 24}, {kLfPeakOn, 116, 504, 24},
        {kHfFreq, 24, 48, 64},   {kHfQ, 96, 72, 64},      {kHfGain, 168, 48, 64},
        {kHmfFreq, 24, 160, 64}, {kHmfQ, 96, 184, 64},    {kHmfGain, 168, 160, 64},
        {kLmfFreq, 24, 272, 64}, {kLmfQ, 96, 296, 64},    {kLmfGain, 168, 272, 64},
        {kLfFreq, 24, 384, 64},  {kLfQ, 96, 408, 64},     {kLfGain, 168, 384, 64},
        {kInput, 24, 496, 64},
    };
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectSurface(*editor, 256, 600);
    expectControlsAt(*editor, kParams, places, OtherDisplays::absent);
    expectOneMenuAt(*editor, vstgui::CRect(180, 540, 220, 556));
}

// ---- responses against the analogue designs ----

constexpr double kRate = 44100.0;

// The bands' analogue prototypes at s = j*Omega, Omega the frequency warped as the
// bilinear transform does (tan(pi f/fs) over the band's own).
struct Band {
    enum Kind { bell, lowShelf, highShelf } kind;
    double hz, q, gain;

    Complex at(double f) const
    {
        const Complex s = warpedS(f, hz, kRate);
        const double g = 2.0 * (gain - 0.5);
        const double G = g < 0.0 ? 0.75 * g : 3.0 * g;
        const double d = kind == bell ? 1.4142135 - q * 1.3142135 : std::numbers::sqrt2;
        const Complex den = s * s + d * s + 1.0;
        const Complex bandPass = d * s / den;
        if (kind == bell)
            return 1.0 + G * bandPass;
        const Complex pass = kind == lowShelf ? 1.0 / den : s * s / den;
        return 1.0 + G * (pass + (0.5 - 0.5 * q) * bandPass);
    }
};

TEST(TonebankResponse, EachBandFollowsItsDesign)
{
    struct Case {
        const char* what;
        Settings settings;
        std::vector<Band> bands;
        double inputGain = 1.0;
    };
    // Frequencies from the laws: LF 30 + 570v^2, LMF 150 + 1850v^2, HMF 400 + 7600v^2,
    // HF 1500 + 18500v^2.
    const Band lfShelf{Band::lowShelf, 172.5, 0.0, 1.0};
    const Band lmfCut{Band::bell, 612.5, 1.0, 0.0};
    const Band hmfBell{Band::bell, 8000.0, 0.3, 0.75};
    const Band hfShelf{Band::highShelf, 2656.25, 1.0, 1.0};
    const Case cases[] = {
        {"low shelf with its corner bump", {{kLfGain, 1.0f}}, {lfShelf}},
        {"LF bell", {{kLfPeakOn, 1.0f}, {kLfGain, 1.0f}, {kLfQ, 0.5f}}, {{Band::bell, 172.5, 0.5, 1.0}}},
        {"narrow LMF cut", {{kLmfGain, 0.0f}, {kLmfQ, 1.0f}}, {lmfCut}},
        {"HMF bell at the top", {{kHmfGain, 0.75f}, {kHmfFreq, 1.0f}, {kHmfQ, 0.3f}}, {hmfBell}},
        {"plain high shelf", {{kHfGain, 1.0f}, {kHfQ, 1.0f}, {kHfFreq, 0.25f}}, {hfShelf}},
        {"HF bell at 20 kHz",
         {{kHfPeakOn, 1.0f}, {kHfGain, 0.2f}, {kHfFreq, 1.0f}, {kHfQ, 0.6f}},
         {{Band::bell, 20000.0, 0.6, 0.2}}},
        {"all four in series after +10 dB",
         {{kInput, 0.75f},
          {kLfGain, 1.0f},
          {kLmfGain, 0.0f},
          {kLmfQ, 1.0f},
          {kHmfGain, 0.75f},
          {kHmfFreq, 1.0f},
          {kHmfQ, 0.3f},
          {kHfGain, 1.0f},
          {kHfQ, 1.0f},
          {kHfFreq, 0.25f}},
         {lfShelf, lmfCut, hmfBell, hfShelf},
         std::pow(10.0, 0.5)},
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), c.settings);
        // An impulse of 0.01 stays below the hard clip even through +30 dB.
        const Stereo out = render(*plugin, both(testsig::impulse(16384, 0, 0.01f)));
        for (double f :
             {30.0, 100.0, 172.5, 400.0, 612.5, 1000.0, 2656.25, 5000.0, 8000.0, 12000.0, 20000.0}) {
            Complex expected = c.inputGain;
            for (const Band& b : c.bands)
                expected *= b.at(f);
            EXPECT_NEAR(responseDb(out.left, f, kRate, 0.01), testsig::toDb(std::abs(expected)), 0.02)
                << c.what << " at " << f;
        }
        EXPECT_EQ(out.left, out.right) << c.what;
    }
}

// The low shelf at full boost passes DC four times louder; at q 0 the corner gets half
// the band-pass on top (the bump), at q 1 none.
TEST(TonebankResponse, LowShelfLiftsDcByTwelveDecibels)
{
    for (float q : {0.0f, 1.0f}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kLfGain, 1.0f}, {kLfQ, q}});
        const Stereo out = render(*plugin, both(testsig::dc(20000, 0.1f)));
        EXPECT_NEAR(out.left.back(), 0.4f, 1e-4f) << q;
    }
}

// ---- the centre and the skip rule ----

// With every gain centred no band runs: the output is the input, bit for bit.
TEST(TonebankNull, DefaultsGiveTheInputExactly)
{
    for (float rate : {44100.0f, 96000.0f}) {
        auto plugin = makePlugin<Plugin>(rate, {{kLfQ, 0.7f}, {kHfPeakOn, 1.0f}, {kLmfFreq, 0.1f}});
        const Stereo in{testsig::noise(6000, 3, 0.9), testsig::noise(6000, 5, 0.9)};
        const Stereo out = render(*plugin, in, {512});
        EXPECT_EQ(out.left, in.left) << rate;
        EXPECT_EQ(out.right, in.right) << rate;
    }
}

// A band whose smoothed gain sits exactly at the centre (here after a reload, which makes
// the smoothers jump) is not run at all: the output is the input, and when the band is
// turned again it resumes from the state it was left in, as if the quiet stretch had
// never been.
TEST(TonebankSkip, ACentredBandStandsStillAndResumesWhereItWasLeft)
{
    const Stereo in{testsig::noise(12000, 3, 0.5), testsig::noise(12000, 5, 0.5)};
    const Stereo first = slice(in, 0, 3000), middle = slice(in, 3000, 8000), last = slice(in, 8000, 12000);
    const Settings bands = {{kLmfGain, 0.9f}, {kLmfQ, 0.5f}, {kHfGain, 0.2f}};

    auto paused = makePlugin<Plugin>(44100.0f, bands);
    render(*paused, first, {512});
    paused->setParameter(kLmfGain, 0.5f);
    paused->setParameter(kHfGain, 0.5f);
    paused->suspend();
    const Stereo quiet = render(*paused, middle, {512});
    EXPECT_EQ(quiet.left, middle.left);
    EXPECT_EQ(quiet.right, middle.right);
    paused->setParameter(kLmfGain, 0.9f);
    paused->setParameter(kHfGain, 0.2f);
    paused->suspend();
    const Stereo resumed = render(*paused, last, {512});

    auto straight = makePlugin<Plugin>(44100.0f, bands);
    render(*straight, first, {512});
    straight->suspend();
    const Stereo expected = render(*straight, last, {512});
    EXPECT_EQ(firstDifference(resumed.left, expected.left), -1);
    EXPECT_EQ(firstDifference(resumed.right, expected.right), -1);
}

// A gain turned back to the centre by hand glides there in single precision and stalls
// a hair off it: the band keeps running, with a negligible effect.
TEST(TonebankSkip, AGainGlidedBackToTheCentreKeepsItsBandRunning)
{
    const Stereo in{testsig::noise(30000, 3, 0.5), testsig::noise(30000, 5, 0.5)};
    auto plugin = makePlugin<Plugin>(44100.0f, {{kLmfGain, 0.9f}, {kHmfGain, 0.1f}});
    render(*plugin, in, {512});
    plugin->setParameter(kLmfGain, 0.5f);
    plugin->setParameter(kHmfGain, 0.5f);
    const Stereo out = render(*plugin, in, {512});
    const Stereo tail = slice(out, 20000, 30000), inTail = slice(in, 20000, 30000);
    EXPECT_NE(tail.left, inTail.left) << "the stalled bands still run";
    for (std::size_t i = 0; i < tail.left.size(); ++i)
        ASSERT_NEAR(tail.left[i], inTail.left[i], 1e-4f) << i;
}

// Q is not smoothed and reaches a band at its next coefficient refresh: the first 128
// frames share one set of coefficients.
TEST(TonebankResponse, AQChangeReachesTheBandAtItsNextRefresh)
{
    const Stereo in = both(testsig::noise(1024, 9, 0.5));
    const Settings bell = {{kLfPeakOn, 1.0f}, {kLfGain, 1.0f}, {kLfQ, 0.0f}};
    auto steady = makePlugin<Plugin>(44100.0f, bell);
    const Stereo reference = render(*steady, in);
    auto changed = makePlugin<Plugin>(44100.0f, bell);
    Stereo out = render(*changed, slice(in, 0, 200));
    changed->setParameter(kLfQ, 1.0f);
    append(out, render(*changed, slice(in, 200, 1024)));
    EXPECT_EQ(firstDifference(out.left, reference.left), 256);
}

// At 32 kHz the top of the HF range (20 kHz) lies beyond half the sample rate; the band
// stays just below it and stable.
TEST(TonebankRobustness, TopBandStaysStableWhenItsRangePassesHalfTheRate)
{
    for (float peak : {0.0f, 1.0f}) {
        auto plugin =
            makePlugin<Plugin>(32000.0f, {{kHfPeakOn, peak}, {kHfFreq, 1.0f}, {kHfGain, 1.0f}, {kHfQ, 1.0f}});
        const Stereo in{testsig::noise(32000, 3, 0.1), testsig::noise(32000, 5, 0.1)};
        const Stereo out = render(*plugin, in, {512});
        ASSERT_TRUE(testsig::allFinite(out.left.data(), out.frames()));
        EXPECT_LT(testsig::peak(out.left.data() + 16000, 16000), 1.4) << "hard clip not reached: " << peak;
    }
}

TEST(TonebankRates, EveryBandAtItsEndsHoldsItsLevelFromEightTo384Kilohertz)
{
    std::vector<RateSweepCase> cases;
    const auto band = [&](const char* name, const Settings& on, int freq, int q, int gain) {
        for (RateSweepCase& c : bandAtItsEnds(name, on, freq, q, gain))
            cases.push_back(std::move(c));
    };
    band("LF shelf", {{kLfPeakOn, 0.0f}}, kLfFreq, kLfQ, kLfGain);
    band("LF bell", {{kLfPeakOn, 1.0f}}, kLfFreq, kLfQ, kLfGain);
    band("LMF bell", {}, kLmfFreq, kLmfQ, kLmfGain);
    band("HMF bell", {}, kHmfFreq, kHmfQ, kHmfGain);
    band("HF shelf", {{kHfPeakOn, 0.0f}}, kHfFreq, kHfQ, kHfGain);
    band("HF bell", {{kHfPeakOn, 1.0f}}, kHfFreq, kHfQ, kHfGain);
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

// A frame no audio reaches, kept by the shelf while the bell takes its place, is gone
// when the shelf comes back.
TEST(TonebankRobustness, AHugeFrameInAPausedBandIsForgotten)
{
    expectHugeFrameForgotten<Plugin>({{kLfGain, 1.0f}, {kLfQ, 1.0f}}, {kLfPeakOn, 1.0f}, {kLfPeakOn, 0.0f});
}

} // namespace
} // namespace fxrig
