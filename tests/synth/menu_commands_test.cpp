// The option menu's commands with scripted answers: questions before every command
// that overwrites, the file dialogs and where they start, and the failure messages.
#include "files_fixture.h"

#include "scripted_ui.h"
#include "synth/menu_commands.h"

namespace synthfiles {
namespace {

using synth::Halvorik;
using testsupport::ScriptedUi;
using testsupport::UiCall;

// Every message box and file dialog must give this address as its owner.
void* Window()
{
    return &WindowedEditor::window;
}

// Members are built in declaration order, so the folder exists before MakePlug places the plug-in
// in it. Each test gets a fresh folder, plug-in and scripted UI.
class MenuCommands : public ::testing::Test
{
protected:
    TempFolder folder;
    std::unique_ptr<Halvorik> plug = MakePlug(folder, true);
    ScriptedUi ui;

    std::string Path(const char* name) const { return narrow(folder / name); }
    // Filters the recorded calls down to message boxes, so dialogs do not change the counts.
    std::vector<UiCall> Boxes() const { return ui.calls(UiCall::Kind::messageBox); }
    // A question is a Yes/No box owned by the editor window, with the command's name as its
    // caption.
    void ExpectQuestion(const UiCall& call, const std::string& text, const char* caption)
    {
        EXPECT_EQ(call.kind, UiCall::Kind::messageBox);
        EXPECT_EQ(call.text, text);
        EXPECT_EQ(call.caption, caption);
        EXPECT_EQ(call.type, os::kMbYesNo);
        EXPECT_EQ(call.owner, Window());
    }
    // A failure is an OK box captioned "Error" with the same owner.
    void ExpectError(const UiCall& call, const char* text)
    {
        EXPECT_EQ(call.kind, UiCall::Kind::messageBox);
        EXPECT_EQ(call.text, text);
        EXPECT_EQ(call.caption, "Error");
        EXPECT_EQ(call.type, os::kMbOk);
        EXPECT_EQ(call.owner, Window());
    }
};

TEST(DefaultFileNames, ForbiddenCharactersAndLength)
{
    EXPECT_EQ(synth::DefaultProgramFileName("a/b:c?*"), "a_b_c__");
    EXPECT_EQ(synth::DefaultProgramFileName("Bass: Lead"), "Bass_ Lead");
    EXPECT_EQ(synth::DefaultProgramFileName("<>:\"/\\|?*"), "_________");
    EXPECT_EQ(synth::DefaultProgramFileName(std::string(70, 'x') + "/"), std::string(63, 'x'));
    EXPECT_EQ(synth::DefaultProgramFileName("Warm Pad (2)"), "Warm Pad (2)");
}

// Copy only fills the clipboard. Paste and Init ask first: No leaves program 4 as it was, and Yes
// replaces its name and stored values.
TEST_F(MenuCommands, ClipboardAndInitAskBeforeOverwriting)
{
    plug->SelectProgram(1);
    plug->DoMenuCommand(synth::kMenuCopyProgram); // asks nothing
    EXPECT_TRUE(ui.calls().empty());
    plug->SelectProgram(4);
    const std::string name4 = plug->ProgramName(4);

    // The scripted No is the answer to the next question, so the paste that follows must leave
    // program 4 alone.
    ui.answerMessageBox(os::kIdNo);
    plug->DoMenuCommand(synth::kMenuPasteProgram);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectQuestion(Boxes()[0], "Do you really want to overwrite the current program?", "Paste Program");
    EXPECT_EQ(plug->ProgramName(4), name4);
    ui.answerMessageBox(os::kIdYes);
    plug->DoMenuCommand(synth::kMenuPasteProgram);
    EXPECT_EQ(plug->ProgramName(4), plug->ProgramName(1));
    EXPECT_EQ(StoredValues(*plug, 4), StoredValues(*plug, 1));

    // The recorded calls are cleared so that Boxes()[0] is the Init question, not the earlier
    // paste question.
    ui.clearCalls();
    ui.answerMessageBox(os::kIdNo);
    plug->DoMenuCommand(synth::kMenuInitProgram);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectQuestion(Boxes()[0], "Do you really want to initialize the current program?", "Initialize Program");
    EXPECT_NE(plug->ProgramName(4), "Init");
    ui.answerMessageBox(os::kIdYes);
    plug->DoMenuCommand(synth::kMenuInitProgram);
    EXPECT_EQ(plug->ProgramName(4), "Init");
    // After Init, parameter 4 holds its default.
    EXPECT_EQ(plug->GetParam(4)->value, plug->GetParam(4)->defaultValue);

    // Nothing copied yet: the question comes, and nothing changes.
    TempFolder other;
    // A plug-in in its own folder has nothing on its clipboard.
    auto fresh = MakePlug(other, true);
    const StoreSnapshot before = Snapshot(*fresh);
    ui.clearCalls();
    ui.answerMessageBox(os::kIdYes);
    fresh->DoMenuCommand(synth::kMenuPasteProgram);
    // The question is still asked even though nothing can be pasted, and the Yes answer then
    // changes nothing.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Snapshot(*fresh) == before);
}

// The save dialog suggests the program name with forbidden characters replaced and starts in the
// plug-in's folder. The load dialog then starts in the folder of the last file used.
TEST_F(MenuCommands, SaveAndLoadProgramThroughTheDialogs)
{
    plug->SelectProgram(6);
    plug->ModifyCurrentPreset("Bass: Lead");
    // A change made after the program was last stored; the save has to store it before it writes
    // the file.
    plug->GetParam(4)->SetNormalized(0.37); // an edit not yet stored
    const double edited = plug->GetParam(4)->value;
    fs::create_directory(folder / "sub");
    const std::string path = narrow(folder / "sub" / "saved.fxp");

    ui.answerDialog(path);
    plug->DoMenuCommand(synth::kMenuSaveProgram);
    auto dialogs = ui.calls(UiCall::Kind::saveDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    const os::FileDialogA& save = dialogs[0].dialogA;
    EXPECT_EQ(save.owner, Window());
    EXPECT_EQ(save.fileName, "Bass_ Lead");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].description, "*.fxp");
    EXPECT_EQ(save.filters[0].pattern, "*.fxp");
    EXPECT_EQ(save.defaultExtension, "fxp");
    EXPECT_EQ(save.flags, os::kOfnOverwritePrompt | os::kOfnPathMustExist);
    EXPECT_EQ(save.title, "");
    // The initial folder always ends in a separator.
    EXPECT_EQ(save.initialFolder, narrow(folder.path()) + os::kPathSeparator);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(StoredValues(*plug, 6)[4], edited); // stored before the save

