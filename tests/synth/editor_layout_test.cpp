// The editor's layout: every control's class, rectangle and parameter in drawing
// order, the built-in bitmaps, skin files and their fallbacks, and rebuilding.
#include "editor_fixture.h"

#include "gfx/png.h"
#include "os/paths.h"
#include "synth/editor/editor_controls.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <typeinfo>

namespace {

using synthtest::EditorTest;

enum class Kind { Background, Preset, Kick, Option, Text, Settings, PopUp, Knob, Switch };

struct Row {
    Kind kind;
    gfx::Rect rect;
    int param;
    double gearing = 0.0;
};

// The layout as the editor must show it, written out control by control.
std::vector<Row> ExpectedLayout()
{
    // The first eleven rows are the fixed controls, in the order the editor adds them; the lambdas
    // below append the knobs and switches after them. The list totals 65 rows: 11 fixed, then 54
    // parameter controls, which is the count the rebuild test also expects.
    std::vector<Row> rows = {
        {Kind::Background, {0, 0, 1080, 396}, -1}, {Kind::Preset, {822, 44, 1004, 62}, -1},
        {Kind::Kick, {767, 37, 803, 55}, -65},     {Kind::Kick, {767, 57, 803, 75}, -66},
        {Kind::Option, {1026, 37, 1062, 55}, -68}, {Kind::Text, {654, 12, 750, 26}, -1},
        {Kind::Settings, {95, 28, 121, 44}, -61},  {Kind::Kick, {12, 348, 48, 366}, -62},
        {Kind::Kick, {12, 367, 48, 385}, -63},     {Kind::PopUp, {74, 360, 96, 374}, 0},
        {Kind::Kick, {1026, 57, 1062, 75}, -69},
    };
    // Knob rectangles are square: a size of 64 at (17, 127) gives (17, 127, 81, 191).
    auto knob = [&rows](int x, int y, int size, int param, double gearing) {
        rows.push_back({Kind::Knob, gfx::Rect::fromSize(x, y, size, size), param, gearing});
    };
    // Switch rows leave gearing at 0, since gearing is only compared for knob controls.
    auto toggle = [&rows](int x, int y, int w, int h, int param) {
        rows.push_back({Kind::Switch, gfx::Rect::fromSize(x, y, w, h), param});
    };
    knob(10, 29, 30, 5, 4);
    knob(10, 59, 30, 7, 4);
    knob(60, 29, 30, 36, 4);
    knob(60, 59, 30, 6, 4);
    knob(17, 127, 64, 1, 4);
    toggle(87, 127, 30, 64, 2);
    knob(17, 247, 64, 35, 1);
    toggle(87, 247, 30, 64, 37);
    // row1x and row1p pair up by index, so position 224 holds parameter 8.
    const int row1x[] = {135, 224, 303, 373, 447, 516, 585, 654};
    const int row1p[] = {25, 8, 33, 34, 39, 40, 41, 42};
    for (int i = 0; i < 8; ++i)
        knob(row1x[i], 127, 64, row1p[i], 4);
    toggle(721, 127, 30, 64, 38);
    // Four knobs 69 pixels apart, at x = 762, 831, 900 and 969, for parameters 44 to 47.
    for (int i = 0; i < 4; ++i)
        knob(762 + 69 * i, 127, 64, 44 + i, 4);
    toggle(1036, 127, 30, 64, 43);
    knob(136, 247, 64, 27, 1);
    toggle(215, 247, 30, 64, 26);
    const int row2x[] = {250, 320, 390, 460, 530, 608, 678};
    const int row2p[] = {28, 29, 32, 31, 30, 48, 4};
    for (int i = 0; i < 7; ++i)
        knob(row2x[i], 247, 64, row2p[i], 4);
    // Seven tall 40 by 135 knob controls 43 pixels apart, for parameters 49 to 55, all with
    // gearing 1.
    for (int i = 0; i < 7; ++i)
        rows.push_back({Kind::Knob, gfx::Rect::fromSize(767 + 43 * i, 236, 40, 135), 49 + i, 1});
    // Four groups of four small switches 35 pixels apart, covering parameters 9 to 24; for
    // example, group 1, switch 2 sits at x = 295 + 70 = 365 and shows parameter 9 + 4 + 2 = 15.
    const int groups[] = {138, 295, 452, 609};
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 4; ++i)
            toggle(groups[g] + 35 * i, 353, 32, 20, 9 + 4 * g + i);
    return rows;
}

