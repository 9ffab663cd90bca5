// The ring modulator: the shared conformance tests, its identity and texts, the
// product with the carrier and the mix against the closed form, rate changes without
// a phase jump, the transport restart and its editor.
#include "effect_conformance.h"
#include "host_clock.h"

#include "effects/belltone/plugin.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace fxrig {
struct BelltoneCase : EffectCase<belltone::Plugin> {
    // A 182 Hz carrier, 70 % modulated.
    static Settings heavy() { return {{belltone::kRate, 0.3f}, {belltone::kMix, 0.7f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Belltone, EffectConformance, BelltoneCase);
} // namespace fxrig

namespace {

using namespace fxrig;
using namespace belltone;

constexpr double kFs = 44100.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double carrierHz(float v)
{
    return static_cast<double>(v * v * 1998.0f + 2.0f);
}

double worstError(const std::vector<float>& out, const std::function<double(int)>& expected)
{
    double worst = 0.0;
    for (int n = 0; n < static_cast<int>(out.size()); ++n)
        worst = std::max(worst, std::fabs(out[static_cast<std::size_t>(n)] - expected(n)));
    return worst;
}

Stereo quietInput(int frames)
{
    Stereo x = busyInput(frames);
    for (std::vector<float>* c : {&x.left, &x.right})
        for (float& v : *c)
            v *= 0.5f;
    return x;
}

TEST(BelltoneIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Belltone");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'H'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetExtension, "q18");
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Belltone (*.q18)");
}

TEST(BelltoneIdentity, DisplayTexts)
{
    struct Row {
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {kBypass, 0.0f, "false"}, {kBypass, 1.0f, "true"},  {kRate, 0.5f, "502 Hz"}, // 501.5 to even
        {kRate, 0.0f, "2 Hz"},    {kRate, 1.0f, "2000 Hz"}, {kMix, 1.0f, "100.0 %"},
        {kMix, 0.0f, "0.0 %"},    {kMix, 0.25f, "25.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    for (const Row& r : rows) {
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value;
    }
}

// (1 - m) x + m c x with c the sine carrier from phase 0; Mix 0 gives the input
// back bit for bit.
TEST(BelltoneModulation, MixesTheProductWithTheCarrierIntoTheInput)
{
    struct Case {
        float rate, mix;
    };
    for (const Case& c : {Case{0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.3f, 0.2f}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kRate, c.rate}, {kMix, c.mix}});
        const Stereo in = quietInput(8000);
        const Stereo out = render(*plugin, in);
        const double hz = carrierHz(c.rate), m = c.mix;
        for (const auto& [o, i] : {std::pair{&out.left, &in.left}, {&out.right, &in.right}}) {
            const double worst = worstError(*o, [&](int n) {
                const double x = (*i)[static_cast<std::size_t>(n)];
                return (1.0 - m) * x + m * std::sin(kTwoPi * hz * n / kFs) * x;
            });
            EXPECT_LT(worst, 2e-3) << "rate " << c.rate << ", mix " << c.mix;
        }
    }
    auto plugin = makePlugin<Plugin>(44100.0f, {{kMix, 0.0f}});
    const Stereo in = quietInput(8000);
    const Stereo out = render(*plugin, in, {333});
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// A new rate holds from the next frame, with no glide and no jump of the phase; a
// parameter reload leaves the carrier running too.
TEST(BelltoneModulation, RateChangesAtTheNextFrameWithoutAPhaseJump)
{
    auto plugin = makePlugin<Plugin>();
    const Stereo ones = both(testsig::dc(3000, 1.0f));
    render(*plugin, slice(ones, 0, 1000));
    plugin->setParameter(kRate, 0.3f);
    plugin->setProgram(0);
    const std::vector<float> out = render(*plugin, ones).left;
    const double phase = 1000.0 * kTwoPi * carrierHz(0.5f) / kFs;
    EXPECT_LT(worstError(out, [&](int n) { return std::sin(phase + kTwoPi * carrierHz(0.3f) * n / kFs); }),
              2e-3);
}

// A transport start puts the carrier back at sin(0): the first frame is silent.
TEST(BelltoneTransport, StartRestartsTheCarrierAtZero)
{
    auto plugin = makeClockedPlugin<Plugin>();
    render(*plugin, quietInput(1000));
    const Stereo in = both(testsig::dc(2000, 0.8f));
    const std::vector<float> out = renderStartingTransport(*plugin, in).left;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_LT(worstError(out, [&](int n) { return 0.8 * std::sin(kTwoPi * carrierHz(0.5f) * n / kFs); }),
              2e-3);
}

TEST(BelltoneEditor, ControlsWhereTheLayoutPutsThem)
{
    auto plugin = makePlugin<Plugin>();
    auto* editor = dynamic_cast<fx::EditorBase*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
    int parentWindow = 0;
    ASSERT_TRUE(editor->open(&parentWindow));
    using vstgui::CRect;
    EXPECT_EQ(editor->control(kBypass)->getViewSize(), CRect(280, 8, 304, 32));
    EXPECT_EQ(editor->control(kRate)->getViewSize(), CRect(24, 32, 88, 96));
    EXPECT_EQ(editor->display(kRate)->getViewSize(), CRect(16, 96, 96, 120));
    EXPECT_EQ(editor->control(kMix)->getViewSize(), CRect(112, 32, 176, 96));
    EXPECT_EQ(editor->display(kMix)->getViewSize(), CRect(104, 96, 184, 120));
    EXPECT_EQ(editor->display(kRate)->getText(), "502 Hz");
    editor->close();
}

} // namespace