    // Load it back after changing everything; the dialog starts in the file's folder.
    plug->GetParam(4)->SetNormalized(0.9);
    plug->ModifyCurrentPreset("changed");
    ui.answerDialog(path);
    plug->DoMenuCommand(synth::kMenuLoadProgram);
    dialogs = ui.calls(UiCall::Kind::openDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    const os::FileDialogA& open = dialogs[0].dialogA;
    EXPECT_EQ(open.fileName, "");
    EXPECT_EQ(open.defaultExtension, "fxp");
    EXPECT_EQ(open.flags, os::kOfnPathMustExist | os::kOfnFileMustExist);
    // The load dialog starts in "sub", where the program was just saved, not in the plug-in's
    // folder.
    EXPECT_EQ(open.initialFolder, narrow(folder / "sub") + os::kPathSeparator);
    // Both the stored edit and the unfiltered name "Bass: Lead" come back from the file.
    EXPECT_EQ(plug->GetParam(4)->value, edited);
    EXPECT_EQ(plug->ProgramName(6), "Bass: Lead");

    // Cancelled dialogs do nothing and say nothing.
    const StoreSnapshot before = Snapshot(*plug);
    ui.clearCalls();
    // Both cancelled commands, the load and the bank save, must leave the store unchanged and show
    // no box.
    ui.cancelDialog();
    plug->DoMenuCommand(synth::kMenuLoadProgram);
    ui.cancelDialog();
    plug->DoMenuCommand(synth::kMenuSaveBank);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Snapshot(*plug) == before);

