// The expander as a plug-in: the shared conformance and detector tests, identity and
// texts, its static gain (unity above the threshold, the floor at or below it) and the
// times of its closing and opening, and its editor's meters.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "sidechain_front_end.h"

#include "effects/floorlift/plugin.h"
#include "signals.h"

#include <cmath>

namespace fxrig {
namespace {

using namespace floorlift;

const Settings kHeavy = {{kInput, 0.6f}, {kTrim, 0.6f},   {kLowCut, 0.2f}, {kThresh, 0.6f},
                         {kRatio, 0.8f}, {kAttack, 0.2f}, {kRelease, 0.3f}};

struct FloorliftCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Floorlift, EffectConformance, FloorliftCase);

struct FloorliftFront : SidechainCase<Plugin> {
    static Settings active() { return {{kThresh, 0.7f}, {kRatio, 1.0f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Floorlift, SidechainFrontEnd, FloorliftFront);

std::unique_ptr<Plugin> make(const Settings& settings = {})
{
    return makePlugin<Plugin>(44100.0f, settings);
}

// The floor gain of Ratio v: 1 at 0, 0.1 at 1 along a cube-root knob.
double floorOf(double v)
{
    return (1.0 - std::cbrt(v)) * 0.9 + 0.1;
}

TEST(FloorliftIdentity, NamePinsAndTexts)
{
    auto plugin = make();
    char name[65] = {};
    plugin->getEffectName(name);
    EXPECT_STREQ(name, "MF Floorlift");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'K'));
    EXPECT_EQ(e->numInputs, 4);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 0);

    // Ratio reads as 1/floor, like a compressor's.
    const DisplayRow rows[] = {
        {kThresh, 0.0f, "-40.0 dB"}, {kThresh, 1.0f, "0.0 dB"},  {kRatio, 0.0f, "1.0:1"},
        {kRatio, 1.0f, "10.0:1"},    {kAttack, 0.0f, "0.1 ms"},  {kRelease, 1.0f, "1000.0 ms"},
        {kLowCut, 1.0f, "2000 Hz"},  {kTrim, 0.75f, "+10.0 dB"},
    };
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(FloorliftCurve, UnityAboveTheThresholdTheFloorAtOrBelowIt)
{
    struct Row {
        float thresh, ratio;
        double levelDb, gain;
    };
    const double silent = -1000.0;
    const Row rows[] = {
        {0.0f, 0.0f, -60.0, 1.0},           // the defaults: -40 dB, no expansion
        {0.5f, 1.0f, -10.0, 1.0},           // -20 dB threshold
        {0.5f, 1.0f, -30.0, 0.1},           // the deepest floor, -20 dB
        {0.5f, 0.5f, -30.0, floorOf(0.5)},  //
        {0.5f, 0.2f, silent, floorOf(0.2)}, // a silent sidechain holds the floor
        {1.0f, 1.0f, -0.5, 0.1},            // 0 dB: only peaks above full scale open it
        {1.0f, 1.0f, 1.0, 1.0},
    };
    for (const Row& r : rows) {
        auto plugin = make({{kThresh, r.thresh}, {kRatio, r.ratio}});
        const float level = r.levelDb == silent ? 0.0f : dbToAmplitude(r.levelDb);
        const std::vector<double> gain = gainTrace(*plugin, nyquistTone(22050, level));
        EXPECT_NEAR(gain.back(), r.gain, 1e-5) << r.thresh << ", " << r.ratio << " at " << r.levelDb << " dB";
    }
}

// Release 0.5 (287.5 ms) closes toward the floor of 0.1, attack 0.5 (50.075 ms) opens
// again: 63 % of the way after one time constant.
TEST(FloorliftCurve, ReleaseClosesAndAttackOpensWithTheirTimeConstants)
{
    const double rate = 44100.0;
    auto plugin = make({{kThresh, 0.5f}, {kRatio, 1.0f}, {kAttack, 0.5f}, {kRelease, 0.5f}});
    std::vector<float> side = nyquistTone(44100, 0.5f);
    side.resize(132300, 0.0f);
    const std::vector<float> again = nyquistTone(44100, 0.5f);
    side.insert(side.end(), again.begin(), again.end());
    const std::vector<double> gain = gainTrace(*plugin, side);
    // A slow attack leaves the gain a hair below 1, where its steps fall under the
    // rounding of single precision.
    EXPECT_NEAR(gain[44099], 1.0, 1e-4);
    const auto releaseFrames = static_cast<std::size_t>(0.2875 * rate);
    // The detector's high-pass rings for a frame or two after the tone stops.
    EXPECT_NEAR(gain[44100 + releaseFrames], 0.1 + 0.9 * std::exp(-1.0), 2e-3);
    EXPECT_NEAR(gain[132299], 0.1 + 0.9 * std::exp(-88200.0 / (0.2875 * rate)), 1e-4);
    const auto attackFrames = static_cast<std::size_t>(0.050075 * rate);
    EXPECT_NEAR(gain[132300 + attackFrames], 1.0 - 0.9 * std::exp(-1.0), 2e-3);
}

TEST(FloorliftEditor, LayoutAndMeters)
{
    auto plugin = make({{kInput, 0.75f}});
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 608);
    EXPECT_EQ(editor.control(kRatio)->getViewSize(), vstgui::CRect(200, 32, 264, 96));
    EXPECT_EQ(editor.control(kBypass)->getViewSize(), vstgui::CRect(576, 8, 600, 32));
    // Lamp and meter for each of the four levels.
    for (int m : {kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight})
        EXPECT_EQ(editor.meterControls(m).size(), 2u) << m;
    EXPECT_TRUE(editor.meterControls(4).empty());

    // +10 dB on a 0.5 tone: input and output both over full scale.
    render(*plugin, both(testsig::sine(4410, 1000.0, 44100.0, 0.5)));
    editor.idle();
    for (int m : {kMeterInLeft, kMeterOutRight})
        EXPECT_EQ(editor.meterControls(m)[0]->getValue(), 1.0f) << m;
    editor.close();
}

} // namespace
} // namespace fxrig
