// The channel strip's editor: its geometry at scale 1.5, the meters and lamps fed at
// idle (and quiet while bypassed), and the window as it looks at scales 1 and 1.5
// against committed references (Linux only: the fonts differ on Windows).
//
// A reference is written when it is missing or SUITE_UPDATE_REFERENCES=1 is set; look
// at it before committing. A mismatch leaves the rendered picture in the build folder.
#include "effect_checks.h"
#include "stripline_fixture.h"

#include "effects/framework/controls.h"
#include "gfx/png.h"
#include "signals.h"
#include "vstgui/vstgui.h"

#include <cstdlib>
#include <filesystem>

namespace striptests {
namespace {

using namespace stripline;
using vstgui::CRect;

class StriplineEditor : public ::testing::Test
{
protected:
    std::unique_ptr<fx::EditorBase> open(float scale)
    {
        return openEditorAt(*plugin, kEditorLayout, scale, &parentWindow);
    }
    void play(float level, int frames = 512)
    {
        render(*plugin, Stereo{testsig::dc(frames, level), testsig::dc(frames, -level)});
    }

    int parentWindow = 0; // any non-null handle: the editor draws headless
    std::unique_ptr<Plugin> plugin = makePlugin();
};

TEST_F(StriplineEditor, GeometryAtScaleOneAndAHalf)
{
    auto editor = open(1.5f);
    EXPECT_EQ(editor->getFrame()->getSurface().width(), 1056);
    EXPECT_EQ(editor->getFrame()->getSurface().height(), 864);
    EXPECT_EQ(editor->control(kBypass)->getViewSize(), CRect(36, 798, 72, 834));
    auto* order = dynamic_cast<vstgui::CVerticalSwitch*>(editor->control(kGceOrder));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->getHeightOfOneImage(), 108);
    EXPECT_EQ(order->getViewSize(), CRect(36, 636, 72, 744));
    // Every parameter has its control; the switches have no value display.
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_NE(editor->control(i), nullptr) << kParams[i].name;
        const bool isSwitch = kParams[i].text == fx::formatSwitch || i == kGceOrder;
        EXPECT_EQ(editor->display(i) == nullptr, isSwitch) << kParams[i].name;
    }
    EXPECT_EQ(editor->control(kLimitClip)->getViewSize(), CRect(924, 708, 1020, 804));
}

TEST_F(StriplineEditor, OrderSwitchShowsTheOrderTheStripRuns)
{
    expectSwitchFollowsCuts(*plugin, kGceOrder, {0.33f, 0.66f}, fx::gceOrderChoice);
}

TEST_F(StriplineEditor, IdleFeedsLampsAndMetersFromTheSixMeters)
{
    auto editor = open(1.0f);
    // Input and output lamps before the level meters; each index feeds its lamp and meter.
    ASSERT_EQ(editor->meterControls(kMeterInLeft).size(), 2u);
    ASSERT_EQ(editor->meterControls(kMeterComp).size(), 1u);
    ASSERT_EQ(editor->meterControls(kMeterOutRight).size(), 2u);

    plugin->setParameter(kCompOn, 1.0f);
    plugin->setParameter(kCompThresh, 0.5f);
    plugin->setParameter(kCompRatio, 1.0f);
    plugin->setParameter(kInput, 0.6f); // +4 dB lifts 0.8 above full scale at the input
    play(0.8f);
    editor->idle();
    EXPECT_EQ(meterValues(*editor, kMeterInLeft)[0], 1.0f) << "input lamp lit above 1.0";
    EXPECT_GT(meterValues(*editor, kMeterInLeft)[1], 1.0f) << "the meter shows the overshoot";
    EXPECT_LT(meterValues(*editor, kMeterComp)[0], 1.0f);
    EXPECT_EQ(meterValues(*editor, kMeterLimit)[0], 1.0f);
    EXPECT_EQ(meterValues(*editor, kMeterOutLeft)[0], 0.0f) << "the compressed output stays below 1.0";

    // A quiet block puts the lamp out at the next fetch.
    play(0.1f);
    editor->idle();
    EXPECT_EQ(meterValues(*editor, kMeterInLeft)[0], 0.0f);

    // Bypassed: lamps dark, level meters at their floor, both reduction meters at 1.0.
    plugin->setParameter(kBypass, 1.0f);
    play(0.9f);
    editor->idle();
    for (int m : {kMeterInLeft, kMeterInRight, kMeterOutLeft, kMeterOutRight})
        EXPECT_EQ(meterValues(*editor, m), (std::vector<float>{0.0f, 0.0f})) << m;
    EXPECT_EQ(meterValues(*editor, kMeterComp), std::vector<float>{1.0f});
    EXPECT_EQ(meterValues(*editor, kMeterLimit), std::vector<float>{1.0f});
}