    // With the editor's window closed no dialog is shown.
    static_cast<WindowedEditor*>(plug->GetEditor())->open = false;
    ui.clearCalls();
    ui.answerDialog(path);
    plug->DoMenuCommand(synth::kMenuLoadProgram);
    EXPECT_TRUE(ui.calls().empty());
}

// A bank saves all programs under the default name "Halvorik" with the fxb extension. Each failure
// is reported once as an Error box and leaves the store unchanged.
TEST_F(MenuCommands, BankFilesAndTheirFailures)
{
    plug->SelectProgram(2);
    plug->GetParam(5)->SetNormalized(1.0); // an edit not yet stored
    const std::string path = Path("bank.fxb");
    ui.answerDialog(path);
    plug->DoMenuCommand(synth::kMenuSaveBank);
    auto dialogs = ui.calls(UiCall::Kind::saveDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].dialogA.fileName, "Halvorik");
    EXPECT_EQ(dialogs[0].dialogA.defaultExtension, "fxb");
    // A normalized 1.0 on parameter 5 stores as 64, written before the bank file.
    EXPECT_EQ(StoredValues(*plug, 2)[5], 64.0);

    // After this edit and the move to program 3, the check below must see the bank's 64 again
    // rather than the 0.
    plug->GetParam(5)->SetNormalized(0.0);
    plug->SelectProgram(3);
    ui.answerDialog(path);
    plug->DoMenuCommand(synth::kMenuLoadBank);
    EXPECT_EQ(StoredValues(*plug, 2)[5], 64.0);
    EXPECT_EQ(ui.calls(UiCall::Kind::openDialog).back().dialogA.defaultExtension, "fxb");
    EXPECT_TRUE(Boxes().empty());

    // A damaged file, a file for another plug-in, a folder that does not exist.
    writeBytes(Path("damaged.fxb"), readBytes(path).substr(0, 1000));
    // Starts with "CcnK" but holds no program, so it must fail as a load, not be read in part.
    writeBytes(Path("other.fxp"), "CcnK but not a program at all, long enough to hold a header...");
    const StoreSnapshot before = Snapshot(*plug);
    ui.answerDialog(Path("damaged.fxb"));
    plug->DoMenuCommand(synth::kMenuLoadBank);
    ui.answerDialog(Path("other.fxp"));
    plug->DoMenuCommand(synth::kMenuLoadProgram);
    // The "nowhere" folder is never created, so both saves fail to open their files.
    ui.answerDialog(narrow(folder / "nowhere" / "x.fxp"));
    plug->DoMenuCommand(synth::kMenuSaveProgram);
    ui.answerDialog(narrow(folder / "nowhere" / "x.fxb"));
    plug->DoMenuCommand(synth::kMenuSaveBank);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    ExpectError(boxes[0], "Cannot load file!");
    ExpectError(boxes[1], "Cannot load file!");
    ExpectError(boxes[2], "Cannot save file!");
    ExpectError(boxes[3], "Cannot save file!");
    EXPECT_TRUE(Snapshot(*plug) == before);
}

