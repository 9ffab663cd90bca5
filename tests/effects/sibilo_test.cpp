// The de-esser: the shared conformance tests, identity and texts, the all-pass sum at
// rest, the mid band against the crossover's closed form (either knob order), the
// static curve of the mid-band compressor, the untouched outer bands, whole calls against
// single frames, and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "rate_sweep.h"

#include "effects/sibilo/plugin.h"
#include "signals.h"
#include "tests/dsp/response.h"
#include "vstgui/vstgui.h"

namespace fxrig {
namespace {

using namespace sibilo;

constexpr double kRate = 44100.0;

const Settings kHeavy = {{kInput, 0.6f},  {kFreqLo, 0.3f}, {kFreqHi, 0.9f}, {kThresh, 0.5f},
                         {kAmount, 0.8f}, {kAttack, 0.2f}, {kRelease, 0.3f}};

struct SibiloCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
    // Listening: the bypass fades from the mid band alone to the whole dry input.
    static Settings glide()
    {
        Settings s = kHeavy;
        s.emplace_back(kListen, 1.0f);
        return s;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Sibilo, EffectConformance, SibiloCase);

TEST(SibiloIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Sibilo");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'M'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numParams, 9);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(std::string(plugin->effectInfo().presetFilterLabel), "Sibilo (*.q23)");
}

TEST(SibiloIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kListen, 1.0f, "true"},       {kInput, 0.0f, "-20.0 dB"},  {kFreqLo, 0.48074985f, "2000 Hz"},
        {kFreqLo, 0.0f, "1000 Hz"},    {kFreqLo, 1.0f, "10000 Hz"}, {kFreqHi, 0.8570939f, "10000 Hz"},
        {kFreqHi, 0.0f, "1500 Hz"},    {kFreqHi, 1.0f, "15000 Hz"}, {kThresh, 1.0f, "0.0 dB"},
        {kThresh, 0.99999f, "0.0 dB"}, {kThresh, 0.5f, "-40.0 dB"}, {kThresh, 0.0f, "-80.0 dB"},
        {kAmount, 0.5f, "50.0 %"},     {kAttack, 0.0f, "1.0 ms"},   {kAttack, 1.0f, "100.0 ms"},
        {kAttack, 0.5f, "25.8 ms"},    {kRelease, 0.0f, "50.0 ms"}, {kRelease, 1.0f, "250.0 ms"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

// The level of a steady sine at hz through the de-esser, relative to its input level.
double sineGainDb(const Settings& settings, double hz, double amplitude = 0.25)
{
    auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), settings);
    const int settle = 8192, measure = 16384;
    const Stereo out = render(*plugin, both(testsig::sine(settle + measure, hz, kRate, amplitude)), {512});
    return dsptest::db(testsig::magnitudeAt(out.left, hz, kRate, settle) / amplitude);
}

// At rest the three bands sum to an all-pass: every frequency keeps its level while
// the waveform changes; Amount 0 keeps it so whatever the threshold.
TEST(SibiloAllPass, BandsSumToAnAllPassAtRestAndAtAmountZero)
{
    for (const Settings& settings : {Settings{}, Settings{{kThresh, 0.0f}, {kAmount, 0.0f}}})
        for (double hz : {100.0, 1000.0, 2000.0, 4500.0, 10000.0, 16000.0})
            EXPECT_NEAR(sineGainDb(settings, hz, 0.5), 0.0, 0.02) << hz << " Hz";

    auto plugin = makePlugin<Plugin>(44100.0f, {{kThresh, 0.0f}, {kAmount, 0.0f}});
    const Stereo in = both(testsig::sine(8192, 4500.0, kRate, 0.5));
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(plugin->getMeter(kMeterGain), 1.0f) << "slope 1: no reduction";
    double moved = 0.0;
    for (int i = 0; i < out.frames(); ++i)
        moved = std::max(moved, std::fabs(static_cast<double>(out.left[i] - in.left[i])));
    EXPECT_GT(moved, 0.1) << "the phase turns";
}

// Listen at Amount 0: the mid band alone, a fourth-order Linkwitz-Riley high-pass at
// the lower crossover times the low-pass at the upper; the knobs may be in either order.
TEST(SibiloCrossover, MidBandIsTheLinkwitzRileyBandBetweenTheKnobs)
{
    struct Row {
        float freqLo, freqHi;
        double lowHz, highHz;
    };
    for (const Row& r : {Row{0.48074985f, 0.8570939f, 2000.0, 10000.0}, Row{1.0f, 0.0f, 1500.0, 10000.0}}) {
        for (double hz : {500.0, 1500.0, 3000.0, 6000.0, 10000.0, 14000.0}) {
            const dsptest::Complex hp = dsptest::highPass(dsptest::warped(hz, r.lowHz, kRate), 1.4142135);
            const dsptest::Complex lp = dsptest::lowPass(dsptest::warped(hz, r.highHz, kRate), 1.4142135);
            const double expected = dsptest::db(hp * hp * lp * lp);
            EXPECT_NEAR(
                sineGainDb({{kListen, 1.0f}, {kAmount, 0.0f}, {kFreqLo, r.freqLo}, {kFreqHi, r.freqHi}}, hz),
                expected, 0.05)
                << r.lowHz << ".." << r.highHz << " Hz band at " << hz << " Hz";
        }
    }
}

// Threshold -40 dB at 10:1: the mid band is reduced by 0.9 dB for every dB its peak
// lies over the threshold, and the gain meter shows the same reduction. The follower
// rides a little below the peaks of a 4.5 kHz sine (its samples miss the crest and
// the 1 ms attack catches up only partly at each one), so the curve as a whole sits
// up to 0.7 dB above the ideal while its slope follows it closely.
TEST(SibiloCompressor, StaticCurveOfTheMidBand)
{
    const double hz = 4500.0;
    const Settings listen{{kListen, 1.0f}, {kThresh, 0.5f}, {kAmount, 1.0f}};
    // The mid band's own level at 4.5 kHz, without compression.
    const double bandDb = sineGainDb({{kListen, 1.0f}, {kAmount, 0.0f}}, hz);
    EXPECT_NEAR(sineGainDb(listen, hz, std::pow(10.0, -45.0 / 20.0)), bandDb, 0.01) << "below the threshold";
    double previousReduction = 0.0, previousOver = 0.0;
    for (double inputDb : {-30.0, -20.0, -10.0, -3.0}) {
        const double amplitude = std::pow(10.0, inputDb / 20.0);
        const double overDb = inputDb + bandDb + 40.0;
        const double reduction = sineGainDb(listen, hz, amplitude) - bandDb;
        EXPECT_NEAR(reduction, -0.9 * overDb, 0.7) << inputDb << " dBFS";
        if (previousOver > 0.0) {
            EXPECT_NEAR(reduction - previousReduction, -0.9 * (overDb - previousOver), 0.1)
                << inputDb << " dBFS";
        }
        previousReduction = reduction;
        previousOver = overDb;

        auto plugin = makePlugin<Plugin>(44100.0f, listen);
        render(*plugin, both(testsig::sine(8192, hz, kRate, amplitude)), {512});
        plugin->getMeter(kMeterGain); // the attack's first samples
        render(*plugin, both(testsig::sine(2048, hz, kRate, amplitude)));
        EXPECT_NEAR(testsig::toDb(plugin->getMeter(kMeterGain)), reduction, 0.05) << inputDb << " dBFS";
    }
}

// A loud sibilant at 4.5 kHz under a low and a high tone: the mid band is pulled down,
// the outer bands keep their level.
TEST(SibiloCompressor, OnlyTheMidBandIsReduced)
{
    const int settle = 8192, measure = 16384, n = settle + measure;
    const std::vector<float> low = testsig::sine(n, 200.0, kRate, 0.2);
    const std::vector<float> mid = testsig::sine(n, 4500.0, kRate, 0.3);
    const std::vector<float> high = testsig::sine(n, 19000.0, kRate, 0.2);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = low[i] + mid[i] + high[i];
    auto plugin = makePlugin<Plugin>(44100.0f, {{kThresh, 0.5f}, {kAmount, 1.0f}});
    const Stereo out = render(*plugin, both(x), {512});
    EXPECT_NEAR(dsptest::db(testsig::magnitudeAt(out.left, 200.0, kRate, settle) / 0.2), 0.0, 0.05);
    EXPECT_NEAR(dsptest::db(testsig::magnitudeAt(out.left, 19000.0, kRate, settle) / 0.2), 0.0, 0.05);
    EXPECT_LT(dsptest::db(testsig::magnitudeAt(out.left, 4500.0, kRate, settle) / 0.3), -10.0);
    EXPECT_LT(plugin->getMeter(kMeterGain), 0.2f);
}

// While the knobs rest a call runs whole, its crossover in lanes, and gives the samples
// and the meters of single frames through processSample bit for bit: with the follower
// at rest and working hard (sibilants over a low threshold, the attack and the release),
// listening, bypassed, and at 192 and 8 kHz (the upper crossover above Nyquist); and
// after the calls a crossover and the threshold moved find the state the frames would
// have left.
TEST(SibiloWholeCalls, GiveWhatSingleFramesGive)
{
    const WholeCallCase cases[] = {
        {"defaults", {}, strayNoiseAndSilence()},
        {"heavy", kHeavy, strayNoiseAndSilence(), 48000.0f},
        {"a low threshold, listening", {{kThresh, 0.2f}, {kAmount, 1.0f}, {kListen, 1.0f}}, busyInput(20000)},
        {"bypassed, reducing", {{kBypass, 1.0f}, {kThresh, 0.7f}}, busyInput(20000)},
        {"192 kHz", kHeavy, busyInput(20000), 192000.0f},
        {"8 kHz", {{kFreqHi, 1.0f}, {kThresh, 0.8f}}, busyInput(20000), 8000.0f},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c, {{kFreqLo, 0.6f}, {kThresh, 0.4f}});
}

// The editor at scale 1: every control where the layout puts it, and the input lamp.
TEST(SibiloEditor, ControlsWhereTheLayoutPutsThemAndTheInputLampLights)
{
    auto plugin = makePlugin<Plugin>();
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 608);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 240);
    struct Row {
        int index, x, y, size;
    };
    for (const Row& r : {Row{kBypass, 576, 8, 24}, Row{kListen, 24, 176, 24}, Row{kInput, 24, 32, 64},
                         Row{kThresh, 112, 32, 64}, Row{kAmount, 200, 32, 64}, Row{kAttack, 288, 32, 64},
                         Row{kFreqLo, 112, 136, 64}, Row{kFreqHi, 200, 136, 64}, Row{kRelease, 288, 136, 64}})
        EXPECT_EQ(editor.control(r.index)->getViewSize(), vstgui::CRect(r.x, r.y, r.x + r.size, r.y + r.size))
            << kParams[r.index].name;
    EXPECT_EQ(editor.display(kRelease)->getViewSize(), vstgui::CRect(280, 200, 360, 224));
    const std::vector<vstgui::CControl*> gain = editor.meterControls(kMeterGain);
    ASSERT_EQ(gain.size(), 1u);
    EXPECT_EQ(gain[0]->getViewSize(), vstgui::CRect(429, 24, 435, 216));
    EXPECT_EQ(gain[0]->getValue(), 1.0f) << "no reduction at first";

    plugin->setParameter(kInput, 0.75f); // +10 dB lifts 0.5 above full scale
    plugin->suspend();
    render(*plugin, {testsig::dc(512, 0.5f), testsig::dc(512, 0.05f)});
    editor.idle();
    const std::vector<vstgui::CControl*> inLeft = editor.meterControls(kMeterInLeft);
    ASSERT_EQ(inLeft.size(), 2u);
    EXPECT_EQ(inLeft[0]->getValue(), 1.0f) << "the lamp";
    EXPECT_EQ(editor.meterControls(kMeterInRight)[0]->getValue(), 0.0f);
    editor.close();
}

TEST(SibiloRates, CrossoversAtTheirEndsHoldTheLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"both low", {{kFreqLo, 0.0f}, {kFreqHi, 0.0f}}},
        {"low and high", {{kFreqLo, 0.0f}, {kFreqHi, 1.0f}}},
        {"high and low", {{kFreqLo, 1.0f}, {kFreqHi, 0.0f}}},
        {"both high", {{kFreqLo, 1.0f}, {kFreqHi, 1.0f}}},
    };
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
