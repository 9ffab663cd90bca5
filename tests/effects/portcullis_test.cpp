// The gate as a plug-in: the shared conformance and detector tests, identity and texts,
// open above the threshold and shut to exact silence below it, the hold before the
// release, times read once per block, and its editor's meters.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "sidechain_front_end.h"

#include "effects/portcullis/plugin.h"
#include "signals.h"

#include <cmath>

namespace fxrig {
namespace {

using namespace portcullis;

const Settings kHeavy = {{kInput, 0.6f},  {kTrim, 0.6f}, {kLowCut, 0.2f}, {kThresh, 0.5f},
                         {kAttack, 0.2f}, {kHold, 0.2f}, {kRelease, 0.3f}};

struct PortcullisCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Portcullis, EffectConformance, PortcullisCase);

struct PortcullisFront : SidechainCase<Plugin> {
    static Settings active() { return {{kThresh, 0.7f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Portcullis, SidechainFrontEnd, PortcullisFront);

std::unique_ptr<Plugin> make(const Settings& settings = {}, float rate = 44100.0f)
{
    return makePlugin<Plugin>(rate, settings);
}

TEST(PortcullisIdentity, NamePinsAndTexts)
{
    auto plugin = make();
    char name[65] = {};
    plugin->getEffectName(name);
    EXPECT_STREQ(name, "MF Portcullis");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', '3'));
    EXPECT_EQ(e->numInputs, 4);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 0);

    const DisplayRow rows[] = {
        {kThresh, 0.25f, "-30.0 dB"}, {kAttack, 0.5f, "50.1 ms"},  {kHold, 0.0f, "0.0 ms"},
        {kHold, 0.5f, "250.0 ms"},    {kHold, 1.0f, "1000.0 ms"},  {kRelease, 0.5f, "287.5 ms"},
        {kLowCut, 0.25f, "134 Hz"},   {kExternal, -1.0f, "false"},
    };
    expectDisplayTexts(*plugin, kParams, rows);
}

// Open (unity) while the detector is above the threshold, shut (exactly 0) once it
// has stayed at or below it.
TEST(PortcullisCurve, OpenAboveTheThresholdShutBelowIt)
{
    struct Row {
        float thresh;
        double levelDb;
        bool open;
    };
    const Row rows[] = {
        {0.0f, -30.0, true},  {0.0f, -50.0, false}, {0.5f, -10.0, true},
        {0.5f, -30.0, false}, {1.0f, 1.0, true},    {1.0f, -1.0, false},
    };
    for (const Row& r : rows) {
        auto plugin = make({{kThresh, r.thresh}});
        const std::vector<double> gain = gainTrace(*plugin, nyquistTone(44100, dbToAmplitude(r.levelDb)));
        if (r.open)
            EXPECT_NEAR(gain.back(), 1.0, 1e-6) << r.thresh << " at " << r.levelDb << " dB";
        else
            EXPECT_EQ(gain.back(), 0.0) << r.thresh << " at " << r.levelDb << " dB";
    }
    // A silent sidechain keeps the gate shut whatever the main level.
    auto plugin = make();
    plugin->setParameter(kExternal, 1.0f);
    const Stereo out = render(*plugin, busyInput(22050));
    for (int i = 11025; i < out.frames(); ++i)
        ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 0.0f) << i;
}

// Hold 0.5 at 48 kHz is 12000 frames: the gain stays open that long after the detector
// falls below the threshold, then closes with the 50 ms release.
TEST(PortcullisCurve, HoldsThenReleases)
{
    const double rate = 48000.0;
    auto plugin = make({{kThresh, 0.9f}, {kHold, 0.5f}}, static_cast<float>(rate));
    std::vector<float> side = nyquistTone(24000, 1.0f);
    side.resize(48000, 0.0f);
    const std::vector<double> gain = gainTrace(*plugin, side);
    std::size_t closing = 24000;
    while (closing < gain.size() && gain[closing] >= gain[23999])
        ++closing;
    // The detector's high-pass rings above the threshold for a frame or two after the tone.
    EXPECT_GE(closing, 24000u + 12000u);
    EXPECT_LE(closing, 24000u + 12000u + 3u);
    EXPECT_NEAR(gain[closing + static_cast<std::size_t>(0.05 * rate) - 1], std::exp(-1.0), 2e-3);
}

// Attack, hold and release are read at the start of a block: a change within a block
// acts from the next one.
TEST(PortcullisCurve, TimesChangeAtTheNextBlock)
{
    auto plugin = make({{kThresh, 0.5f}, {kExternal, 1.0f}});
    auto reference = make({{kThresh, 0.5f}, {kExternal, 1.0f}});
    auto frames = [](Plugin& p, int n, float side, std::vector<float>& out) {
        for (int i = 0; i < n; ++i) {
            const float s = i % 2 == 0 ? side : -side; // the detector's high-pass removes DC
            float l = kTraceLevel, r = kTraceLevel, a1 = s, a2 = s;
            p.processSample(&l, &r, &a1, &a2, i);
            out.push_back(l);
        }
    };
    std::vector<float> changed, unchanged;
    for (Plugin* p : {plugin.get(), reference.get()}) {
        std::vector<float>& out = p == plugin.get() ? changed : unchanged;
        p->startBlock(4410);
        frames(*p, 2205, 0.5f, out);
        frames(*p, 100, 0.0f, out); // closing with the 50 ms release
        if (p == plugin.get())
            plugin->setParameter(kRelease, 1.0f);
        frames(*p, 2105, 0.0f, out);
        p->endBlock();
        p->startBlock(4410);
        frames(*p, 4410, 0.0f, out);
        p->endBlock();
    }
    EXPECT_EQ(firstDifference(changed, unchanged), 4410);
    EXPECT_GT(changed.back(), unchanged.back()) << "the slower release from the second block on";
}

TEST(PortcullisEditor, LayoutAndMeters)
{
    auto plugin = make({{kInput, 0.75f}});
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 592);
    EXPECT_EQ(editor.control(kHold)->getViewSize(), vstgui::CRect(288, 32, 352, 96));
    EXPECT_EQ(editor.display(kHold)->getViewSize(), vstgui::CRect(280, 96, 360, 120));
    for (int m : {kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight})
        EXPECT_EQ(editor.meterControls(m).size(), 2u) << m;

    render(*plugin, both(testsig::sine(4410, 1000.0, 44100.0, 0.5)));
    editor.idle();
    EXPECT_EQ(editor.meterControls(kMeterInRight)[0]->getValue(), 1.0f);
    EXPECT_GT(editor.meterControls(kMeterOutLeft)[1]->getValue(), 1.0f);
    // Bypassed, the meters read their reset values.
    plugin->setParameter(kBypass, 1.0f);
    render(*plugin, both(testsig::sine(4410, 1000.0, 44100.0, 0.5)));
    editor.idle();
    EXPECT_EQ(editor.meterControls(kMeterInRight)[0]->getValue(), 0.0f);
    editor.close();
}

} // namespace
} // namespace fxrig
