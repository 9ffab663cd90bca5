// The utility: the shared conformance tests, identity and texts, the null test, the
// inversions and input modes, the four pan laws, trim and level, both mid/side
// matrices, its own hard clip, the meters, and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"

#include "effects/toolbelt/plugin.h"
#include "signals.h"
#include "vstgui/vstgui.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace fxrig {
namespace {

using namespace toolbelt;

struct ToolbeltCase : EffectCase<Plugin> {
    static Settings heavy()
    {
        return {{kTrim, 0.6f},    {kPan, 0.3f},    {kLevel, 0.8f},   {kInMode, 1.0f},
                {kInvertR, 1.0f}, {kPanLaw, 0.6f}, {kMidSide, 1.0f}, {kHardClip, 1.0f}};
    }
    static Settings glide() { return {{kTrim, 0.7f}, {kPan, 0.3f}, {kPanLaw, 0.4f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Toolbelt, EffectConformance, ToolbeltCase);

TEST(ToolbeltIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Toolbelt");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'F'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numParams, 10);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(std::string(plugin->effectInfo().presetFilterLabel), "Toolbelt (*.q16)");
}

TEST(ToolbeltIdentity, DisplayTexts)
{
    // Each row holds a parameter, a normalized value and its expected text. Trim is linear in dB
    // from -20 to +20, and Pan 0.7 reads 40 R because (0.7 - 0.5) * 200 = 40. Level is the value
    // squared: 0.5 gives 0.25, which is -12.04 dB. InMode 0.1 sits exactly on the first cut and
    // already shows the next step.
    const DisplayRow rows[] = {
        {kBypass, 1.0f, "true"},     {kTrim, 0.0f, "-20.0 dB"},
        {kTrim, 1.0f, "+20.0 dB"},   {kTrim, 0.5f, "0.0 dB"},
        {kPan, 0.0f, "100 L"},       {kPan, 0.25f, "50 L"},
        {kPan, 0.5f, "C"},           {kPan, 1.0f, "100 R"},
        {kPan, 0.7f, "40 R"},        {kLevel, 0.0f, "-inf"},
        {kLevel, 0.5f, "-12.0 dB"},  {kLevel, 1.0f, "0.0 dB"},
        {kInMode, 0.0f, "Normal"},   {kInMode, 0.1f, "Swap L/R"},
        {kInMode, 0.3f, "L Only"},   {kInMode, 0.5f, "R Only"},
        {kInMode, 0.7f, "Mono Mix"}, {kInMode, 0.9f, "Mid/Side"},
        {kInvertL, 1.0f, "true"},    {kInvertR, 0.0f, "false"},
        {kPanLaw, 0.0f, "Inactive"}, {kPanLaw, 0.25f, "ConstPwr"},
        {kPanLaw, 0.5f, "SSL45"},    {kPanLaw, 0.75f, "Linear"},
        {kMidSide, 0.5f, "true"},    {kHardClip, 0.0f, "false"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

// Default settings must return both noise channels bit for bit; firstDifference returning -1 means
// no sample differs.
TEST(ToolbeltNull, DefaultsGiveTheInputBack)
{
    auto plugin = makePlugin<Plugin>();
    const Stereo in{testsig::noise(6000, 3, 0.9), testsig::noise(6000, 5, 0.9)};
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// While it only scales its channels a whole call runs at once, with any pan law and the
// gains at rest.
TEST(ToolbeltWholeCalls, GiveWhatSingleFramesGive)
{
    const WholeCallCase cases[] = {
        {"defaults", {}, quietInput(20000)},
        {"defaults, loud and strays", {}, withStrays(busyInput(20000))},
        {"constant power off centre",
         {{kTrim, 0.65f}, {kPan, 0.3f}, {kPanLaw, 0.4f}, {kLevel, 0.8f}},
         withStrays(busyInput(20000))},
        {"SSL45 to the right", {{kPan, 0.8f}, {kPanLaw, 0.6f}}, quietInput(20000)},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c, {{kMidSide, 1.0f}, {kPan, 0.6f}});
}

// One steady frame (l, r) through the utility once its smoothers have settled.
std::pair<float, float> settled(const Settings& settings, float l, float r)
{
    auto plugin = makePlugin<Plugin>(44100.0f, settings);
    const Stereo out = render(*plugin, {testsig::dc(256, l), testsig::dc(256, r)});
    return {out.left.back(), out.right.back()};
}

TEST(ToolbeltRouting, InversionsThenInputModes)
{
    // k is the -3 dB gain. The mid/side mode takes mid = (l + r) * k and side = (l - r) * k.
    constexpr float l = 0.5f, r = -0.25f, k = 0.70794576f;
    struct Row {
        float mode;
        bool invertL, invertR;
        float left, right;
    };
    // The rows show that inversion comes before the input mode. Swap with invertL gives left r and
    // right -l, because the inverted left moves across. With L Only, invertR changes nothing
    // because the right input is dropped. A NaN mode falls back to Normal.
    const Row rows[] = {
        {0.0f, false, false, l, r},
        {0.0f, true, true, -l, -r},
        {0.2f, false, false, r, l},
        {0.2f, true, false, r, -l},
        {0.4f, true, false, -l, -l},
        {0.4f, true, true, -l, -l},
        {0.6f, false, false, r, r},
        {0.8f, false, false, (l + r) * 0.5f, (l + r) * 0.5f},
        {0.8f, true, true, (-l + -r) * 0.5f, (-l + -r) * 0.5f},
        {1.0f, false, false, (l + r) * k, (l - r) * k},
        {std::numeric_limits<float>::quiet_NaN(), false, false, l, r},
    };
    for (const Row& row : rows) {
        // settled builds a fresh plugin for each row, so no state carries over from the previous
        // row.
        const auto [left, right] = settled({{kInMode, row.mode},
                                            {kInvertL, row.invertL ? 1.0f : 0.0f},
                                            {kInvertR, row.invertR ? 1.0f : 0.0f}},
                                           l, r);
        // EXPECT_EQ compares exactly, so routing must be plain copies, negations and the stated
        // products, with no smoothing residue left.
        EXPECT_EQ(left, row.left) << "InMode " << row.mode << " invert " << row.invertL << row.invertR;
        EXPECT_EQ(right, row.right) << "InMode " << row.mode << " invert " << row.invertL << row.invertR;
    }
}

// Both matrices in a row give the input back at 2*0.70794576^2 = 1.0023.
TEST(ToolbeltRouting, MidSideInAndOutGiveTheInputScaledByOnePointZeroZeroTwoThree)
{
    // Mid/side in and then out again gives (mid + side) * k = 2 * l * k^2 on the left. For l = 0.5
    // that is 0.5 * 1.0023.
    const auto [left, right] = settled({{kInMode, 1.0f}, {kMidSide, 1.0f}}, 0.5f, -0.25f);
    EXPECT_NEAR(left / 0.5f, 1.0023, 1e-4);
    EXPECT_NEAR(right / -0.25f, 1.0023, 1e-4);
}

TEST(ToolbeltPan, FourLawsAgainstTheirClosedForms)
{
    // These are the closed forms per law: 0 is unity on both sides, 1 is cos/sin constant power, 2
    // is the geometric mean of constant power and linear, and 3 is linear. At p = 0.5 the left
    // gains are 0.7071 (-3.01 dB), sqrt(0.7071 * 0.5) = 0.5946 (-4.52 dB) and 0.5 (-6.02 dB).
    auto expected = [](int law, double p) -> std::pair<double, double> {
        const double a = p * std::numbers::pi / 2.0;
        switch (law) {
        case 0:
            return {1.0, 1.0};
        case 1:
            return {std::cos(a), std::sin(a)};
        case 2:
            return {std::sqrt(std::cos(a) * (1.0 - p)), std::sqrt(std::sin(a) * p)};
        default:
            return {1.0 - p, p};
        }
    };
    // These values fall past the cuts at 0.25, 0.5 and 0.75. 0.0 is Inactive, 0.3 is ConstPwr, 0.6
    // is SSL45 and 1.0 is Linear.
    const float lawValues[] = {0.0f, 0.3f, 0.6f, 1.0f};
    for (int law = 0; law < 4; ++law)
        for (float pan : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
            // Both inputs are 0.5, so each output divided by 0.5 is the law's gain for that side.
            const auto [left, right] = settled({{kPan, pan}, {kPanLaw, lawValues[law]}}, 0.5f, 0.5f);
            const auto [gL, gR] = expected(law, pan);
            EXPECT_NEAR(left / 0.5f, gL, 2e-6) << "law " << law << " pan " << pan;
            EXPECT_NEAR(right / 0.5f, gR, 2e-6) << "law " << law << " pan " << pan;
        }
    // The centre levels the laws are known by: -3, -4.5 and -6 dB.
    EXPECT_NEAR(testsig::toDb(settled({{kPanLaw, 0.3f}}, 1.0f, 1.0f).first), -3.01, 0.01);
    EXPECT_NEAR(testsig::toDb(settled({{kPanLaw, 0.6f}}, 1.0f, 1.0f).first), -4.52, 0.01);
    EXPECT_NEAR(testsig::toDb(settled({{kPanLaw, 1.0f}}, 1.0f, 1.0f).first), -6.02, 0.01);
}

TEST(ToolbeltGain, TrimAndLevelInDecibels)
{
    struct Row {
        Settings settings;
        double db;
    };
    // Trim is linear in dB, so 0.75 gives +10 dB. Level squares its value: 0.25 gives 0.0625,
    // which is -24.08 dB, and adding +10 dB of trim leaves -14.08 dB. The 0.05 input keeps every
    // row far below any clip.
    const Row rows[] = {
        {{{kTrim, 0.0f}}, -20.0},
        {{{kTrim, 1.0f}}, 20.0},
        {{{kTrim, 0.75f}}, 10.0},
        {{{kLevel, 0.5f}}, -12.04},
        {{{kLevel, 0.25f}, {kTrim, 0.75f}}, -14.08},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(testsig::toDb(settled(row.settings, 0.05f, 0.05f).first / 0.05), row.db, 0.01) << row.db;
    // Level 0 must give an exact zero, not merely a tiny value.
    const auto [left, right] = settled({{kLevel, 0.0f}}, 0.9f, -0.9f);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}

// The utility's own clip at 0 dBFS comes before the framework's at +3 dB.
TEST(ToolbeltClip, HardClipAtFullScale)
{
    // The utility's clip limits each sample to the range -1 to +1.
    EXPECT_EQ(settled({{kHardClip, 1.0f}}, 1.2f, -1.5f), std::make_pair(1.0f, -1.0f));
    // Trim 0.25 is -10 dB, which brings 1.2 and -1.5 down to about 0.38 and -0.47. With nothing
    // above full scale, switching the clip on must leave the output equal.
    EXPECT_EQ(settled({{kHardClip, 1.0f}, {kTrim, 0.25f}}, 1.2f, -1.5f),
              settled({{kTrim, 0.25f}}, 1.2f, -1.5f))
        << "below full scale nothing changes";
    // Without the utility's clip, 1.2 passes while -1.5 stops at the framework's +3 dB bound,
    // 10^(3/20) = 1.41254.
    EXPECT_EQ(settled({}, 1.2f, -1.5f), std::make_pair(1.2f, -1.41254f));
}

// The input meters see the samples as they arrive; the output meters what leaves.
TEST(ToolbeltMeters, InputBeforeEverythingOutputAfterIt)
{
    // Trim 1.0 is +20 dB, a factor of 10, and InMode 0.6 is R Only. Both outputs therefore read
    // 0.08 * 10 = 0.8, positive because the inversion was on the left, which R Only drops.
    auto plugin = makePlugin<Plugin>(44100.0f, {{kTrim, 1.0f}, {kInvertL, 1.0f}, {kInMode, 0.6f}});
    render(*plugin, {testsig::dc(512, 0.02f), testsig::dc(512, 0.08f)});
    EXPECT_FLOAT_EQ(plugin->getMeter(kMeterInLeft), 0.02f);
    EXPECT_FLOAT_EQ(plugin->getMeter(kMeterInRight), 0.08f);
    EXPECT_NEAR(plugin->getMeter(kMeterOutLeft), 0.8f, 1e-5f) << "R Only at +20 dB";
    EXPECT_NEAR(plugin->getMeter(kMeterOutRight), 0.8f, 1e-5f);
    // Meter indices 4 and 5 must read zero.
    for (int unused : {4, 5})
        EXPECT_EQ(plugin->getMeter(unused), 0.0f);
}

TEST(ToolbeltEditor, InputModeAndPanLawSwitchesShowWhatRuns)
{
    auto plugin = makePlugin<Plugin>();
    // InMode's five cuts give six switch positions. The lambda maps each value to the step the DSP
    // uses, so the switch must land on that same step.
    expectSwitchFollowsCuts(*plugin, kInMode, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f},
                            [](float v) { return static_cast<int>(inputModeStep(v)); });
    expectSwitchFollowsCuts(*plugin, kPanLaw, {0.25f, 0.5f, 0.75f},
                            [](float v) { return static_cast<int>(panLawOf(v)); });
}

TEST(ToolbeltEditor, ControlsWhereTheLayoutPutsThemAndLampsLight)
{
    auto plugin = makePlugin<Plugin>();
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    // open receives the address of a local int as its parent window.
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 496);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 312);
    struct Row {
        int index, x, y, w, h;
    };
    // CRect takes left, top, right and bottom, so each row's width and height are added to x and
    // y.
    for (const Row& r :
         {Row{kBypass, 384, 268, 24, 24}, Row{kInvertL, 24, 32, 24, 24}, Row{kInvertR, 24, 56, 24, 24},
          Row{kInMode, 24, 128, 24, 144}, Row{kPanLaw, 384, 32, 24, 96}, Row{kMidSide, 384, 176, 24, 24},
          Row{kHardClip, 384, 200, 24, 24}, Row{kTrim, 272, 32, 64, 64}, Row{kPan, 272, 120, 64, 64},
          Row{kLevel, 272, 208, 64, 64}})
        EXPECT_EQ(editor.control(r.index)->getViewSize(), vstgui::CRect(r.x, r.y, r.x + r.w, r.y + r.h))
            << kParams[r.index].name;
    EXPECT_EQ(editor.display(kLevel)->getViewSize(), vstgui::CRect(264, 272, 344, 296));
    EXPECT_EQ(editor.meterControls(kMeterOutRight)[1]->getViewSize(), vstgui::CRect(205, 40, 210, 232));

    // Element 0 of each meter acts as a lamp. A steady 0.5 leaves the left input lamp at 0, while
    // 1.1, above full scale, sets the right input and output lamps to 1. The defaults pass 1.1
    // through, since it is below the +3 dB clip.
    render(*plugin, {testsig::dc(512, 0.5f), testsig::dc(512, 1.1f)});
    // idle must run before the checks, because it is where the editor reads the plugin's meters
    // into its controls.
    editor.idle();
    EXPECT_EQ(editor.meterControls(kMeterInLeft)[0]->getValue(), 0.0f);
    EXPECT_EQ(editor.meterControls(kMeterInRight)[0]->getValue(), 1.0f);
    EXPECT_EQ(editor.meterControls(kMeterOutRight)[0]->getValue(), 1.0f);
    editor.close();
}

} // namespace
} // namespace fxrig
