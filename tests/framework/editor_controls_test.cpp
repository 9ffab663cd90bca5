// The editor's behaviour with the test effect: knob gestures and what reaches the
// host, the highlight of the value display in use, host automation shown in the
// window, the meters and lamps fed at idle, the preset menu's action codes, and
// closing while automation arrives.
#include "editor_fixture.h"

#include "effects/framework/bitmap.h"
#include "scripted_ui.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace vstgui;

namespace edtests {

namespace {

// Positions of the test effect's controls at scale 1 (plugin.h).
const CPoint kDriveAt{72, 72};
const CPoint kToneAt{160, 72};
const CPoint kMixAt{248, 72};
const CPoint kBypassAt{36, 264};
const CPoint kMenuAt{420, 268};

class Editor : public EditorRig
{
protected:
    void SetUp() override
    {
        EditorRig::SetUp();
        open();
        editor->idle();
    }
    CPoint at(CPoint p) const { return EditorRig::at(p.x, p.y); }
};

TEST_F(Editor, DoubleClickReturnsToTheDefaultAndSendsOnlyAChange)
{
    // At the default already: nothing reaches the host.
    press(at(kDriveAt), kLButton | kDoubleClick);
    release(at(kDriveAt));
    EXPECT_TRUE(hostLog().automated.empty());
    hostLog().clear();

    plugin->setParameter(edtest::kDrive, 0.9f);
    editor->idle();
    press(at(kDriveAt), kLButton | kDoubleClick);
    release(at(kDriveAt));
    ASSERT_EQ(hostLog().automated.size(), 1u);
    EXPECT_EQ(hostLog().automated[0].first, edtest::kDrive);
    EXPECT_FLOAT_EQ(hostLog().automated[0].second, 0.5f);
    EXPECT_FLOAT_EQ(plugin->param(edtest::kDrive), 0.5f);
    // The default as one gesture, then the press that could have dragged.
    EXPECT_EQ(hostLog().edits, (std::vector<std::string>{"begin 1", "end 1", "begin 1", "end 1"}));
}

TEST_F(Editor, DragMovesThePluginsParameterAsAutomation)
{
    press(at(kMixAt), kLButton);
    CPoint down = at(kMixAt);
    down.offset(0, 100); // 100 pixels down: half the range, whatever the scale
    move(down, kLButton);
    release(down);
    EXPECT_FLOAT_EQ(plugin->param(edtest::kMix), 0.5f);
    ASSERT_FALSE(hostLog().automated.empty());
    EXPECT_EQ(hostLog().automated.back(), (std::pair<VstInt32, float>{edtest::kMix, 0.5f}));
    EXPECT_EQ(hostLog().edits.front(), "begin 3");
    EXPECT_EQ(hostLog().edits.back(), "end 3");
}

TEST_F(Editor, WhichPressesHighlightTheDisplay)
{
    struct Case {
        std::int32_t buttons;
        bool highlights;
    };
    const Case cases[] = {
        {kLButton, true},
        {kRButton, true},
        {kLButton | kShift, true},
        {kLButton | kAlt, true},
        {kMButton, false},
        {kLButton | kControl, false},
        {kLButton | kDoubleClick, false},
        {kRButton | kShift, false},
    };
    for (const Case& c : cases) {
        move(at(kToneAt));
        press(at(kToneAt), c.buttons);
        editor->idle();
        EXPECT_EQ(highlighted(), c.highlights ? std::vector<int>{edtest::kTone} : std::vector<int>{})
            << c.buttons;
        release(at(kToneAt));
        editor->idle();
        EXPECT_TRUE(highlighted().empty()) << c.buttons; // the release ends it
    }
}

TEST_F(Editor, WheelAndArrowsHighlightAndStep)
{
    move(at(kToneAt));
    EXPECT_TRUE(frame()->onWheel(at(kToneAt), 1.0f, 0));
    EXPECT_FLOAT_EQ(plugin->param(edtest::kTone), 0.325f);
    editor->idle();
    EXPECT_EQ(highlighted(), std::vector<int>{edtest::kTone});
    // Leaving the knob switches it off at the next idle.
    move(at(CPoint(110, 20)));
    editor->idle();
    EXPECT_TRUE(highlighted().empty());

    move(at(kDriveAt));
    VstKeyCode down{0, VKEY_DOWN, 0};
    EXPECT_TRUE(editor->onKeyDown(down));
    EXPECT_FLOAT_EQ(plugin->param(edtest::kDrive), 0.475f);
    editor->idle();
    EXPECT_EQ(display(edtest::kDrive)->getText(), "-1.0 dB");
    EXPECT_EQ(highlighted(), std::vector<int>{edtest::kDrive});
    VstKeyCode other{'a', 0, 0};
    EXPECT_FALSE(editor->onKeyDown(other));
}

TEST_F(Editor, OnlyTheDisplayOfTheLastKnobInUseIsSwitched)
{
    // The tone knob is taken before an idle switched the drive display off: the
    // drive display stays lit until its own knob is used again.
    press(at(kDriveAt), kLButton);
    editor->idle();
    release(at(kDriveAt));
    press(at(kToneAt), kLButton);
    editor->idle();
    EXPECT_EQ(highlighted(), (std::vector<int>{edtest::kDrive, edtest::kTone}));
    release(at(kToneAt));
    editor->idle();
    EXPECT_EQ(highlighted(), std::vector<int>{edtest::kDrive});
    press(at(kDriveAt), kLButton);
    release(at(kDriveAt));
    editor->idle();
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(Editor, HostAutomationMovesTheKnobAndItsTextWithoutHighlight)
{
    plugin->setParameter(edtest::kTone, 1.0f);
    plugin->setParameter(edtest::kBypass, 1.0f);
    plugin->setParameter(99, 0.5f); // outside the table: nothing
    editor->setParameter(-1, 0.5f);
    editor->idle();
    EXPECT_FLOAT_EQ(control(edtest::kTone)->getValue(), 1.0f);
    EXPECT_EQ(display(edtest::kTone)->getText(), "1500 Hz");
    EXPECT_FLOAT_EQ(control(edtest::kBypass)->getValue(), 1.0f);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_TRUE(hostLog().automated.empty()); // nothing is sent back

    // The Sync switch changes the rate's text in the window at once.
    EXPECT_EQ(display(edtest::kRate)->getText(), "2.57 Hz");
    click(at(CPoint(228, 164)));
    EXPECT_EQ(display(edtest::kRate)->getText(), "1/4");
}

TEST_F(Editor, ReopenedWindowShowsCurrentValuesAndHiddenDisplays)
{
    press(at(kMixAt), kLButton);
    editor->idle();
    EXPECT_FALSE(highlighted().empty());
    release(at(kMixAt));
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    plugin->setParameter(edtest::kMix, 0.25f); // not shown while closed
    editor->idle();
    ASSERT_TRUE(editor->open(&parentWindow));
    editor->idle();
    EXPECT_FLOAT_EQ(control(edtest::kMix)->getValue(), 0.25f);
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(Editor, ButtonAndSwitchWriteTheirParameters)
{
    click(at(kBypassAt));
    EXPECT_FLOAT_EQ(plugin->param(edtest::kBypass), 1.0f);
    click(at(CPoint(36, 200))); // the third cell of the 3-way switch at (24, 152)
    EXPECT_FLOAT_EQ(plugin->param(edtest::kMode), 1.0f);
    ASSERT_EQ(hostLog().automated.size(), 2u);
    EXPECT_EQ(hostLog().automated[1], (std::pair<VstInt32, float>{edtest::kMode, 1.0f}));
}

// ---- meters ----

TEST(LevelMeterValue, LinearPeakToTheMeterScale)
{
    auto* on = new CBitmap(5, 192);
    auto* off = new CBitmap(5, 192);
    fx::LevelMeter meter(CRect(0, 0, 5, 192), on, off, 0.01f);
    on->forget();
    off->forget();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = {{1.0f, 1.0f},       {0.5f, 0.874571f}, {0.001f, 0.0f},
                                             {0.0f, 0.0f},       {2.0f, 1.125429f}, {-1.0f, 0.0f},
                                             {0.0039811f, 0.0f}, {nan, 0.0f},       {0.00399f, 0.000404f}};
    for (auto [peak, expected] : cases) {
        meter.setValue(peak);
        EXPECT_NEAR(meter.getValue(), expected, 2e-5f) << peak;
    }
}

TEST_F(Editor, GainReductionShowsAtOnceAndRecoversOneStepPerRedraw)
{
    auto* meter = dynamic_cast<fx::GRMeter*>(editor->meterControls(edtest::kGain).at(0));
    ASSERT_NE(meter, nullptr);
    EXPECT_FLOAT_EQ(meter->getValue(), 1.0f);
    const int top = meter->getViewSize().top, left = meter->getViewSize().left;
    const float step = editor->getMeterDecay();
    const gfx::Surface lit = fx::Bitmap("MeterGROn", scale()).surface();
    // Lit rows from the top of the meter.
    auto litRows = [&] {
        int rows = 0;
        while (rows < meter->getHeight() &&
               frame()->getSurface().pixel(left + 2, top + rows) == lit.pixel(2, rows))
            ++rows;
        return rows;
    };
    EXPECT_EQ(litRows(), 0);
    // The kit's idle alone: the editor's would feed the plug-in's (quiet) meter.
    meter->setValue(0.5f); // -6 dB: 6 of 48 LEDs
    editor->AEffGUIEditor::idle();
    EXPECT_NEAR(meter->getDisplayedValue(), 0.874571f, 1e-5f);
    const int sixLeds = 6 * meter->getHeight() / 48;
    EXPECT_GE(litRows(), sixLeds - 1);
    EXPECT_LE(litRows(), sixLeds);
    meter->setValue(1.0f);
    for (int redraw = 1; redraw <= 3; ++redraw) {
        editor->AEffGUIEditor::idle();
        EXPECT_NEAR(meter->getDisplayedValue(), 0.874571f + redraw * step, 1e-5f);
    }
    while (meter->isDirty())
        editor->AEffGUIEditor::idle();
    EXPECT_FLOAT_EQ(meter->getDisplayedValue(), 1.0f);
    EXPECT_EQ(litRows(), 0);
}

TEST_F(Editor, IdleFeedsMetersAndLampsFromEachMeterIndexOnce)
{
    plugin->setParameter(edtest::kDrive, 0.75f);  // +10 dB
    plugin->setParameter(edtest::kThresh, 0.85f); // limits at -6 dB
    plugin->setParameter(edtest::kMix, 0.0f);     // the output stays dry
    play(0.5f);
    editor->idle();
    auto value = [&](int meter, int which = 0) { return editor->meterControls(meter).at(which)->getValue(); };
    // The lamp shares meter index 0 with the input meter: both lit from one read.
    ASSERT_EQ(editor->meterControls(edtest::kInLeft).size(), 2u);
    EXPECT_FLOAT_EQ(value(edtest::kInLeft, 0), 1.0f);  // the lamp: 0.5 * 3.16 > 1
    EXPECT_GT(value(edtest::kInLeft, 1), 1.0f);        // the meter above full scale
    EXPECT_FLOAT_EQ(value(edtest::kOutLeft, 0), 0.0f); // 0.5 is not above 1.0
    EXPECT_NEAR(value(edtest::kOutLeft, 1), (48.0f - 6.0206f) / 48.0f, 1e-4f);
    EXPECT_LT(value(edtest::kGain), 0.8f);
    // Each read handed the value out and reset it: a quiet idle shows the floor.
    editor->idle();
    EXPECT_FLOAT_EQ(value(edtest::kInLeft, 0), 0.0f);
    EXPECT_FLOAT_EQ(value(edtest::kInLeft, 1), 0.0f);
    EXPECT_FLOAT_EQ(value(edtest::kGain), 1.0f);

    // Bypassed, the effect reports its reset values whatever the audio does.
    plugin->setParameter(edtest::kBypass, 1.0f);
    play(0.9f);
    editor->idle();
    EXPECT_FLOAT_EQ(value(edtest::kInLeft, 0), 0.0f);
    EXPECT_FLOAT_EQ(value(edtest::kGain), 1.0f);
}

TEST_F(Editor, MeterValuesOutsideTheirRangeDrawWithinTheBitmaps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 1e30f, -5.0f}) {
        for (int m = 0; m < edtest::kNumMeters; ++m)
            for (CControl* c : editor->meterControls(m))
                c->setValue(v);
        control(edtest::kDrive)->setValue(v);
        control(edtest::kMode)->setValue(v);
        control(edtest::kShape)->setValue(v);
        frame()->redraw();
        frame()->redraw();
    }
    SUCCEED(); // no read outside a strip or meter bitmap (run under the sanitizers)
}

// ---- the preset menu ----

TEST_F(Editor, PresetMenuSendsTheActionCodeAsParameter1000)
{
    gfx::ScriptedInteraction script;
    gfx::ScopedInteraction scoped(script);
    testsupport::ScriptedUi ui;
    script.menuChoices = {gfx::MenuChoice{{3}}, gfx::MenuChoice{{5}}, gfx::MenuChoice{{4}}};

    plugin->setParameter(edtest::kDrive, 0.9f);
    click(at(kMenuAt)); // "Initialize"
    ASSERT_EQ(script.shownMenus.size(), 1u);
    const gfx::Menu& menu = script.shownMenus[0].menu;
    ASSERT_EQ(menu.size(), 6);
    EXPECT_EQ(menu[0].text, "Save Preset...");
    EXPECT_EQ(menu[1].text, "Load Preset...");
    EXPECT_EQ(menu[2].kind, gfx::MenuItem::Kind::Separator);
    EXPECT_EQ(menu[3].text, "Initialize");
    EXPECT_EQ(menu[4].kind, gfx::MenuItem::Kind::Separator);
    EXPECT_EQ(menu[5].text, "About");
    EXPECT_FLOAT_EQ(plugin->param(edtest::kDrive), 0.5f);
    editor->idle();
    EXPECT_FLOAT_EQ(control(edtest::kDrive)->getValue(), 0.5f);

    click(at(kMenuAt)); // "About": a message box owned by the editor's parent
    const auto boxes = ui.calls(testsupport::UiCall::Kind::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "MF EdTest");
    EXPECT_EQ(boxes[0].owner, static_cast<void*>(&parentWindow));

    click(at(kMenuAt)); // a separator: nothing
    EXPECT_EQ(hostLog().automated, (std::vector<std::pair<VstInt32, float>>{{1000, 3.0f}, {1000, 5.0f}}));
    EXPECT_TRUE(hostLog().edits.empty()); // the menu is no parameter gesture
}

// ---- threads ----

TEST_F(Editor, AutomationFromAnotherThreadWhileTheWindowOpensAndCloses)
{
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        float v = 0.0f;
        while (!stop.load()) {
            for (int i = 0; i < edtest::kNumParams; ++i)
                plugin->setParameter(i, v);
            v = v < 1.0f ? v + 0.01f : 0.0f;
        }
    });
    for (int i = 0; i < 20; ++i) {
        editor->idle();
        editor->close();
        editor->idle();
        ASSERT_TRUE(editor->open(&parentWindow));
    }
    stop = true;
    automation.join();
    plugin->setParameter(edtest::kTone, 0.75f);
    editor->idle();
    EXPECT_FLOAT_EQ(control(edtest::kTone)->getValue(), 0.75f);
}

} // namespace

} // namespace edtests
