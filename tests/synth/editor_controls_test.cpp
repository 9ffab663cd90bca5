// The editor's controls under the user's hand: knob drags and switch clicks with their
// edit gestures, the program popup and its buttons, the voice count, the settings
// menu, renaming, the option menu and the reload that replaces every control.
#include "editor_fixture.h"

#include "synth/editor/editor_controls.h"
#include "synth/parameter_table.h"
#include "synth/update_check.h"

#include <string>

namespace {

using synthtest::EditorTest;
using synthtest::HostLog;

// A path of item indexes through the menu and its submenus: {2, 5} is item 5 of top-level item 2's
// submenu.
gfx::MenuChoice Choose(std::vector<int> path)
{
    return gfx::MenuChoice{std::move(path)};
}

TEST_F(EditorTest, KnobDragIsOneGestureAndFollowsTheGearing)
{
    // Volume: a 64-pixel knob with gearing 4 spans its range in 256 pixels upwards.
    const gfx::Rect r = RectOf(4);
    // Dragging 64 pixels up from 0.5 adds 64/256, giving 0.75. The drag is one begin/end pair,
    // with its last automation at that value.
    Drag(r.left + 32, r.top + 32, -64);
    EXPECT_NEAR(Value(4), 0.75, 1e-9);
    EXPECT_EQ(HostLog().begins, std::vector<int>{4});
    EXPECT_EQ(HostLog().ends, std::vector<int>{4});
    ASSERT_FALSE(HostLog().automations.empty());
    EXPECT_EQ(HostLog().automations.back(), std::make_pair(4, 0.75f));

    // Shift is ten times finer; past the end the value stays at the end.
    Drag(r.left + 32, r.top + 32, 64, gfx::kModShift);
    // Shift divides the move by ten: 64 pixels down takes 64/2560 = 0.025 off 0.75, giving 0.725.
    EXPECT_NEAR(Value(4), 0.725, 1e-9);
    // 400/256 = 1.5625 would pass the top, so the value stops at 1.0, in both the parameter and
    // the control.
    Drag(r.left + 32, r.top + 32, -400);
    EXPECT_EQ(Value(4), 1.0);
    EXPECT_EQ(Control(4)->GetValue(), 1.0);

    // The 3-position Repeat knob (gearing 1) moves a whole range in 64 pixels and the
    // parameter takes whole choices.
    const gfx::Rect repeat = RectOf(35);
    // 40 of 64 pixels is 0.625 of the range, 1.25 choices from 0, which lands on choice 1. The
    // next drag passes the end and stops at 2.
    Drag(repeat.left + 32, repeat.top + 32, -40);
    EXPECT_EQ(Value(35), 1.0);
    Drag(repeat.left + 32, repeat.top + 32, -40);
    EXPECT_EQ(Value(35), 2.0);

    // A press that never sees its release ends its gesture at the next press.
    HostLog() = {};
    // The press begins a gesture with no release. The click below is the next press, which closes
    // it, so there is still one begin and one end.
    gui->onMouseDown(Mouse(r.left + 32, r.top + 32));
    // 50 pixels left of that control's rectangle, near the top edge.
    Click(RectOf(-61).left - 50, 5); // the panel, where nothing reacts
    EXPECT_EQ(HostLog().begins, std::vector<int>{4});
    EXPECT_EQ(HostLog().ends, std::vector<int>{4});
}

TEST_F(EditorTest, KnobWheelStepsInHundredths)
{
    const gfx::Rect r = RectOf(29);
    // Three wheel notches at a hundredth each take parameter 29 from 0 to 0.03, as a single
    // begin/end pair.
    gui->onMouseWheel(Mouse(r.left + 10, r.top + 10, 0), 3.0f);
    EXPECT_NEAR(Value(29), 0.03, 1e-9);
    EXPECT_EQ(HostLog().begins, std::vector<int>{29});
    EXPECT_EQ(HostLog().ends, std::vector<int>{29});
}

TEST_F(EditorTest, SwitchesStepThroughTheirStatesAndWrap)
{
    // Each of these switches has two states, so one click gives 1 - start and a second brings the
    // start back. Each click is its own gesture with one automation.
    for (const int param : {2, 9, 26, 43}) {
        SCOPED_TRACE(param);
        HostLog() = {};
        const double start = Value(param);
        Click(RectOf(param));
        EXPECT_EQ(Value(param), 1.0 - start);
        Click(RectOf(param));
        EXPECT_EQ(Value(param), start);
        EXPECT_EQ(HostLog().begins, (std::vector<int>{param, param}));
        EXPECT_EQ(HostLog().ends, (std::vector<int>{param, param}));
        ASSERT_EQ(HostLog().automations.size(), 2u);
        EXPECT_EQ(HostLog().automations[0], std::make_pair(param, static_cast<float>(1.0 - start)));
    }
    // A right click changes nothing.
    gfx::MouseEvent right = Mouse(RectOf(2).left + 5, RectOf(2).top + 5, gfx::kMouseRight);
    right.button = gfx::kMouseRight;
    // Parameter 2 ended the loop back at its start, so 0 here shows the right press did nothing.
    gui->onMouseDown(right);
    EXPECT_EQ(Value(2), 0.0);
}

TEST_F(EditorTest, VoiceDisplayPopsUpTheVoiceCounts)
{
    // The menu lists voice counts in powers of two, 1 to 64, seven items. Choice 4 sets plain
    // value 4, which gives 1 << 4 = 16 voices.
    user.menuChoices.push_back(Choose({4}));
    Click(RectOf(0));
    ASSERT_EQ(user.shownMenus.size(), 1u);
    const gfx::Menu& menu = user.shownMenus[0].menu;
    ASSERT_EQ(menu.size(), 7);
    EXPECT_EQ(menu[0].text, "1");
    EXPECT_TRUE(menu[0].checked);
    EXPECT_EQ(menu[6].text, "64");
    EXPECT_EQ(Value(0), 4.0);
    EXPECT_EQ(plug->voiceCount, 16);
    EXPECT_EQ(HostLog().begins, std::vector<int>{0});
    EXPECT_EQ(HostLog().ends, std::vector<int>{0});
}

TEST_F(EditorTest, VoiceButtonsStopAtTheEnds)
{
    const struct {
        double from;
        int tag;
        double to;
    } cases[] = {{0, synth::kTagVoicesUp, 1},
                 {6, synth::kTagVoicesUp, 6},
                 {6, synth::kTagVoicesDown, 5},
                 {0, synth::kTagVoicesDown, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.tag);
        // Setting the plain value and calling ParameterChanged lets the plugin derive voiceCount
        // before the button is clicked.
        plug->GetParam(0)->value = c.from;
        plug->ParameterChanged(0);
        HostLog() = {};
        Click(RectOf(c.tag));
        EXPECT_EQ(Value(0), c.to);
        EXPECT_EQ(plug->voiceCount, 1 << static_cast<int>(c.to));
        ASSERT_EQ(HostLog().automations.size(), 1u);
        // The host gets the normalized value, plain over 6: a move from 6 down to 5 sends 5/6. A
        // press at an end still sends one automation, at the unchanged value.
        EXPECT_EQ(HostLog().automations[0], std::make_pair(0, static_cast<float>(c.to / 6.0)));
        // The control only picks up the new value on a frame.
        Frame();
        EXPECT_DOUBLE_EQ(Control(0)->GetValue(), c.to / 6.0);
    }
    // A kick acts only when released over it.
    Press((RectOf(synth::kTagVoicesUp).left + 20), RectOf(synth::kTagVoicesUp).top + 5);
    // Released away from the button, the press leaves the voice value at 0.
    Release(200, 200);
    EXPECT_EQ(Value(0), 0.0);
}

TEST_F(EditorTest, PreviousAndNextWrapAroundTheBank)
{
    const gfx::Rect previous = RectOf(synth::kTagPreviousProgram);
    const gfx::Rect next = RectOf(synth::kTagNextProgram);
    // From program 0, previous wraps to 63 and next wraps back to 0. Each of the four changes
    // sends one display update and 60 automations, 240 in all.
    Click(previous);
    EXPECT_EQ(plug->CurrentProgram(), 63);
    Click(next);
    EXPECT_EQ(plug->CurrentProgram(), 0);
    Click(next);
    EXPECT_EQ(plug->CurrentProgram(), 1);
    Click(previous);
    EXPECT_EQ(plug->CurrentProgram(), 0);
    EXPECT_EQ(HostLog().updateDisplays, 4);
    EXPECT_EQ(HostLog().automations.size(), 4u * 60u);
}

TEST_F(EditorTest, ProgramPopupListsTheBankAndSelects)
{
    // Menu items are cut to 32 characters: "00: " plus the name's first 28.
    plug->ModifyCurrentPreset("A name far longer than the thirty-two characters a menu item shows");
    // Submenu 2 holds programs 32 to 47, so its item 5 is program 37.
    user.menuChoices.push_back(Choose({2, 5}));
    Click(synth::kProgramNumberBox);
    ASSERT_EQ(user.shownMenus.size(), 1u);
    const gfx::Menu& menu = user.shownMenus[0].menu;
    ASSERT_EQ(menu.size(), 4);
    const char* titles[] = {"00 - 15", "16 - 31", "32 - 47", "48 - 63"};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(menu[b].text, titles[b]);
        ASSERT_TRUE(menu[b].submenu);
        EXPECT_EQ(menu[b].submenu->size(), 16);
    }
    EXPECT_EQ((*menu[0].submenu)[0].text, "00: A name far longer than the t");
    EXPECT_TRUE((*menu[0].submenu)[0].checked);
    EXPECT_EQ((*menu[3].submenu)[15].text, ("63: " + plug->ProgramName(63)).substr(0, 32));
    EXPECT_FALSE((*menu[3].submenu)[15].checked);
    // The popup opens under the display.
    EXPECT_EQ(user.shownMenus[0].at, (gfx::Point{822, 62}));
    EXPECT_EQ(plug->CurrentProgram(), 37);