#if !defined(_WIN32)

namespace fs = std::filesystem;

// Largest channel difference and the pixels more than 8 apart (fonts may antialias a
// little differently from one FreeType to the next; layout and bitmaps may not move).
std::pair<int, long> difference(const gfx::Surface& a, const gfx::Surface& b)
{
    int largest = 0;
    long beyond = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const gfx::Pixel p = a.pixel(x, y), q = b.pixel(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) -
                                                 static_cast<int>((q >> shift) & 0xff)));
            largest = std::max(largest, worst);
            beyond += worst > 8;
        }
    return {largest, beyond};
}

void expectMatchesReference(const gfx::Surface& rendered, const std::string& name)
{
    const fs::path reference = fs::path(EFFECT_TEST_DATA) / name;
    const char* update = std::getenv("SUITE_UPDATE_REFERENCES");
    if ((update && std::string(update) == "1") || !fs::exists(reference)) {
        ASSERT_TRUE(gfx::savePngFile(rendered, reference.string()));
        ADD_FAILURE() << "wrote " << reference << ": look at it and commit it";
        return;
    }
    gfx::Surface expected;
    std::string error;
    ASSERT_TRUE(gfx::loadPngFile(reference.string(), expected, &error)) << error;
    ASSERT_EQ(rendered.width(), expected.width());
    ASSERT_EQ(rendered.height(), expected.height());
    const auto [largest, beyond] = difference(rendered, expected);
    if (largest > 48 || beyond > static_cast<long>(rendered.width()) * rendered.height() / 200) {
        fs::create_directories(EFFECT_TEST_OUT);
        const fs::path out = fs::path(EFFECT_TEST_OUT) / name;
        gfx::savePngFile(rendered, out.string());
        ADD_FAILURE() << name << " differs from the reference (largest channel difference " << largest << ", "
                      << beyond << " pixels beyond 8); rendered: " << out;
    }
}

// A working strip: sections on, knobs away from their defaults, the ratio knob in use
// (its display shown), a loud tone lighting the input lamps and both reduction meters.
TEST_F(StriplineEditor, RenderedAtScaleOneAndOneAndAHalfMatchesTheReferences)
{
    const Settings working{{kGateOn, 1.0f},    {kGateThresh, 0.3f},  {kCompOn, 1.0f},  {kCompThresh, 0.5f},
                           {kCompRatio, 0.6f}, {kCompMakeup, 0.2f},  {kEqOn, 1.0f},    {kLmfGain, 0.7f},
                           {kHfGain, 0.35f},   {kHpfOn, 1.0f},       {kHpfCut, 0.4f},  {kInput, 0.6f},
                           {kLimitOn, 1.0f},   {kLimitThresh, 0.6f}, {kGceOrder, 0.5f}};
    const Stereo tone = both(testsig::sine(4096, 220.0, 44100.0, 0.9));
    for (auto [scale, name] :
         {std::pair{1.0f, "stripline_editor_1x.png"}, {1.5f, "stripline_editor_1_5x.png"}}) {
        plugin = makePlugin(44100.0f, working);
        auto editor = open(scale);
        vstgui::CPoint ratio(editor->scaled(168), editor->scaled(152));
        editor->getFrame()->onMouseDown(ratio, vstgui::kLButton);
        render(*plugin, tone, {512});
        editor->idle();
        editor->getFrame()->onMouseUp(ratio, 0);
        expectMatchesReference(editor->getFrame()->getSurface(), name);
        editor->close();
    }
}

#endif

} // namespace
} // namespace striptests