// The checks run in this order and the first match wins, so a control whose class derives from
// several of these classes gets the earliest kind. A control of none of these classes counts as
// Background.
Kind KindOf(const iplug::IControl& c)
{
    if (dynamic_cast<const synth::ITWPresetMenu*>(&c))
        return Kind::Preset;
    if (dynamic_cast<const synth::ITWUtilityKick*>(&c))
        return Kind::Kick;
    if (dynamic_cast<const synth::ITWOptionMenu*>(&c))
        return Kind::Option;
    if (dynamic_cast<const synth::ITWSettingsControl*>(&c))
        return Kind::Settings;
    if (dynamic_cast<const iplug::ITextControl*>(&c))
        return Kind::Text;
    if (dynamic_cast<const iplug::ISwitchPopUpControl*>(&c))
        return Kind::PopUp;
    if (dynamic_cast<const iplug::IKnobMultiControl*>(&c))
        return Kind::Knob;
    if (dynamic_cast<const iplug::ISwitchControl*>(&c))
        return Kind::Switch;
    return Kind::Background;
}

// The window is 1080 by 396 and redraws at 25 frames per second, which is a 40 ms timer. Controls
// are compared by index, so the test checks the drawing order as well as each control's class,
// rectangle and parameter.
TEST_F(EditorTest, EveryControlInItsPlaceAndOrder)
{
    EXPECT_EQ(gui->Width(), 1080);
    EXPECT_EQ(gui->Height(), 396);
    EXPECT_EQ(gui->FPS(), 25);
    EXPECT_EQ(gui->GetWindow()->timerInterval(), 40);
    const std::vector<Row> expected = ExpectedLayout();
    ASSERT_EQ(gui->NControls(), static_cast<int>(expected.size()));
    for (int i = 0; i < gui->NControls(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        const iplug::IControl& c = *gui->GetControl(i);
        const Row& row = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(KindOf(c), row.kind);
        EXPECT_EQ(c.GetRect(), row.rect);
        EXPECT_EQ(c.ParamIdx(), row.param);
        // Gearing is only read from knob controls; rows of other kinds carry 0 and are not
        // compared.
        if (const auto* knob = dynamic_cast<const iplug::IKnobMultiControl*>(&c)) {
            EXPECT_EQ(knob->Gearing(), row.gearing);
        }
    }
    // The plug-in's pointer to the preset menu must be the control at index 1, matching the Preset
    // row.
    EXPECT_EQ(plug->presetMenuControl, gui->GetControl(1));

    // A reference dynamic_cast throws std::bad_cast if control 5 is not a text control, which
    // fails the test instead of reading a wrong type.
    const auto& version = dynamic_cast<const iplug::ITextControl&>(*gui->GetControl(5));
    EXPECT_EQ(version.GetText(), "1.2.4");
    EXPECT_EQ(version.GetStyle().font, "Arial");
    EXPECT_EQ(version.GetStyle().size, 14);
    EXPECT_EQ(version.GetStyle().color.A, 64);
    EXPECT_EQ(version.GetStyle().align, iplug::IText::Align::Far);
}

// Each built-in bitmap's height divides into its frame count. For example, 40 by 8640 in 64 frames
// gives 135-pixel frames, the height of the tall knob rows, and 22 by 98 in 7 frames gives 22 by
// 14, the pop-up's rectangle.
TEST_F(EditorTest, BuiltInBitmapsHaveTheirSizesAndFrames)
{
    struct Expected {
        int w, h, n;
    };
    const Expected sizes[14] = {{1080, 396, 1}, {40, 8640, 64}, {64, 4096, 64}, {30, 1920, 64}, {30, 128, 2},
                                {30, 128, 2},   {64, 192, 3},   {64, 256, 4},   {32, 40, 2},    {32, 40, 2},
                                {32, 40, 2},    {32, 40, 2},    {36, 36, 1},    {22, 98, 7}};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE("bitmap " + std::to_string(i));
        const iplug::IBitmap& b = plug->bitmaps[static_cast<std::size_t>(i)];
        ASSERT_FALSE(b.Empty());
        EXPECT_EQ(b.W, sizes[i].w);
        EXPECT_EQ(b.H, sizes[i].h);
        EXPECT_EQ(b.N, sizes[i].n);
        // Built from the numbered PNG resource, once per process.
        EXPECT_EQ(b.image, iplug::BitmapCache::LoadResource(i + 1));
    }
}