    // Dismissed: nothing happens.
    Click(synth::kProgramNumberBox);
    EXPECT_EQ(plug->CurrentProgram(), 37);
    gui->RenderNow();
    const auto& display = dynamic_cast<const synth::ITWPresetMenu&>(*plug->presetMenuControl);
    EXPECT_EQ(display.NumberText(), "37");
}

TEST_F(EditorTest, RenamingKeepsWhatTheStoreHoldsAndShowsItsStart)
{
    const std::string before = plug->ProgramName(0);
    // Of 300 entered characters the store keeps 255: 40 x's and the first 215 y's, so the first 41
    // characters are 40 x's and a y.
    user.textEntries.push_back(std::string(40, 'x') + std::string(260, 'y'));
    Click(synth::kProgramNameBox);
    ASSERT_EQ(user.textRequests.size(), 1u);
    EXPECT_EQ(user.textRequests[0].box, synth::kProgramNameBox);
    EXPECT_EQ(user.textRequests[0].text, before);
    EXPECT_EQ(user.textRequests[0].font.family, "OCR A Extended");
    EXPECT_EQ(plug->ProgramName(0).size(), 255u);
    EXPECT_EQ(plug->ProgramName(0).substr(0, 41), std::string(40, 'x') + "y");
    EXPECT_EQ(HostLog().updateDisplays, 1);
    EXPECT_EQ(HostLog().automations.size(), 60u);
    gui->RenderNow();
    const auto& display = dynamic_cast<const synth::ITWPresetMenu&>(*plug->presetMenuControl);
    // The display shows only the first 32 characters, all x's here.
    EXPECT_EQ(display.NameText(), std::string(32, 'x'));
    EXPECT_EQ(display.NumberText(), "00");

    // Escape keeps the name.
    user.textEntries.push_back(std::nullopt);
    // A null entry stands for Escape: the name stays and no further display update is sent.
    Click(synth::kProgramNameBox);
    EXPECT_EQ(plug->ProgramName(0).size(), 255u);
    EXPECT_EQ(HostLog().updateDisplays, 1);
}

