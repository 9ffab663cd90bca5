// The dual filter: the shared conformance tests, identity and display texts, the
// editor's rows, the high-pass and low-pass pair against the resonant design, and
// cutoffs past half the sample rate.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/twinsieve/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <complex>
#include <numbers>

namespace fxrig {
namespace {

using namespace twinsieve;
using Complex = std::complex<double>;

struct TwinsieveCase : EffectCase<Plugin> {
    // A resonant band between the two cutoffs.
    static Settings heavy() { return {{kHpfCut, 0.3f}, {kHpfRes, 0.7f}, {kLpfCut, 0.6f}, {kLpfRes, 0.5f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Twinsieve, EffectConformance, TwinsieveCase);

TEST(TwinsieveIdentity, NameIdAndPins)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Twinsieve", vstFourCC('-', 'Q', '^', 'J'), 2, 5, "q20"});
}

TEST(TwinsieveIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},   {kHpfCut, 0.0f, "10 Hz"},    {kHpfCut, 1.0f, "20000 Hz"},
        {kHpfRes, 0.5f, "50.0 %"},  {kLpfCut, 1.0f, "20000 Hz"}, {kLpfCut, 0.4f, "1289 Hz"},
        {kLpfRes, 1.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(TwinsieveEditor, ControlsWhereThePanelPutsThem)
{
    const ControlPlace places[] = {{kBypass, 456, 8, 24},
                                   {kHpfCut, 24, 32, 64},
                                   {kHpfRes, 112, 32, 64},
                                   {kLpfCut, 200, 32, 64},
                                   {kLpfRes, 288, 32, 64}};
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectSurface(*editor, 488, 136);
    expectControlsAt(*editor, kParams, places, OtherDisplays::absent);
    expectOneMenuAt(*editor, vstgui::CRect(400, 76, 440, 92));
}

// ---- responses against the design ----

constexpr double kRate = 44100.0;

// The high-pass then the low-pass, each s*s/(s*s + d*s + 1) or 1/(s*s + d*s + 1) with
// d = sqrt(2)*(1 - 0.95*resonance), at f through the bilinear transform's warping.
Complex pair(double f, float hpCut, float hpRes, float lpCut, float lpRes)
{
    const auto warped = [f](float cut) {
        const double fc = static_cast<double>(cut) * cut * cut * 19990.0 + 10.0;
        return warpedS(f, fc, kRate);
    };
    const Complex sh = warped(hpCut), sl = warped(lpCut);
    const double dh = std::numbers::sqrt2 * (1.0 - 0.95 * hpRes),
                 dl = std::numbers::sqrt2 * (1.0 - 0.95 * lpRes);
    return sh * sh / (sh * sh + dh * sh + 1.0) / (sl * sl + dl * sl + 1.0);
}

TEST(TwinsieveResponse, BothFiltersFollowTheResonantDesign)
{
    struct Case {
        const char* what;
        float hpCut, hpRes, lpCut, lpRes;
    };
    const Case cases[] = {
        {"defaults: 10 Hz and 20 kHz Butterworth", 0.0f, 0.0f, 1.0f, 0.0f},
        {"full high-pass resonance at 1289 Hz (Q 14)", 0.4f, 1.0f, 1.0f, 0.0f},
        {"resonant low-pass at 2509 Hz", 0.0f, 0.0f, 0.5f, 0.5f},
        {"high-pass above the low-pass: the passband closes", 0.6f, 0.2f, 0.4f, 0.3f},
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(
            static_cast<float>(kRate),
            {{kHpfCut, c.hpCut}, {kHpfRes, c.hpRes}, {kLpfCut, c.lpCut}, {kLpfRes, c.lpRes}});
        const Stereo out = render(*plugin, both(testsig::impulse(32768, 0, 0.1f)));
        for (double f : {50.0, 100.0, 1000.0, 1289.36, 2000.0, 2508.75, 4327.8, 10000.0, 19000.0}) {
            const double expected = testsig::toDb(std::abs(pair(f, c.hpCut, c.hpRes, c.lpCut, c.lpRes)));
            EXPECT_NEAR(responseDb(out.left, f, kRate, 0.1), expected, 0.05) << c.what << " at " << f;
        }
        EXPECT_EQ(out.left, out.right) << c.what;
    }
}

// At 32 kHz the top of both ranges lies beyond half the sample rate; the pair stays
// stable there, resonant or not.
TEST(TwinsieveRobustness, CutoffsPastHalfTheRateStayStable)
{
    // Both resonances at full make a gain of about 200 at the shared cutoff: quieter noise.
    for (auto [res, level] : {std::pair{0.0f, 0.05}, {1.0f, 0.005}}) {
        auto plugin =
            makePlugin<Plugin>(32000.0f, {{kHpfCut, 1.0f}, {kHpfRes, res}, {kLpfCut, 1.0f}, {kLpfRes, res}});
        const Stereo in{testsig::noise(16000, 3, level), testsig::noise(16000, 5, level)};
        const Stereo out = render(*plugin, in, {512});
        ASSERT_TRUE(testsig::allFinite(out.left.data(), out.frames())) << res;
        EXPECT_LT(testsig::peak(out.left.data() + 8000, 8000), 1.0) << res;
    }
}

TEST(TwinsieveRates, EachFilterAtItsEndsHoldsItsLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"high-pass 10 Hz", {{kHpfCut, 0.0f}, {kHpfRes, 0.0f}}},
        {"resonant high-pass 10 Hz", {{kHpfCut, 0.0f}, {kHpfRes, 1.0f}}},
        {"high-pass 20 kHz", {{kHpfCut, 1.0f}, {kHpfRes, 0.0f}}},
        {"resonant high-pass 20 kHz", {{kHpfCut, 1.0f}, {kHpfRes, 1.0f}}},
        {"low-pass 10 Hz", {{kLpfCut, 0.0f}, {kLpfRes, 0.0f}}},
        {"resonant low-pass 10 Hz", {{kLpfCut, 0.0f}, {kLpfRes, 1.0f}}},
        {"resonant low-pass 20 kHz", {{kLpfCut, 1.0f}, {kLpfRes, 1.0f}}},
    };
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

} // namespace
} // namespace fxrig
