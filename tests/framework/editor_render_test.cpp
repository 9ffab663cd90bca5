// The test effect's editor as it looks: rendered at scales 1 and 2 in a fixed
// state and compared with committed references, and the same picture through
// "vsthost editor". Linux only: the fonts differ on Windows.
//
// A reference is written when it is missing or SUITE_UPDATE_REFERENCES=1 is set;
// look at it before committing. A mismatch leaves the rendered picture in the
// build folder (editor_out/) beside the reference's name.
#include "editor_fixture.h"

#include "gfx/png.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if !defined(_WIN32)

namespace edtests {

namespace {

namespace fs = std::filesystem;

struct Difference {
    int maxChannel = 0;
    long beyondSlack = 0; // pixels with a channel more than 8 apart
};

Difference compare(const gfx::Surface& a, const gfx::Surface& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const gfx::Pixel p = a.pixel(x, y), q = b.pixel(x, y);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) -
                                                 static_cast<int>((q >> shift) & 0xff)));
            d.maxChannel = std::max(d.maxChannel, worst);
            d.beyondSlack += worst > 8;
        }
    return d;
}

// Fonts may antialias a little differently from one FreeType to the next; layout,
// colours and bitmaps may not differ.
void expectMatchesReference(const gfx::Surface& rendered, const std::string& name)
{
    const fs::path reference = fs::path(EDITOR_TEST_DATA) / name;
    const char* update = std::getenv("SUITE_UPDATE_REFERENCES");
    if ((update && std::string(update) == "1") || !fs::exists(reference)) {
        fs::create_directories(reference.parent_path());
        ASSERT_TRUE(gfx::savePngFile(rendered, reference.string()));
        ADD_FAILURE() << "wrote " << reference << ": look at it and commit it";
        return;
    }
    gfx::Surface expected;
    std::string error;
    ASSERT_TRUE(gfx::loadPngFile(reference.string(), expected, &error)) << error;
    ASSERT_EQ(rendered.width(), expected.width());
    ASSERT_EQ(rendered.height(), expected.height());
    const Difference d = compare(rendered, expected);
    const long allowed = static_cast<long>(rendered.width()) * rendered.height() / 200; // 0.5 %
    if (d.maxChannel > 48 || d.beyondSlack > allowed) {
        fs::create_directories(EDITOR_TEST_OUT);
        const fs::path out = fs::path(EDITOR_TEST_OUT) / name;
        gfx::savePngFile(rendered, out.string());
        ADD_FAILURE() << name << " differs from the reference (largest channel difference " << d.maxChannel
                      << ", " << d.beyondSlack << " pixels beyond 8); rendered: " << out;
    }
}

// The state every picture shows: some values away from their defaults, Sync on,
// and a loud block that lights the input lamps and the gain-reduction meter.
class Render : public EditorRig
{
protected:
    void setState()
    {
        plugin->setParameter(edtest::kDrive, 0.75f);
        plugin->setParameter(edtest::kTone, 0.62f);
        plugin->setParameter(edtest::kMix, 0.8f);
        plugin->setParameter(edtest::kThresh, 0.85f);
        plugin->setParameter(edtest::kMode, 0.5f);
        plugin->setParameter(edtest::kShape, 1.0f);
        plugin->setParameter(edtest::kSync, 1.0f);
    }
    gfx::Surface render(float scale)
    {
        fx::EditorBase editor(plugin.get(), plugin->defaults.data(), scale, true, edtest::kEditorLayout);
        EXPECT_TRUE(editor.open(&parentWindow));
        // The drive knob in use shows its display.
        vstgui::CPoint p(editor.scaled(72), editor.scaled(72));
        editor.getFrame()->onMouseDown(p, vstgui::kLButton);
        play(0.5f);
        editor.idle();
        editor.getFrame()->onMouseUp(p, 0);
        return editor.getFrame()->getSurface();
    }
};

TEST_F(Render, EditorAtScaleOneAndTwoMatchesTheReferences)
{
    setState();
    expectMatchesReference(render(1.0f), "edtest_editor_1x.png");
    expectMatchesReference(render(2.0f), "edtest_editor_2x.png");
}

TEST_F(Render, VsthostWritesWhatTheEditorShows)
{
    fs::create_directories(EDITOR_TEST_OUT);
    const std::string out = (fs::path(EDITOR_TEST_OUT) / "vsthost_editor.png").string();
    fs::remove(out);
    const std::string command = std::string("'") + VSTHOST_PATH + "' editor '" + EDTEST_PLUGIN + "' -o '" +
                                out +
                                "' --param Tone=0.62 --param Order=0.5 --param Sync=1 --idle 3 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    gfx::Surface written;
    ASSERT_TRUE(gfx::loadPngFile(out, written));

    plugin->setParameter(edtest::kTone, 0.62f);
    plugin->setParameter(edtest::kMode, 0.5f);
    plugin->setParameter(edtest::kSync, 1.0f);
    fx::EditorBase same(plugin.get(), plugin->defaults.data(), plugin->scalingFactor, true,
                        edtest::kEditorLayout);
    ASSERT_TRUE(same.open(&parentWindow));
    for (int i = 0; i < 3; ++i)
        same.idle();
    const gfx::Surface& shown = same.getFrame()->getSurface();
    ASSERT_EQ(written.width(), shown.width());
    ASSERT_EQ(written.height(), shown.height());
    if (compare(written, shown).maxChannel != 0) {
        const std::string inProcess = (fs::path(EDITOR_TEST_OUT) / "vsthost_editor_expected.png").string();
        gfx::savePngFile(shown, inProcess);
        ADD_FAILURE() << out << " differs from the editor drawn here, " << inProcess;
    }
}

} // namespace

} // namespace edtests

#endif
