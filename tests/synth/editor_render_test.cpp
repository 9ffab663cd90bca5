// The editor as pictures: each control draws the frame its value selects over the
// panel, and (on Linux, whose fonts the reference was drawn with) the whole editor
// matches a reference picture within a small tolerance per pixel.
#include "editor_fixture.h"

#include "gfx/png.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using synthtest::EditorTest;

// The panel under a rectangle with one frame of a film strip drawn over it.
gfx::Surface Composed(const iplug::IBitmap& back, const iplug::IBitmap& strip, const gfx::Rect& r, int frame)
{
    gfx::Surface expected = back.image->copyRect(r);
    gfx::Canvas canvas(expected);
    const int h = strip.FrameHeight();
    canvas.drawSurface(*strip.image, gfx::Rect(0, frame * h, strip.W, frame * h + h), gfx::Point{0, 0});
    return expected;
}

TEST_F(EditorTest, ControlsDrawTheFrameOfTheirValue)
{
    AEffect* e = plug->GetAEffect();
    const struct {
        int param;
        int bitmap;
        float value;
        int frame;
    } cases[] = {
        {4, synth::kBitmapKnobBig, 1.0f, 63},      {4, synth::kBitmapKnobBig, 0.0f, 0},
        {4, synth::kBitmapKnobBig, 0.5f, 32},      {6, synth::kBitmapKnobSmall, 1.0f, 63},
        {49, synth::kBitmapSlider, 0.75f, 47},     {35, synth::kBitmapSwitch3, 1.0f, 2},
        {27, synth::kBitmapSwitch4, 0.34f, 1},     {2, synth::kBitmapSwitch1, 1.0f, 1},
        {21, synth::kBitmapButtonYellow, 1.0f, 1}, {0, synth::kBitmapDigits, 1.0f, 6},
        {0, synth::kBitmapDigits, 0.5f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.param << " at " << c.value);
        e->setParameter(e, c.param, c.value);
        const gfx::Surface* frame = gui->RenderNow();
        ASSERT_NE(frame, nullptr);
        const gfx::Rect r = RectOf(c.param);
        EXPECT_TRUE(frame->copyRect(r) == Composed(plug->bitmaps[synth::kBitmapBack],
                                                   plug->bitmaps[static_cast<std::size_t>(c.bitmap)], r,
                                                   c.frame));
    }
}

#if !defined(_WIN32)
// Channel differences the fonts of another FreeType release may cause.
constexpr int kTolerance = 48;
constexpr double kMaxDifferentShare = 0.002;

TEST_F(EditorTest, RenderedEditorMatchesTheReference)
{
    // A fixed state, whatever bank the plug-in started with: the defaults, a name, and
    // a few controls away from their defaults so lit frames show.
    plug->InitProgram();
    plug->ModifyCurrentPreset("Reference Patch");
    const std::pair<int, double> settings[] = {{0, 5.0 / 6.0}, {13, 1.0}, {22, 1.0},  {29, 0.35}, {35, 0.5},
                                               {49, 0.7},      {50, 0.6}, {54, 0.35}, {55, 0.2},  {46, 0.8}};
    for (const auto& [index, value] : settings)
        plug->GetParam(index)->SetNormalized(value);
    plug->RedrawParameterControls();
    const gfx::Surface* frame = gui->RenderNow();
    ASSERT_NE(frame, nullptr);

    const std::string reference = std::string(SYNTH_TEST_DATA) + "/editor_reference.png";
    if (std::getenv("SYNTH_UPDATE_EDITOR_REFERENCE") != nullptr) {
        ASSERT_TRUE(gfx::savePngFile(*frame, reference));
        GTEST_SKIP() << "reference written to " << reference;
    }
    gfx::Surface expected;
    std::string error;
    ASSERT_TRUE(gfx::loadPngFile(reference, expected, &error)) << error;
    ASSERT_EQ(expected.width(), frame->width());
    ASSERT_EQ(expected.height(), frame->height());
    int64_t different = 0;
    int worst = 0;
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x) {
            const gfx::Pixel a = frame->pixel(x, y);
            const gfx::Pixel b = expected.pixel(x, y);
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                         static_cast<int>((b >> shift) & 0xff)));
            worst = std::max(worst, d);
            if (d > kTolerance)
                ++different;
        }
    const double share = static_cast<double>(different) / (frame->width() * frame->height());
    EXPECT_LE(share, kMaxDifferentShare) << "largest channel difference " << worst;
    if (share > kMaxDifferentShare)
        gfx::savePngFile(*frame, "editor_actual.png");
}

TEST_F(EditorTest, VsthostWritesWhatTheEditorShows)
{
    namespace fs = std::filesystem;
    fs::create_directories(SYNTH_TEST_OUT);
    const std::string out = (fs::path(SYNTH_TEST_OUT) / "vsthost_editor.png").string();
    fs::remove(out);
    const std::string command = std::string("'") + VSTHOST_PATH + "' editor '" + HALVORIK_PLUGIN + "' -o '" +
                                out + "' --param 4=0.9 --param 29=0.4 --param 13=1 --idle 2 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    gfx::Surface written;
    ASSERT_TRUE(gfx::loadPngFile(out, written));

    // The same here: a new instance with the factory bank, the same parameters.
    synth::Halvorik fresh(&synthtest::EditorHost);
    ASSERT_TRUE(fresh.editor->OpenWindow(nullptr));
    AEffect* e = fresh.GetAEffect();
    for (const auto& [index, value] : {std::pair{4, 0.9f}, {29, 0.4f}, {13, 1.0f}})
        e->setParameter(e, index, value);
    const gfx::Surface* shown = fresh.editor->RenderNow();
    ASSERT_NE(shown, nullptr);
    if (!(written == *shown)) {
        const std::string here = (fs::path(SYNTH_TEST_OUT) / "vsthost_editor_expected.png").string();
        gfx::savePngFile(*shown, here);
        ADD_FAILURE() << out << " differs from the editor drawn here, " << here;
    }
}
#endif

} // namespace
