// The dual filter: the shared conformance tests, identity and display texts, the
// editor's rows, the high-pass and low-pass pair against the resonant design, and
// cutoffs past half the sample rate.
#include "effect_conformance.h"
#include "effects/twinsieve/plugin.h"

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
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Twinsieve");
    const AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'J'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_STREQ(plugin->effectInfo().presetExtension, "q20");
}

TEST(TwinsieveIdentity, DisplayTexts)
{
    struct Row {
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {kBypass, 0.0f, "false"},   {kHpfCut, 0.0f, "10 Hz"},    {kHpfCut, 1.0f, "20000 Hz"},
        {kHpfRes, 0.5f, "50.0 %"},  {kLpfCut, 1.0f, "20000 Hz"}, {kLpfCut, 0.4f, "1289 Hz"},
        {kLpfRes, 1.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    for (const Row& r : rows) {
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value;
    }
}

TEST(TwinsieveEditor, ControlsWhereThePanelPutsThem)
{
    struct Row {
        int tag, x, y, size;
    };
    const Row rows[] = {{kBypass, 456, 8, 24},
                        {kHpfCut, 24, 32, 64},
                        {kHpfRes, 112, 32, 64},
                        {kLpfCut, 200, 32, 64},
                        {kLpfRes, 288, 32, 64}};
    auto plugin = makePlugin<Plugin>();
    auto* editor = dynamic_cast<fx::EditorBase*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
    int parentWindow = 0;
    ASSERT_TRUE(editor->open(&parentWindow));
    EXPECT_EQ(editor->getFrame()->getSurface().width(), 488);
    EXPECT_EQ(editor->getFrame()->getSurface().height(), 136);
    for (const Row& r : rows) {
        ASSERT_NE(editor->control(r.tag), nullptr) << kParams[r.tag].name;
        EXPECT_EQ(editor->control(r.tag)->getViewSize(), vstgui::CRect(r.x, r.y, r.x + r.size, r.y + r.size))
            << kParams[r.tag].name;
        if (r.size == 64)
            EXPECT_EQ(editor->display(r.tag)->getViewSize(),
                      vstgui::CRect(r.x - 8, r.y + 64, r.x + 72, r.y + 88))
                << kParams[r.tag].name;
        else
            EXPECT_EQ(editor->display(r.tag), nullptr) << kParams[r.tag].name;
    }
    int menus = 0;
    for (std::int32_t v = 0; v < editor->getFrame()->getNbViews(); ++v) {
        auto* c = dynamic_cast<vstgui::CControl*>(editor->getFrame()->getView(v));
        if (c && c->getTag() == fx::kMenuActionTag) {
            EXPECT_EQ(c->getViewSize(), vstgui::CRect(400, 76, 440, 92));
            ++menus;
        }
    }
    EXPECT_EQ(menus, 1);
    editor->close();
}

// ---- responses against the design ----

constexpr double kRate = 44100.0;

// The high-pass then the low-pass, each s*s/(s*s + d*s + 1) or 1/(s*s + d*s + 1) with
// d = sqrt(2)*(1 - 0.95*resonance), at f through the bilinear transform's warping.
Complex pair(double f, float hpCut, float hpRes, float lpCut, float lpRes)
{
    const auto warped = [f](float cut) {
        const double fc = static_cast<double>(cut) * cut * cut * 19990.0 + 10.0;
        return Complex(0.0, std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * fc / kRate));
    };
    const Complex sh = warped(hpCut), sl = warped(lpCut);
    const double dh = std::numbers::sqrt2 * (1.0 - 0.95 * hpRes),
                 dl = std::numbers::sqrt2 * (1.0 - 0.95 * lpRes);
    return sh * sh / (sh * sh + dh * sh + 1.0) / (sl * sl + dl * sl + 1.0);
}

double measuredDb(const std::vector<float>& h, double f)
{
    Complex sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) *
               std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(n) / kRate);
    return testsig::toDb(std::abs(sum) / 0.1);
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
            EXPECT_NEAR(measuredDb(out.left, f), expected, 0.05) << c.what << " at " << f;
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

} // namespace
} // namespace fxrig
