// The ring modulator: the shared conformance tests, its identity and texts, the
// product with the carrier and the mix against the closed form, rate changes without
// a phase jump, the transport restart and its editor.
#include "effect_checks.h"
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

TEST(BelltoneIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Belltone", vstFourCC('-', 'Q', '^', 'H'), 2, 3, "q18"});
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Belltone (*.q18)");
}

TEST(BelltoneIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"}, {kBypass, 1.0f, "true"},  {kRate, 0.5f, "502 Hz"}, // 501.5 to even
        {kRate, 0.0f, "2 Hz"},    {kRate, 1.0f, "2000 Hz"}, {kMix, 1.0f, "100.0 %"},
        {kMix, 0.0f, "0.0 %"},    {kMix, 0.25f, "25.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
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
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {{kBypass, 280, 8, 24}, {kRate, 24, 32, 64}, {kMix, 112, 32, 64}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);
    EXPECT_EQ(editor->display(kRate)->getText(), "502 Hz");
}

} // namespace
