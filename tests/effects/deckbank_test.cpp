// The DJ equaliser: the shared conformance tests, identity and display texts, the
// editor's rows, the summed bands against the Linkwitz-Riley design (an all-pass at
// the centre gains), and the kills acting at once while the gains glide on.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/deckbank/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <numbers>

namespace fxrig {
namespace {

using namespace deckbank;
using Complex = std::complex<double>;

struct DeckbankCase : EffectCase<Plugin> {
    static Settings heavy()
    {
        return {{kInput, 0.6f},   {kFreqLo, 0.3f}, {kFreqHi, 0.6f}, {kGainLo, 0.8f},
                {kGainMid, 0.3f}, {kGainHi, 0.9f}, {kKillMid, 0.0f}};
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Deckbank, EffectConformance, DeckbankCase);

TEST(DeckbankIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Deckbank", vstFourCC('-', 'Q', '^', 'P'), 2, 10, "q26"});
}

TEST(DeckbankIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 1.0f, "true"},   {kInput, 0.25f, "-10.0 dB"}, {kFreqLo, 0.34314284f, "250 Hz"},
        {kFreqLo, 0.0f, "50 Hz"},  {kFreqLo, 1.0f, "5000 Hz"},  {kFreqHi, 0.505556f, "2500 Hz"},
        {kFreqHi, 0.0f, "200 Hz"}, {kFreqHi, 1.0f, "18000 Hz"}, {kGainLo, 0.0f, "-inf"},
        {kGainLo, 0.5f, "0.0 dB"}, {kGainMid, 1.0f, "6.0 dB"},  {kGainHi, 0.25f, "-6.0 dB"},
        {kKillLo, 0.0f, "false"},  {kKillMid, 1.0f, "true"},    {kKillHi, 0.5f, "true"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(DeckbankEditor, ControlsWhereThePanelPutsThem)
{
    const ControlPlace places[] = {
        {kBypass, 340, 196, 24}, {kInput, 24, 32, 64},    {kGainLo, 112, 32, 64},  {kGainMid, 200, 32, 64},
        {kGainHi, 288, 32, 64},  {kFreqLo, 112, 136, 64}, {kFreqHi, 200, 136, 64}, {kKillLo, 24, 144, 24},
        {kKillMid, 24, 168, 24}, {kKillHi, 24, 192, 24},
    };
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectSurface(*editor, 384, 240);
    expectControlsAt(*editor, kParams, places, OtherDisplays::absent);
    expectOneMenuAt(*editor, vstgui::CRect(300, 148, 340, 164));
}

// ---- the bands against the design ----

constexpr double kRate = 44100.0;

// Fourth-order Linkwitz-Riley low-pass and high-pass (Butterworth sections squared) at
// the crossover fc, evaluated at f through the bilinear transform's warping.
Complex lrLow(double f, double fc)
{
    const Complex s = warpedS(f, fc, kRate);
    const Complex lp = 1.0 / (s * s + std::numbers::sqrt2 * s + 1.0);
    return lp * lp;
}
Complex lrHigh(double f, double fc)
{
    const Complex s = warpedS(f, fc, kRate);
    const Complex hp = s * s / (s * s + std::numbers::sqrt2 * s + 1.0);
    return hp * hp;
}

TEST(DeckbankResponse, BandsSumAsTheCrossoverDesignSays)
{
    struct Case {
        const char* what;
        Settings settings;
        double loHz, hiHz;     // the crossovers, ordered
        double gLo, gMid, gHi; // the band gains 2v (0 when killed)
        double input = 1.0;
    };
    const Case cases[] = {
        {"centred gains: an all-pass", {}, 250.0, 2500.0, 1.0, 1.0, 1.0},
        {"mid up 6 dB, lows down 6 dB, input +10 dB",
         {{kGainMid, 1.0f}, {kGainLo, 0.25f}, {kInput, 0.75f}},
         250.0,
         2500.0,
         0.5,
         2.0,
         1.0,
         std::pow(10.0, 0.5)},
        {"lows killed, highs at +6 dB", {{kKillLo, 1.0f}, {kGainHi, 1.0f}}, 250.0, 2500.0, 0.0, 1.0, 2.0},
        {"crossovers given the other way round, mid killed",
         {{kFreqLo, 1.0f}, {kFreqHi, 0.0f}, {kKillMid, 1.0f}},
         200.0,
         5000.0,
         1.0,
         0.0,
         1.0},
        {"only the mid band",
         {{kKillLo, 1.0f}, {kKillHi, 1.0f}, {kFreqLo, 0.2f}, {kFreqHi, 0.7f}},
         0.008 * 4950.0 + 50.0,
         0.343 * 17800.0 + 200.0,
         0.0,
         1.0,
         0.0},
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), c.settings);
        const Stereo out = render(*plugin, both(testsig::impulse(16384, 0, 0.1f)));
        for (double f : {40.0, 120.0, 200.0, 250.0, 700.0, 1500.0, 2500.0, 5000.0, 9000.0, 16000.0}) {
            const Complex h = c.input * (c.gLo * lrLow(f, c.loHz) * (lrLow(f, c.hiHz) + lrHigh(f, c.hiHz)) +
                                         c.gMid * lrHigh(f, c.loHz) * lrLow(f, c.hiHz) +
                                         c.gHi * lrHigh(f, c.loHz) * lrHigh(f, c.hiHz));
            const double expected = testsig::toDb(std::abs(h));
            // Deep in a killed band the level is far down; it need only stay there.
            if (expected < -60.0)
                EXPECT_LT(responseDb(out.left, f, kRate, 0.1), -55.0) << c.what << " at " << f;
            else
                EXPECT_NEAR(responseDb(out.left, f, kRate, 0.1), expected, 0.02) << c.what << " at " << f;
        }
        EXPECT_EQ(out.left, out.right) << c.what;
    }
}

// While the knobs rest a call runs whole, its crossover in lanes, and gives the samples
// of single frames through processSample bit for bit: across rates (at 8 kHz the upper
// crossover above Nyquist), gains, kills, the crossovers in either order and the bypass;
// and after the calls a crossover moved, whose first refresh the calls leave to the
// frames, finds the state the frames would have left.
TEST(DeckbankWholeCalls, GiveWhatSingleFramesGive)
{
    const WholeCallCase cases[] = {
        {"defaults", {}, strayNoiseAndSilence()},
        {"gains, a kill and new crossovers",
         {{kInput, 0.6f},
          {kFreqLo, 0.3f},
          {kFreqHi, 0.6f},
          {kGainLo, 0.8f},
          {kGainMid, 0.3f},
          {kKillHi, 1.0f}},
         strayNoiseAndSilence(),
         48000.0f},
        {"crossovers the other way round, lows and mids killed",
         {{kFreqLo, 1.0f}, {kFreqHi, 0.0f}, {kKillLo, 1.0f}, {kKillMid, 1.0f}, {kGainHi, 1.0f}},
         busyInput(20000),
         96000.0f},
        {"bypassed", {{kBypass, 1.0f}, {kGainLo, 0.0f}}, busyInput(20000)},
        {"lowest crossovers at 192 kHz", {{kFreqLo, 0.0f}, {kFreqHi, 0.0f}}, busyInput(20000), 192000.0f},
        {"8 kHz", {{kFreqHi, 1.0f}}, busyInput(20000), 8000.0f},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c, {{kFreqLo, 0.5f}, {kGainMid, 0.9f}});
}

TEST(DeckbankKills, AllThreeKilledIsExactSilence)
{
    auto plugin =
        makePlugin<Plugin>(44100.0f, {{kKillLo, 1.0f}, {kKillMid, 1.0f}, {kKillHi, 1.0f}, {kGainMid, 1.0f}});
    const Stereo out = render(*plugin, busyInput(8000), {256});
    EXPECT_EQ(out.left, std::vector<float>(8000, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(8000, 0.0f));
}

// A kill cuts its band from the next frame and its release brings the band straight back
// at the gain its smoother reached meanwhile, with no glide either way: after the switch
// the output is, bit for bit, that of a run that had the switch there all along.
TEST(DeckbankKills, AKillActsAtOnceAndItsReleaseReturnsAtTheSmoothedGain)
{
    const Stereo in = busyInput(12000);
    constexpr int kSwitch = 5000;
    for (bool killFirst : {false, true}) {
        // The mid gain moves too, so a release must pick up the smoother mid-glide.
        const Settings start = {{kGainMid, 1.0f}, {kKillMid, killFirst ? 1.0f : 0.0f}};
        auto steady = makePlugin<Plugin>(44100.0f, start);
        Stereo before = render(*steady, slice(in, 0, kSwitch), {128});
        steady->setParameter(kGainMid, 0.2f);
        append(before, render(*steady, slice(in, kSwitch, in.frames()), {128}));

        auto switched = makePlugin<Plugin>(44100.0f, start);
        Stereo out = render(*switched, slice(in, 0, kSwitch), {128});
        switched->setParameter(kGainMid, 0.2f);
        switched->setParameter(kKillMid, killFirst ? 0.0f : 1.0f);
        append(out, render(*switched, slice(in, kSwitch, in.frames()), {128}));

        auto after = makePlugin<Plugin>(44100.0f, {{kGainMid, 1.0f}, {kKillMid, killFirst ? 0.0f : 1.0f}});
        Stereo other = render(*after, slice(in, 0, kSwitch), {128});
        after->setParameter(kGainMid, 0.2f);
        append(other, render(*after, slice(in, kSwitch, in.frames()), {128}));

        EXPECT_EQ(firstDifference(slice(out, 0, kSwitch).left, slice(before, 0, kSwitch).left), -1);
        EXPECT_EQ(
            firstDifference(slice(out, kSwitch, in.frames()).left, slice(other, kSwitch, in.frames()).left),
            -1)
            << (killFirst ? "release" : "kill");
        EXPECT_NE(firstDifference(out.left, before.left), -1);
    }
}

// Unlike a kill, a gain turned to 0 fades over the smoothing time: the lows sound on
// after the turn and are gone (as if killed) 80 ms later.
TEST(DeckbankKills, AGainTurnedToZeroFadesInstead)
{
    const Stereo in = both(testsig::sine(8000, 100.0, 44100.0, 0.5));
    Stereo out[2];
    for (int kill : {0, 1}) {
        auto plugin = makePlugin<Plugin>();
        render(*plugin, slice(in, 0, 4000));
        if (kill)
            plugin->setParameter(kKillLo, 1.0f);
        else
            plugin->setParameter(kGainLo, 0.0f);
        out[kill] = render(*plugin, slice(in, 4000, 8000));
    }
    std::vector<float> fade(4000);
    for (std::size_t i = 0; i < fade.size(); ++i)
        fade[i] = out[0].left[i] - out[1].left[i];
    EXPECT_GT(testsig::peak(fade.data(), 441), 0.2) << "over the next 10 ms the lows still sound";
    EXPECT_LT(testsig::peak(fade.data() + 3500, 500), 1e-4) << "and are gone after 80 ms";
}

// Both crossovers at the ends of their ranges, with all three bands and with each band
// alone.
TEST(DeckbankRates, CrossoversAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    std::vector<RateSweepCase> cases;
    for (float lo : {0.0f, 1.0f})
        for (float hi : {0.0f, 1.0f}) {
            const std::string at = std::string(lo == 0.0f ? ", FreqLo lowest" : ", FreqLo highest") +
                                   (hi == 0.0f ? ", FreqHi lowest" : ", FreqHi highest");
            const Settings frequencies{{kFreqLo, lo}, {kFreqHi, hi}};
            const auto with = [&](Settings kills) {
                kills.insert(kills.begin(), frequencies.begin(), frequencies.end());
                return kills;
            };
            cases.push_back({"all bands" + at, frequencies});
            cases.push_back({"low band" + at, with({{kKillMid, 1.0f}, {kKillHi, 1.0f}})});
            cases.push_back({"mid band" + at, with({{kKillLo, 1.0f}, {kKillHi, 1.0f}})});
            cases.push_back({"high band" + at, with({{kKillLo, 1.0f}, {kKillMid, 1.0f}})});
        }
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
