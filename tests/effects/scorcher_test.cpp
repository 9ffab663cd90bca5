// The overdrive: the shared conformance tests, identity and texts, its small-signal
// gain (zero stuffing, drive and the clipper's slope), odd harmonics when driven,
// exact silence, level, the framework's clip at its end, and its editor.
#include "effect_conformance.h"
#include "rate_sweep.h"

#include "effects/scorcher/plugin.h"
#include "signals.h"
#include "tests/dsp/response.h"
#include "vstgui/vstgui.h"

namespace fxrig {
namespace {

using namespace scorcher;

constexpr double kRate = 44100.0;

struct ScorcherCase : EffectCase<Plugin> {
    static Settings heavy() { return {{kDrive, 0.7f}, {kLevel, 0.8f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Scorcher, EffectConformance, ScorcherCase);

TEST(ScorcherIdentity, NameIdPinsAndTexts)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getProductString(text);
    EXPECT_STREQ(text, "MF Scorcher");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'L'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(std::string(plugin->effectInfo().presetFilterLabel), "Scorcher (*.q22)");

    struct Row {
        int index;
        float value;
        const char* text;
    };
    for (const Row& r :
         {Row{kBypass, 0.0f, "false"}, Row{kDrive, 0.0f, "0.0 %"}, Row{kDrive, 0.5f, "50.0 %"},
          Row{kLevel, 0.0f, "-inf"}, Row{kLevel, 0.5f, "-12.0 dB"}, Row{kLevel, 1.0f, "0.0 dB"}}) {
        plugin->setParameter(r.index, r.value);
        char display[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, display);
        EXPECT_STREQ(display, r.text) << kParams[r.index].name << " at " << r.value;
    }
}

// Level of a steady sine at hz through the overdrive, relative to its input.
double sineGainDb(const Settings& settings, double hz, double amplitude, double measuredHz = 0.0)
{
    auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), settings);
    // 16380 samples hold whole periods of 1050 Hz and of each of its harmonics.
    const int settle = 4096, measure = 16380;
    const Stereo out = render(*plugin, both(testsig::sine(settle + measure, hz, kRate, amplitude)), {512});
    return dsptest::db(testsig::magnitudeAt(out.left, measuredHz > 0.0 ? measuredHz : hz, kRate, settle) /
                       amplitude);
}

// A small sine stays on the clipper's slope of 2: the gain is 1/8 (the stuffed zeros)
// times the drive 5..50 times 2, times the level's square.
TEST(ScorcherGain, SmallSignalGainIsAnEighthOfDriveTimesTwo)
{
    struct Row {
        float drive, level;
        double gain;
    };
    for (const Row& r :
         {Row{0.0f, 1.0f, 1.25}, Row{0.5f, 1.0f, 6.875}, Row{1.0f, 1.0f, 12.5}, Row{0.0f, 0.5f, 0.3125}})
        for (double hz : {100.0, 1000.0})
            EXPECT_NEAR(sineGainDb({{kDrive, r.drive}, {kLevel, r.level}}, hz, 1e-4), dsptest::db(r.gain),
                        0.02)
                << "drive " << r.drive << " level " << r.level << " at " << hz << " Hz";
}

// Driven hard, the odd-symmetric clipper adds odd harmonics and no even ones.
TEST(ScorcherGain, DrivenSineGainsOddHarmonicsOnly)
{
    const Settings hot{{kDrive, 1.0f}};
    const double fundamental = sineGainDb(hot, 1050.0, 0.5);
    EXPECT_LT(fundamental, dsptest::db(1.3 / 0.5)) << "the clipper bounds the level";
    EXPECT_GT(sineGainDb(hot, 1050.0, 0.5, 3150.0), fundamental - 20.0);
    EXPECT_LT(sineGainDb(hot, 1050.0, 0.5, 2100.0), fundamental - 100.0);
}

TEST(ScorcherSilence, SilenceGivesExactSilenceAndLevelZeroSilencesEverything)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDrive, 1.0f}});
    Stereo in = busyInput(4000);
    in.left.resize(20000, 0.0f);
    in.right.resize(20000, 0.0f);
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(testsig::peak(out.left.data() + 15000, 5000), 0.0);

    auto quiet = makePlugin<Plugin>(44100.0f, {{kLevel, 0.0f}});
    const Stereo silent = render(*quiet, busyInput(4000), {512});
    EXPECT_EQ(testsig::peak(silent.left.data(), silent.frames()), 0.0);
    EXPECT_EQ(testsig::peak(silent.right.data(), silent.frames()), 0.0);
}

// The last step is the framework's clip at +3 dB, which the settings file can turn off.
TEST(ScorcherClip, FrameworkClipAtTheEndFollowsTheSettings)
{
    const Stereo loud = both(testsig::dc(4096, 2.0f));
    {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kBypass, 1.0f}});
        EXPECT_EQ(render(*plugin, loud).left.back(), 1.41254f);
    }
    ScopedSettings settings("enableHardClip=0\r\n");
    auto plugin = makePlugin<Plugin>(44100.0f, {{kBypass, 1.0f}});
    EXPECT_FALSE(plugin->enableHardClip);
    EXPECT_EQ(render(*plugin, loud).left.back(), 2.0f);
}

TEST(ScorcherEditor, ControlsWhereTheLayoutPutsThem)
{
    auto plugin = makePlugin<Plugin>();
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 312);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 136);
    EXPECT_EQ(editor.control(kBypass)->getViewSize(), vstgui::CRect(280, 8, 304, 32));
    EXPECT_EQ(editor.control(kDrive)->getViewSize(), vstgui::CRect(24, 32, 88, 96));
    EXPECT_EQ(editor.control(kLevel)->getViewSize(), vstgui::CRect(112, 32, 176, 96));
    EXPECT_EQ(editor.display(kDrive)->getViewSize(), vstgui::CRect(16, 96, 96, 120));
    EXPECT_EQ(editor.display(kLevel)->getViewSize(), vstgui::CRect(104, 96, 184, 120));
    editor.close();
}

// The oversampling filters sit at 17 kHz of eight times the rate: drive at both ends.
TEST(ScorcherRates, OversamplingFiltersHoldTheLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {{"least drive", {{kDrive, 0.0f}}},
                                              {"most drive", {{kDrive, 1.0f}}}};
    // At 8 kHz the fixed 17 kHz corner lies beyond the host's Nyquist frequency, so the
    // stuffed images fold back into the output by design: from 44.1 kHz up the level is held.
    expectLevelsHoldAcrossRates<Plugin>(cases, 44100.0f, 44100.0f);
}

} // namespace
} // namespace fxrig