// Skin files in a folder of their own.
class SkinTest : public EditorTest
{
protected:
    // The folder name includes this fixture object's address, so fixtures that exist at the same
    // time in one process get separate folders.
    void SetUp() override
    {
        EditorTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("synth_skin_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
    }
    // The error_code overload of remove_all reports failure instead of throwing, so cleanup cannot
    // abort the teardown.
    void TearDown() override
    {
        EditorTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The save result is checked with EXPECT, so a failed write is recorded but the path is still
    // returned and the test goes on.
    std::string Png(const std::string& name, int w, int h, gfx::Color colour)
    {
        gfx::Surface s(w, h);
        s.fill(gfx::premultiply(colour));
        const std::string path = (folder / name).string();
        EXPECT_TRUE(gfx::savePngFile(s, path));
        return path;
    }
    // Writes the bytes as given, in binary mode so no line endings are translated.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(SkinTest, SkinFilesReplaceBuiltInImagesAndBadOnesFallBack)
{
    // 64 frames of 50 rows each, so each frame is 50 by 50 instead of the built-in 64 by 64.
    const std::string good = Png("knob.png", 50, 50 * 64, gfx::Color(200, 0, 0));
    std::string valid = Png("valid.png", 8, 8, gfx::Color(0, 0, 200));
    // The file's first eight bytes are the ones given, followed by text that is not image data;
    // the table expects the built-in image for it.
    std::string corrupt = File("corrupt.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really a png");
    const struct {
        const char* what;
        std::string path;
        bool fromFile;
    } cases[] = {
        {"a readable file", good, true},
        {"no file of that name", (folder / "missing.png").string(), false},
        {"the INI default", "default", false},
        {"no path", "", false},
        {"a corrupt file", corrupt, false},
        {"a file that is not an image", File("text.png", "hello"), false},
    };
    // Each case gets a fresh bitmap and sets only the big-knob skin path, then loads it with
    // resource 3 and 64 frames. The bitmap must never end up empty: it comes either from the file
    // or from the cached resource image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        iplug::IBitmap b;
        plug->skinPaths[synth::kBitmapKnobBig] = c.path;
        plug->LoadSkinBitmap(b, synth::kBitmapKnobBig, 3, "resources/img/knobbig.png", 64);
        ASSERT_FALSE(b.Empty());
        EXPECT_EQ(b.N, 64);
        if (c.fromFile) {
            EXPECT_EQ(b.W, 50);
            EXPECT_EQ(b.H, 3200);
            EXPECT_NE(b.image, iplug::BitmapCache::LoadResource(3));
        } else {
            // Falling back means sharing the cached resource image itself, not just an equal copy.
            EXPECT_EQ(b.image, iplug::BitmapCache::LoadResource(3));
        }
    }
    // The transparent bitmap never comes from a file.
    plug->skinPaths[synth::kBitmapTransparent] = valid;
    // Even with a readable PNG set as its path, slot kBitmapTransparent still gets resource 13.
    iplug::IBitmap transparent;
    plug->LoadSkinBitmap(transparent, synth::kBitmapTransparent, 13, "resources/img/transparent.png", 1);
    EXPECT_EQ(transparent.image, iplug::BitmapCache::LoadResource(13));
}

TEST_F(SkinTest, RebuildTakesTheSkinSizeKeepsPositionsAndShowsTheValues)
{
    // Values are set before the rebuild to show that the new controls start from the parameters,
    // not from the old controls.
    plug->GetParam(4)->SetNormalized(0.8);
    plug->GetParam(2)->SetNormalized(1.0);
    // The old pointer is only compared for identity; after BuildEditor the controls are new
    // objects.
    iplug::IControl* oldVolume = Control(4);
    plug->skinPaths[synth::kBitmapKnobBig] = Png("knob.png", 50, 50 * 64, gfx::Color(200, 0, 0));
    plug->BuildEditor();
    ASSERT_EQ(gui->NControls(), 65);
    const iplug::IControl* volume = Control(4);
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(volume, oldVolume);
    // Same place, the skin image's frame size.
    EXPECT_EQ(volume->GetRect(), gfx::Rect(678, 247, 728, 297));
    EXPECT_EQ(dynamic_cast<const iplug::IBitmapControl*>(volume)->GetBitmap().W, 50);
    // Parameter 1's knob uses the same big-knob bitmap, so it also shrinks to 50 by 50 at its old
    // position.
    EXPECT_EQ(RectOf(1), gfx::Rect(17, 127, 67, 177));
    // Controls of other bitmaps keep the built-in ones.
    EXPECT_EQ(RectOf(2), gfx::Rect(87, 127, 117, 191));
    // The new controls show the stored values once a frame has run.
    Frame();
    EXPECT_DOUBLE_EQ(volume->GetValue(), 0.8);
    EXPECT_DOUBLE_EQ(Control(2)->GetValue(), 1.0);
    EXPECT_EQ(plug->presetMenuControl, gui->GetControl(1));
}

TEST_F(SkinTest, ReloadConfigurationTakesTheEditedSkin)
{
    plug->iniPath = (folder / "halvorik.ini").string();
    const std::string knob = Png("knob.png", 50, 50 * 64, gfx::Color(200, 0, 0));
    // The INI points the big-knob slot at the red PNG. The scripted menu choice and a Yes answer
    // make the option-menu click reload that file and rebuild.
    std::ofstream(plug->iniPath) << "[Editor]\nBitmap_Knob1=" << knob << "\n";
    plug->GetParam(4)->SetNormalized(0.8);
    user.menuChoices.push_back(gfx::MenuChoice{{9}});
    ui.answerMessageBox(os::kIdYes);
    Click(RectOf(synth::kTagOptionMenu));
    EXPECT_EQ(plug->skinPaths[synth::kBitmapKnobBig], knob);
    Frame();
    EXPECT_EQ(RectOf(4), gfx::Rect(678, 247, 728, 297));
    EXPECT_DOUBLE_EQ(Control(4)->GetValue(), 0.8);
    EXPECT_EQ(ui.calls(testsupport::UiCall::Kind::messageBox).size(), 1u); // the file exists

    // Answering No rebuilds with the configuration in memory.
    std::ofstream(plug->iniPath) << "[Editor]\nBitmap_Knob1=default\n";
    // The second round rewrites the INI to default but answers No, so the in-memory path and the
    // 50 by 50 knob stay.
    user.menuChoices.push_back(gfx::MenuChoice{{9}});
    ui.answerMessageBox(os::kIdNo);
    Click(RectOf(synth::kTagOptionMenu));
    Frame();
    EXPECT_EQ(plug->skinPaths[synth::kBitmapKnobBig], knob);
    EXPECT_EQ(RectOf(4), gfx::Rect(678, 247, 728, 297));
}

TEST_F(SkinTest, SkinTooShortForItsFramesLeavesItsControlsEmpty)
{
    // 10 rows for 64 frames: frames of no height, drawn as nothing and never hit.
    plug->skinPaths[synth::kBitmapSlider] = Png("slider.png", 40, 10, gfx::Color(0, 200, 0));
    plug->BuildEditor();
    // Ten rows split into 64 frames gives an integer frame height of 10 / 64 = 0, so the rectangle
    // is empty.
    EXPECT_TRUE(RectOf(49).empty());
    const double before = Value(49);
    // (780, 300) lies inside the first slider's built-in rectangle (767, 236, 807, 371), but the
    // empty control takes no hit, so the value stays.
    Drag(780, 300, -50);
    EXPECT_EQ(Value(49), before);
    // The editor must still render a frame with the empty controls.
    EXPECT_NE(gui->RenderNow(), nullptr);
}

TEST_F(EditorTest, HostValuesReachTheControlsAtTheNextFrameFromAnyThread)
{
    AEffect* e = plug->GetAEffect();
    // setParameter stores the value at once, but the control keeps showing the volume default of
    // 0.5 until the next Frame.
    e->setParameter(e, 4, 0.25f);
    // Stored, not yet shown.
    EXPECT_DOUBLE_EQ(Control(4)->GetValue(), 0.5);
    Frame();
    EXPECT_DOUBLE_EQ(Control(4)->GetValue(), 0.25);

    // Host automation from another thread while the window draws its frames.
    std::thread host([e] {
        // 2001 values from 0 to 2000 / 2000, so the last one written is exactly 1.0.
        for (int i = 0; i <= 2000; ++i)
            e->setParameter(e, 29, static_cast<float>(i) / 2000.0f);
    });
    // The renders run while the other thread writes, which exercises reading parameters during
    // drawing.
    for (int i = 0; i < 50; ++i)
        gui->RenderNow();
    // The join comes before the final Frame, so every write has landed and the control must show
    // the last value, 1.0.
    host.join();
    Frame();
    EXPECT_DOUBLE_EQ(Control(29)->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(Value(29), 1.0);
}

TEST_F(EditorTest, ClosedEditorKeepsItsControlsAndReopens)
{
    AEffect* e = plug->GetAEffect();
    // The editor-close opcode answers 1, and a closed editor renders nothing.
    EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_FALSE(gui->WindowIsOpen());
    EXPECT_EQ(gui->RenderNow(), nullptr);
    // A value set while the editor is closed must appear on the first render after reopening,
    // without a Frame call.
    e->setParameter(e, 48, 1.0f);
    EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f), 1);
    ASSERT_NE(gui->RenderNow(), nullptr);
    EXPECT_DOUBLE_EQ(Control(48)->GetValue(), 1.0);
    ERect* rect = nullptr;
    // effEditGetRect writes a pointer to the editor's ERect through ptr; its right and bottom give
    // the window size.
    ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->right, 1080);
    EXPECT_EQ(rect->bottom, 396);
}

} // namespace