TEST_F(EditorTest, SettingsMenuSetsTheHiddenParametersAndTellsTheHost)
{
    const gfx::Rect hotSpot = RectOf(synth::kTagSettingsMenu);
    // Seven clicks take the seven scripted choices. The last, empty one shows the menu without
    // choosing, so its checks show the state. Top-level item 3 is a separator, so {4} and {5} are
    // the toggles, with {4} chosen twice.
    user.menuChoices = {
        Choose({0, 3}), Choose({1, 4}), Choose({2, 2}), Choose({4}), Choose({5}), Choose({4}), {}};
    for (int i = 0; i < 7; ++i)
        Click(hotSpot);
    ASSERT_EQ(user.shownMenus.size(), 7u);
    const gfx::Menu& first = user.shownMenus[0].menu;
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first[0].text, "Sync-to-Host Rate");
    ASSERT_EQ(first[0].submenu->size(), 20);
    EXPECT_EQ((*first[0].submenu)[0].text, "4/1");
    EXPECT_TRUE((*first[0].submenu)[15].checked); // the default, "1/16"
    EXPECT_EQ(first[1].text, "Pitch Bend Range");
    EXPECT_EQ((*first[1].submenu)[4].text, "12");
    EXPECT_EQ(first[2].text, "Mod Wheel --> Filter");
    EXPECT_EQ(first[3].kind, gfx::MenuItem::Kind::Separator);
    EXPECT_EQ(first[4].text, "Mod Wheel --> LFO to Osc");
    EXPECT_FALSE(first[4].checked);
    EXPECT_EQ(first[5].text, "Mod Wheel --> LFO to Filter");
    // The last menu shows every choice made.
    const gfx::Menu& last = user.shownMenus[6].menu;
    EXPECT_TRUE((*last[0].submenu)[3].checked);
    EXPECT_TRUE((*last[1].submenu)[4].checked);
    EXPECT_TRUE((*last[2].submenu)[2].checked);
    EXPECT_FALSE(last[4].checked);
    EXPECT_TRUE(last[5].checked);

    // Sync rate choice 3 sets plain value 3, sent normalized as 3/19 over 20 choices. Pitch-bend
    // item 4 sends 1.0, and filter choice 2 sends 0.5.
    EXPECT_EQ(Value(56), 3.0);
    EXPECT_EQ(Value(3), 4.0);
    EXPECT_EQ(Value(59), 2.0);
    EXPECT_EQ(Value(57), 0.0); // on, then off again
    EXPECT_EQ(Value(58), 1.0);
    EXPECT_NEAR(plug->syncBeats, synth::SyncRateBeats(3), 1e-12);
    const std::vector<std::pair<int, double>> sent = {{56, 3.0 / 19.0}, {3, 1.0},  {59, 0.5},
                                                      {57, 1.0},        {58, 1.0}, {57, 0.0}};
    ASSERT_EQ(HostLog().automations.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(HostLog().automations[i].first, sent[i].first);
        EXPECT_NEAR(HostLog().automations[i].second, sent[i].second, 1e-6);
    }
    // Menu changes send automation without opening edit gestures.
    EXPECT_TRUE(HostLog().begins.empty());
}

