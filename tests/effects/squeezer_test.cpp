// The compressor as a plug-in: the shared conformance and detector tests, identity and
// texts, its static curve in dB, attack and release times, make-up and the parallel
// mix, and its editor's meters.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "sidechain_front_end.h"

#include "effects/squeezer/plugin.h"
#include "signals.h"

#include <cmath>

namespace fxrig {
namespace {

using namespace squeezer;

// Detector, threshold, ratio, both times, make-up and mix all away from neutral.
const Settings kHeavy = {{kInput, 0.6f},   {kTrim, 0.6f},    {kLowCut, 0.3f},
                         {kThresh, 0.55f}, {kRatio, 0.6f},   {kAttack, 0.2f},
                         {kRelease, 0.4f}, {kMakeup, 0.15f}, {kMix, 0.8f}};

struct SqueezerCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Squeezer, EffectConformance, SqueezerCase);

struct SqueezerFront : SidechainCase<Plugin> {
    static Settings active() { return {{kThresh, 0.5f}, {kRatio, 1.0f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Squeezer, SidechainFrontEnd, SqueezerFront);

std::unique_ptr<Plugin> make(const Settings& settings = {}, float rate = 44100.0f)
{
    return makePlugin<Plugin>(rate, settings);
}

double lastDb(const std::vector<double>& gain)
{
    return testsig::toDb(gain.back());
}

TEST(SqueezerIdentity, NamePinsAndTexts)
{
    auto plugin = make();
    char name[65] = {};
    plugin->getEffectName(name);
    EXPECT_STREQ(name, "MF Squeezer");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', '2'));
    EXPECT_EQ(e->numInputs, 4);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);

    const DisplayRow rows[] = {
        {kExternal, 1.0f, "true"},   {kListen, 0.0f, "false"},    {kTrim, 0.0f, "-20.0 dB"},
        {kLowCut, 0.0f, "10 Hz"},    {kLowCut, 0.5f, "508 Hz"},   {kLowCut, 1.0f, "2000 Hz"},
        {kInput, 1.0f, "+20.0 dB"},  {kThresh, 0.5f, "-20.0 dB"}, {kRatio, 1.0f, "10.0:1"},
        {kAttack, 1.0f, "200.0 ms"}, {kRelease, 0.0f, "50.0 ms"}, {kMakeup, 1.0f, "20.0 dB"},
        {kMix, 0.5f, "50.0 %"},
    };
    expectDisplayTexts(*plugin, kParams, rows);
}

// The settled gain for a steady detector level: a reduction of (level - T)*(1 - 1/ratio)
// dB above the threshold T, none below it.
TEST(SqueezerCurve, StaticGainInDb)
{
    struct Row {
        float thresh, ratio;
        double levelDb, gainDb;
    };
    const Row rows[] = {
        {1.0f, 0.0f, 0.0, 0.0},    // the defaults: 0 dB, 1:1
        {0.5f, 1.0f, 0.0, -18.0},  // 20 dB over at 10:1
        {0.5f, 1.0f, -10.0, -9.0}, // 10 dB over
        {0.5f, 1.0f, -26.0, 0.0},  // below the threshold
        {0.75f, 0.5f, -4.0, -6.0 * (1.0 - ((1.0 - std::cbrt(0.5)) * 0.9 + 0.1))},
        {0.0f, 0.25f, -20.0, -20.0 * (1.0 - ((1.0 - std::cbrt(0.25)) * 0.9 + 0.1))},
    };
    for (const Row& r : rows) {
        auto plugin = make({{kThresh, r.thresh}, {kRatio, r.ratio}});
        const std::vector<double> gain = gainTrace(*plugin, nyquistTone(8820, dbToAmplitude(r.levelDb)));
        EXPECT_NEAR(lastDb(gain), r.gainDb, 0.02)
            << r.thresh << ", " << r.ratio << " at " << r.levelDb << " dB";
        EXPECT_NEAR(testsig::toDb(plugin->getMeter(kMeterGain)), r.gainDb, 0.02) << "the deepest gain";
    }
    // 1:1 is exactly unity, whatever the level.
    auto plugin = make({{kThresh, 0.0f}});
    for (double g : gainTrace(*plugin, nyquistTone(4410, 1.0f)))
        ASSERT_EQ(g, 1.0);
}

// Attack 0.5 (50.075 ms) and release 0.5 (287.5 ms): 63 % of an 18 dB step after one
// time constant, each way.
TEST(SqueezerCurve, AttackAndReleaseFollowTheirTimeConstants)
{
    const double rate = 44100.0;
    auto plugin = make({{kThresh, 0.5f}, {kRatio, 1.0f}, {kAttack, 0.5f}, {kRelease, 0.5f}});
    std::vector<float> side = nyquistTone(88200, 1.0f);
    side.resize(176400, 0.0f);
    const std::vector<double> gain = gainTrace(*plugin, side);
    const auto attackFrames = static_cast<std::size_t>(0.050075 * rate);
    const auto releaseFrames = static_cast<std::size_t>(0.2875 * rate);
    EXPECT_NEAR(testsig::toDb(gain[attackFrames]), -18.0 * (1.0 - std::exp(-1.0)), 0.05);
    EXPECT_NEAR(testsig::toDb(gain[88199]), -18.0, 0.01);
    // The detector's high-pass rings for a frame or two after the tone stops.
    EXPECT_NEAR(testsig::toDb(gain[88200 + releaseFrames]), -18.0 * std::exp(-1.0), 0.05);
}

// The compressed share gets the make-up, the uncompressed share keeps the Input gain
// only: out = (1 - mix)*in + mix*makeup*gain*in with a gain of -18 dB.
TEST(SqueezerMix, MakeupAndParallelMix)
{
    const double g = std::pow(10.0, -18.0 / 20.0);
    struct Row {
        float input, makeup, mix;
        double gain;
    };
    const Row rows[] = {
        {0.5f, 0.0f, 1.0f, g},
        {0.5f, 1.0f, 1.0f, 10.0 * g},
        {0.5f, 1.0f, 0.0f, 1.0},
        {0.75f, 1.0f, 0.0f, std::sqrt(10.0)},
        {0.5f, 0.5f, 0.5f, 0.5 + 0.5 * 5.5 * g},
        {0.75f, 0.0f, 0.25f, std::sqrt(10.0) * (0.75 + 0.25 * g)},
    };
    for (const Row& r : rows) {
        auto plugin =
            make({{kThresh, 0.5f}, {kRatio, 1.0f}, {kInput, r.input}, {kMakeup, r.makeup}, {kMix, r.mix}});
        const std::vector<double> gain = gainTrace(*plugin, nyquistTone(8820, 1.0f));
        EXPECT_NEAR(gain.back() / r.gain, 1.0, 1e-3) << r.input << ", " << r.makeup << ", " << r.mix;
    }
    // Mix 0 passes the input times the Input gain alone, exactly.
    auto plugin = make({{kThresh, 0.5f}, {kRatio, 1.0f}, {kMakeup, 1.0f}, {kMix, 0.0f}});
    const Stereo in = busyInput(8192);
    const Stereo out = render(*plugin, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST(SqueezerEditor, LayoutAndMeters)
{
    auto plugin = make({{kThresh, 0.5f}, {kRatio, 1.0f}, {kInput, 0.75f}});
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.5f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 1068);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 360);
    EXPECT_EQ(editor.control(kListen)->getViewSize(), vstgui::CRect(36, 228, 72, 264));
    EXPECT_EQ(editor.control(kMix)->getViewSize(), vstgui::CRect(768, 204, 864, 300));
    EXPECT_EQ(editor.display(kMix)->getViewSize(), vstgui::CRect(756, 300, 876, 336));
    // Lamp and meter for each level, the gain meter alone, nothing on entry 5.
    for (int m : {kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight})
        EXPECT_EQ(editor.meterControls(m).size(), 2u) << m;
    EXPECT_EQ(editor.meterControls(kMeterGain).size(), 1u);
    EXPECT_TRUE(editor.meterControls(5).empty());

    // +10 dB lifts a 0.5 tone over full scale at the input; the compressed output stays below.
    render(*plugin, both(testsig::sine(4410, 1000.0, 44100.0, 0.5)));
    editor.idle();
    EXPECT_EQ(editor.meterControls(kMeterInLeft)[0]->getValue(), 1.0f);
    EXPECT_EQ(editor.meterControls(kMeterOutLeft)[0]->getValue(), 0.0f);
    // 24 dB over a -20 dB threshold at 10:1: 21.6 dB of reduction on the meter's 48 dB scale.
    EXPECT_NEAR(editor.meterControls(kMeterGain)[0]->getValue(), (48.0f - 21.6f) / 48.0f, 0.01f);
    editor.close();
}

} // namespace
} // namespace fxrig