TEST_F(MenuCommands, ConfigurationAndStartupBank)
{
    // Save Configuration asks with the INI file's name.
    const std::string question =
        "The INI configuration file is:\n" + plug->iniPath + "\n\nDo you really want to overwrite it?";
    ui.answerMessageBox(os::kIdNo);
    plug->DoMenuCommand(synth::kMenuSaveConfiguration);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectQuestion(Boxes()[0], question, "Save Configuration");
    // Answering No must not create the INI file.
    EXPECT_FALSE(fs::exists(folder / "halvorik.ini"));
    ui.answerMessageBox(os::kIdYes);
    plug->DoMenuCommand(synth::kMenuSaveConfiguration);
    EXPECT_NE(readBytes(folder / "halvorik.ini").find("[Editor]"), std::string::npos);

    // Select: the path goes into the INI file at once; nothing is loaded now.
    plug->SelectProgram(0);
    plug->ModifyCurrentPreset("Startup Program");
    const std::string bank = Path("startup.fxb");
    // Saved directly, without a dialog, so the dialog below is the only one recorded.
    ASSERT_TRUE(plug->SaveBankFile(bank));
    plug->ModifyCurrentPreset("Edited");
    ui.clearCalls();
    ui.answerDialog(bank);
    // Selecting only records the path, both in memory and as a File= line in the INI file. The
    // programs stay as edited.
    plug->DoMenuCommand(synth::kMenuSelectStartupBank);
    ASSERT_EQ(ui.calls(UiCall::Kind::openDialog).size(), 1u);
    EXPECT_EQ(ui.calls(UiCall::Kind::openDialog)[0].dialogA.defaultExtension, "fxb");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(plug->startupBankPath, bank);
    EXPECT_NE(readBytes(folder / "halvorik.ini").find("File=" + bank), std::string::npos);
    EXPECT_EQ(plug->ProgramName(0), "Edited");

    // Load: asks with the path, then loads.
    ui.answerMessageBox(os::kIdNo);
    plug->DoMenuCommand(synth::kMenuLoadStartupBank);
    // back() is used because the recorded calls were not cleared after the select.
    ExpectQuestion(Boxes().back(),
                   "The Startup Bank is:\n" + bank + "\n\nDo you really want to reload all programs?",
                   "Load Startup Bank");
    EXPECT_EQ(plug->ProgramName(0), "Edited");
    ui.answerMessageBox(os::kIdYes);
    plug->DoMenuCommand(synth::kMenuLoadStartupBank);
    EXPECT_EQ(plug->ProgramName(0), "Startup Program");

    // Unselect: asks, then empties the path and the section.
    ui.clearCalls();
    ui.answerMessageBox(os::kIdYes);
    // Unselecting empties the path and drops the File= line from the INI file.
    plug->DoMenuCommand(synth::kMenuUnselectStartupBank);
    ExpectQuestion(Boxes()[0], "The Startup Bank is:\n" + bank + "\n\nDo you really want to unselect it?",
                   "Unselect Startup Bank");
    EXPECT_EQ(plug->startupBankPath, "");
    EXPECT_EQ(readBytes(folder / "halvorik.ini").find("File="), std::string::npos);

    // Loading with no startup bank: the question shows an empty path, then the failure.
    ui.clearCalls();
    ui.answerMessageBox(os::kIdYes);
    // With no bank selected, the question shows an empty path between its line breaks, and Yes
    // then leads to the load failure.
    plug->DoMenuCommand(synth::kMenuLoadStartupBank);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "The Startup Bank is:\n\n\nDo you really want to reload all programs?");
    ExpectError(Boxes()[1], "Cannot load file!");

    // Questions are cut to 1024 characters.
    plug->iniPath = narrow(folder / std::string(1500, 'i'));
    ui.clearCalls();
    plug->DoMenuCommand(synth::kMenuSaveConfiguration); // the cautious answer: No
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text.size(), synth::kMaxQuestionLength);
}

// These codes, and the out-of-range -1 and 1000, show no box, change no program and write no INI
// file.
TEST_F(MenuCommands, SeparatorsAndTheMenusOwnItemsDoNothing)
{
    const StoreSnapshot before = Snapshot(*plug);
    for (int code : {3, 8, 9, 14, 16, 17, -1, 1000})
        plug->DoMenuCommand(code);
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_TRUE(Snapshot(*plug) == before);
    EXPECT_FALSE(fs::exists(folder / "halvorik.ini"));
}

} // namespace
} // namespace synthfiles