TEST_F(EditorTest, InitialiseAsksFirst)
{
    plug->GetParam(4)->SetNormalized(0.9);
    // The first answer is No, so the value stays at 0.9. After a scripted Yes the program is reset
    // to its defaults and named "Init".
    Click(RectOf(synth::kTagInitProgram)); // no answer scripted: No
    ASSERT_EQ(ui.calls(testsupport::UiCall::Kind::messageBox).size(), 1u);
    const testsupport::UiCall question = ui.calls(testsupport::UiCall::Kind::messageBox)[0];
    EXPECT_EQ(question.text, "Do you really want to initialize the current program?");
    EXPECT_EQ(question.caption, "Initialize Program");
    EXPECT_EQ(question.type, static_cast<unsigned>(os::kMbYesNo));
    EXPECT_NEAR(Value(4), 0.9, 1e-12);
    ui.answerMessageBox(os::kIdYes);
    Click(RectOf(synth::kTagInitProgram));
    EXPECT_EQ(Value(4), 0.5);
    EXPECT_EQ(plug->ProgramName(0), "Init");
}

TEST_F(EditorTest, OptionMenuOffersPasteAndStartupBankOnlyWhenThereIsOne)
{
    const gfx::Rect r = RectOf(synth::kTagOptionMenu);
    // The first menu comes with no program copied and no startup bank. The second comes after
    // both, so Paste and the two startup-bank loads move from disabled to enabled.
    Click(r);
    plug->CopyProgram();
    plug->startupBankPath = "bank.fxb";
    Click(r);
    ASSERT_EQ(user.shownMenus.size(), 2u);
    const gfx::Menu& before = user.shownMenus[0].menu;
    const gfx::Menu& after = user.shownMenus[1].menu;
    const char* items[] = {"Copy Program",
                           "Paste Program",
                           "Init Program",
                           "",
                           "Load Program",
                           "Save Program",
                           "Load Bank",
                           "Save Bank",
                           "",
                           "Reload Configuration",
                           "Save Configuration",
                           "Select Startup Bank",
                           "Load Startup Bank",
                           "Unselect Startup Bank",
                           "",
                           "Go Online..."};
    ASSERT_EQ(before.size(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(before[i].text, items[i]);
        // Empty texts mark the separator positions, and only those items are separators.
        EXPECT_EQ(before[i].kind == gfx::MenuItem::Kind::Separator, items[i][0] == '\0');
    }
    EXPECT_EQ((*before[15].submenu)[0].text, "Check Online for Update");
    for (const int i : {1, 12, 13}) {
        EXPECT_FALSE(before[i].enabled) << i;
        EXPECT_TRUE(after[i].enabled) << i;
    }
    EXPECT_EQ(user.shownMenus[0].at, (gfx::Point{r.left, r.bottom}));

    // The maker's site opens from the submenu.
    user.menuChoices.push_back(Choose({15, 1}));
    Click(r);
    ASSERT_EQ(ui.calls(testsupport::UiCall::Kind::openUrl).size(), 1u);
    EXPECT_EQ(ui.calls(testsupport::UiCall::Kind::openUrl)[0].url, synth::update::WebSiteUrl());
}

TEST_F(EditorTest, OptionMenuChoicesRunTheirCommands)
{
    const gfx::Rect r = RectOf(synth::kTagOptionMenu);
    plug->SelectProgram(5);
    user.menuChoices.push_back(Choose({0}));
    Click(r);
    // Copying records program 5 as its source and opens no message box.
    EXPECT_EQ(plug->clipboard.sourceIndex, 5);
    EXPECT_TRUE(ui.calls().empty()); // copying asks nothing

    // Commands that ask first: the question tells which one ran.
    const struct {
        std::vector<int> path;
        const char* caption;
    } asking[] = {{{1}, "Paste Program"},
                  {{2}, "Initialize Program"},
                  {{10}, "Save Configuration"},
                  {{13}, "Unselect Startup Bank"}};
    // A startup bank must be set, or Unselect would be disabled. Each of these commands asks, and
    // the unscripted answer No leaves the bank path as it was.
    plug->startupBankPath = "bank.fxb";
    for (const auto& c : asking) {
        SCOPED_TRACE(c.caption);
        ui.clearCalls();
        user.menuChoices.push_back(Choose(c.path));
        Click(r);
        const auto boxes = ui.calls(testsupport::UiCall::Kind::messageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
    }
    EXPECT_EQ(plug->startupBankPath, "bank.fxb"); // every answer was No

    // The submenu's first item asks the maker's server.
    ui.clearCalls();
    os::HttpResult reply;
    reply.ok = true;
    reply.status = 200;
    reply.body = "1204";
    // The scripted successful reply makes the update check send one request and end in the
    // up-to-date message.
    ui.answerHttp(reply);
    user.menuChoices.push_back(Choose({15, 0}));
    Click(r);
    EXPECT_EQ(ui.calls(testsupport::UiCall::Kind::httpGet).size(), 1u);
    ASSERT_EQ(ui.calls(testsupport::UiCall::Kind::messageBox).size(), 1u);
    EXPECT_EQ(ui.calls(testsupport::UiCall::Kind::messageBox)[0].text, "Your version is up to date.");
}

TEST_F(EditorTest, ReloadConfigurationRebuildsOnlyAfterTheClickHasBeenHandled)
{
    // The test runs once with No and once with Yes.
    for (const int answer : {os::kIdNo, os::kIdYes}) {
        SCOPED_TRACE(answer);
        ui.clearCalls();
        ui.answerMessageBox(answer);
        plug->GetParam(48)->SetNormalized(0.3);
        // A mark that a rebuilt control does not carry (addresses may be reused).
        Control(48)->SetValueFromPlug(0.123);
        user.menuChoices.push_back(Choose({9}));
        Click(RectOf(synth::kTagOptionMenu));
        // The controls, the clicked one among them, outlive the click.
        EXPECT_EQ(Control(48)->GetValue(), 0.123);
        Frame();
        EXPECT_EQ(gui->NControls(), 65);
        // After the frame, the control rebuilt from the parameter shows 0.3, and the mark is gone.
        EXPECT_DOUBLE_EQ(Control(48)->GetValue(), 0.3);
        const auto boxes = ui.calls(testsupport::UiCall::Kind::messageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].caption, "Reload Configuration");
        EXPECT_EQ(boxes[0].text, "The INI configuration file is:\n" + plug->iniPath +
                                     "\n\nDo you really want to reload it?");
        // Without an INI file beside the library, Yes tells so.
        if (answer == os::kIdYes) {
            // With Yes and no INI file beside the library, a second box reports the missing file.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text, "The INI file does not exist.");
            EXPECT_EQ(boxes[1].caption, "Problem with INI File");
            EXPECT_EQ(boxes[1].type, static_cast<unsigned>(os::kMbOk));
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
    }
}

} // namespace
