// Preset files with real files: the text form, the round trip, the extension check,
// what loading does with odd content, failed saves that keep the earlier file, and
// the two dialogs with scripted answers.
#include "effects/framework/presets.h"
#include "fixture.h"
#include "scripted_ui.h"

#include <clocale>
#include <cmath>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

namespace fxtests {
namespace {

using testsupport::UiCall;

class Presets : public EffectFixture<>
{
protected:
    void SetUp() override
    {
        std::error_code ignored;
        fs::remove_all(dataFolderBesideProgram(), ignored);
        EffectFixture<>::SetUp();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dataFolderBesideProgram(), ignored);
    }

    void setAll(std::initializer_list<float> values)
    {
        VstInt32 i = 0;
        for (float v : values)
            e->setParameter(e, i++, v);
    }
    std::vector<float> values()
    {
        std::vector<float> out;
        for (VstInt32 i = 0; i < fxtest::kNumParams; ++i)
            out.push_back(e->getParameter(e, i));
        return out;
    }
    std::vector<float> defaults()
    {
        std::vector<float> out;
        for (const fx::ParamInfo& row : fxtest::kParams)
            out.push_back(row.defaultValue);
        return out;
    }

    TempFolder folder;
};

// Checks the exact text a save writes, that a load restores those values, and that saving over an
// existing preset replaces it.
TEST_F(Presets, RoundTripThroughTheFile)
{
    // The values go to indices 0 to 4. Cut at 1.7 and AuxMix at -0.5 lie outside 0 to 1, to show
    // that neither save nor load clamps. Index 3 (0.9) is the row with no key, so it never reaches
    // the file.
    setAll({1.0f, 0.1234567f, 1.7f, 0.9f, -0.5f});
    const fs::path file = folder / "mine.qft";
    // Clearing the recorded opcodes lets the count below see only what the save sent.
    host().opcodes.clear();
    ASSERT_EQ(plugin->savePreset(wide(file)), fx::kPresetDone);
    // Keys in table order with six decimals and CR LF; the row without a key is left out.
    EXPECT_EQ(readBytes(file), "Bypass=1.000000\r\nGain=0.123457\r\nCut=1.700000\r\nAuxMix=-0.500000\r\n");
    // The save writes through a ".partial" file beside the target, and that file must not remain
    // once the save has succeeded.
    EXPECT_FALSE(fs::exists(folder / "mine.qft.partial"));
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 1) << "saving applies the values again";
    EXPECT_EQ(text(effGetProgramName), "Default");

    // Every value here differs from the file's, so each check below shows the load. Spare gets 0.1
    // so that its return to the default 0.3 can be seen.
    setAll({0.0f, 0.9f, 0.0f, 0.1f, 0.0f});
    ASSERT_EQ(plugin->loadPreset(wide(file), "qft"), fx::kPresetDone);
    const std::vector<float> loaded = values();
    EXPECT_EQ(loaded[fxtest::kBypass], 1.0f);
    // The file holds 0.123457, six decimals rounded from 0.1234567. The reloaded value is
    // therefore off by about 3e-7, which is inside the 1e-6 tolerance.
    EXPECT_NEAR(loaded[fxtest::kGain], 0.1234567f, 1e-6f);
    // "1.700000" parses to the float nearest 1.7, which is exactly 1.7f, so an exact compare
    // holds.
    EXPECT_EQ(loaded[fxtest::kCut], 1.7f) << "no clamping";
    EXPECT_EQ(loaded[fxtest::kSpare], 0.3f) << "a row without a key goes to its default";
    EXPECT_EQ(loaded[fxtest::kAuxMix], -0.5f);
    // The load sends the second display update. The first came from the save above.
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 2);

    // Saving over an existing preset replaces it.
    setAll({0.0f, 0.5f, 0.25f, 0.3f, 0.0f});
    ASSERT_EQ(plugin->savePreset(wide(file)), fx::kPresetDone);
    // The new text is one byte shorter than the old ("AuxMix=0.000000" against
    // "AuxMix=-0.500000"). Exact bytes therefore show that the old file was replaced, not
    // overwritten in place with a stray byte left at the end.
    EXPECT_EQ(readBytes(file), "Bypass=0.000000\r\nGain=0.500000\r\nCut=0.250000\r\nAuxMix=0.000000\r\n");
}

// Each case writes one text, loads it and checks all four parameters. Anything the text does not
// set validly must come back at its default.
TEST_F(Presets, ContentIsReadLineByLine)
{
    struct Content {
        const char* name;
        const char* text;
        float gain;
        float cut;
    };
    // These are the table defaults for Gain and Cut, the values expected whenever a case leaves a
    // key unset or unreadable.
    const float dGain = 0.5f, dCut = 0.25f;
    const Content cases[] = {
        {"only Cut", "Cut=0.75", dGain, 0.75f},
        {"the last line counts", "Cut=0.25\nCut=0.75\n", dGain, 0.75f},
        {"keys compare exactly", "cut=0.6\n Cut=0.6\nCut =0.6\nGAIN=0.6", dGain, dCut},
        {"CR LF", "Gain=0.125\r\nCut=0.375\r\n", 0.125f, 0.375f},
        {"trailing text after the number", "Gain=0.5 dB\nCut=0.1x", 0.5f, 0.1f},
        {"no number: the default", "Gain=abc\nCut=", dGain, dCut},
        {"foreign content", "[section]\nhello\n=0.3\n\xff\xfe", dGain, dCut},
        {"empty file", "", dGain, dCut},
        {"a key without a table row", "Spare=0.9\nGain=0.2", 0.2f, dCut},
        {"out of range values stay", "Gain=-3\nCut=1e3", -3.0f, 1000.0f},
    };
    const fs::path file = folder / "content.qft";
    for (const Content& c : cases) {
        // Every parameter is moved off its default before each load. A parameter the file does not
        // set must then end at its default, not at 0.5 or 0.9.
        setAll({0.5f, 0.9f, 0.9f, 0.9f, 0.9f});
        writeBytes(file, c.text);
        // Odd content still counts as a successful load. Only the values show what was read.
        ASSERT_EQ(plugin->loadPreset(wide(file), "qft"), fx::kPresetDone) << c.name;
        EXPECT_EQ(e->getParameter(e, fxtest::kGain), c.gain) << c.name;
        EXPECT_EQ(e->getParameter(e, fxtest::kCut), c.cut) << c.name;
        // No case has a Bypass line, so the 0.5 set above must become 0 each time.
        EXPECT_EQ(e->getParameter(e, fxtest::kBypass), 0.0f) << c.name;
        // Spare stays at 0.3 even in the "Spare=0.9" case, because the row has no key to match.
        EXPECT_EQ(e->getParameter(e, fxtest::kSpare), 0.3f) << c.name;
    }
}

// Each failing load must return its code, leave every parameter as it was and send no display
// update.
TEST_F(Presets, ExtensionAndReadFailuresChangeNothing)
{
    writeBytes(folder / "good.qft", "Gain=0.9");
    writeBytes(folder / "my.qft.txt", "Gain=0.9");
    // The extension compare is case-sensitive, so this file is rejected by its name even though
    // its text is valid.
    writeBytes(folder / "MY.QFT", "Gain=0.9");
    writeBytes(folder / "noext", "Gain=0.9");
    std::string huge = "Gain=0.9\n";
    // The valid line is padded with spaces to one byte over kMaxPresetBytes, so only the size can
    // make this load fail.
    huge.resize(fx::kMaxPresetBytes + 1, ' ');
    writeBytes(folder / "huge.qft", huge);
    // A folder with the right extension passes the name check but cannot be read as a file.
    fs::create_directories(folder / "folder.qft");

    struct Load {
        fs::path path;
        int result;
    };
    // The three wrongly named files exist and hold valid text, so kPresetWrongPlugin comes from
    // the name alone. The last three fail at reading instead.
    const Load cases[] = {
        {folder / "my.qft.txt", fx::kPresetWrongPlugin}, {folder / "MY.QFT", fx::kPresetWrongPlugin},
        {folder / "noext", fx::kPresetWrongPlugin},      {folder / "missing.qft", fx::kPresetCannotOpen},
        {folder / "huge.qft", fx::kPresetCannotOpen},    {folder / "folder.qft", fx::kPresetCannotOpen},
    };
    setAll({0.0f, 0.7f, 0.6f, 0.5f, 0.4f});
    const std::vector<float> before = values();
    host().opcodes.clear();
    for (const Load& c : cases) {
        EXPECT_EQ(plugin->loadPreset(wide(c.path), "qft"), c.result) << utf8(c.path);
        EXPECT_EQ(values(), before) << utf8(c.path);
    }
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 0);
    // The same text under a proper name loads, so the failures above came from names, sizes and
    // kinds, not from the content.
    EXPECT_EQ(plugin->loadPreset(wide(folder / "good.qft"), "qft"), fx::kPresetDone);

    // Only the part after the last dot of the final name counts. A dot in a folder name does not,
    // and a bare "q14" has no dot at all.
    EXPECT_TRUE(fx::hasExtension(L"C:\\x\\my.q14", "q14"));
    EXPECT_FALSE(fx::hasExtension(L"C:\\x.q14\\file", "q14"));
    EXPECT_FALSE(fx::hasExtension(L"C:\\x\\my.q14.txt", "q14"));
    EXPECT_FALSE(fx::hasExtension(L"C:\\x\\MY.Q14", "q14"));
    EXPECT_FALSE(fx::hasExtension(L"q14", "q14"));
}

TEST_F(Presets, AFailedSaveKeepsTheEarlierFile)
{
    const fs::path file = folder / "kept.qft";
    // The existing file names a Gain value that no save here writes. Any save that touched the
    // file would be seen in its bytes.
    const std::string earlier = "Gain=0.111111\r\n";
    writeBytes(file, earlier);
    setAll({0.0f, 0.9f});
    host().opcodes.clear();

    // The file beside it cannot be created.
    fs::create_directories(folder / "kept.qft.partial");
    EXPECT_EQ(plugin->savePreset(wide(file)), fx::kPresetCannotOpen);
    EXPECT_EQ(readBytes(file), earlier);
    // Removed so that the cases below do not fail for this reason.
    fs::remove(folder / "kept.qft.partial");

    // The folder does not exist.
    EXPECT_EQ(plugin->savePreset(wide(folder / "missing" / "x.qft")), fx::kPresetCannotOpen);
    // The save does not create missing folders on its way to the target.
    EXPECT_FALSE(fs::exists(folder / "missing"));

    // The target is a folder: written beside it, but it cannot be replaced.
    fs::create_directories(folder / "dir.qft");
    EXPECT_EQ(plugin->savePreset(wide(folder / "dir.qft")), fx::kPresetCannotOpen);
    EXPECT_TRUE(fs::is_directory(folder / "dir.qft"));
    // The partial file could be written, but it cannot replace a folder, and it must be removed
    // after that failure.
    EXPECT_FALSE(fs::exists(folder / "dir.qft.partial"));

#if !defined(_WIN32)
    // The disk fills up while writing: the write fails part-way (a file-size limit
    // stands in for a full disk).
    rlimit previous{};
    // The current limit is kept so that it can be restored right after the save.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over RLIMIT_FSIZE sends SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Ten bytes is less than even the first line ("Bypass=0.000000\r\n" is 17 bytes), so the write
    // stops partway through.
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = plugin->savePreset(wide(file));
    // The limit and the handler are restored before any check, so the rest of the test process
    // runs as before.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, fx::kPresetCannotOpen);
    EXPECT_EQ(readBytes(file), earlier);
    EXPECT_FALSE(fs::exists(folder / "kept.qft.partial"));
#endif
    // None of the failed saves may send a display update.
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 0) << "a failed save applies nothing";
}

// Whatever the process locale, presets are written and read with ".".
TEST_F(Presets, TextIgnoresTheProcessLocale)
{
    // The name is copied at once, because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Two names are tried, one POSIX and one Windows, for a locale that writes decimals with a
    // comma.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "German_Germany.1252"))
        GTEST_SKIP() << "no German locale here";
    setAll({0.0f, 0.25f});
    const std::string written = plugin->buildPresetText();
    // Read with ".", "1,5" stops at the comma and gives 1. A comma-locale parse would give 1.5
    // instead.
    plugin->parsePreset("Gain=0.75\nCut=1,5");
    // The locale is restored before the checks, so it is back even if a check fails.
    std::setlocale(LC_ALL, previous.c_str());
    // Only Bypass and Gain were set, so Cut shows its default 0.25 and AuxMix shows 0.
    EXPECT_EQ(written, "Bypass=0.000000\r\nGain=0.250000\r\nCut=0.250000\r\nAuxMix=0.000000\r\n");
    EXPECT_EQ(e->getParameter(e, fxtest::kGain), 0.75f);
    EXPECT_EQ(e->getParameter(e, fxtest::kCut), 1.0f);
}

// ---- the dialogs ----

TEST_F(Presets, SaveDialogProposesTheProgramNameInThePresetsFolder)
{
    testsupport::ScriptedUi ui;
    const fs::path presets = dataFolderBesideProgram() / "Presets";
    fs::create_directories(presets);
    // Once "Presets" exists inside the data folder beside the program, that folder is the presets
    // folder.
    EXPECT_EQ(fx::getPresetsFolder(), wide(presets));
    // The name is a writable array because dispatch passes a plain pointer.
    char name[] = "Warm";
    dispatch(effSetProgramName, 0, 0, name);
    // This handle value must come back below as the owner of the dialog and of the message box.
    dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x4321));

    const fs::path chosen = presets / "Warm.qft";
    // Answers are queued before the action that shows the dialog and are used in order.
    ui.answerDialog(utf8(chosen));
    e->setParameter(e, fxtest::kGain, 0.625f);
    // Setting this tag to 0.0f runs the save action. The load tests use 1.0f.
    e->setParameter(e, fx::kMenuActionTag, 0.0f);
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    const os::FileDialogW& d = calls[0].dialogW;
    EXPECT_EQ(calls[0].kind, UiCall::Kind::saveDialog);
    EXPECT_EQ(d.owner, reinterpret_cast<void*>(0x4321));
    EXPECT_EQ(d.title, L"Save Preset");
    ASSERT_EQ(d.filters.size(), 1u);
    EXPECT_EQ(d.filters[0].description, L"FxTest (*.qft)");
    EXPECT_EQ(d.filters[0].pattern, L"*.qft");
    EXPECT_EQ(d.defaultExtension, L"qft");
    EXPECT_EQ(d.flags, 0x802u);
    EXPECT_EQ(d.initialFolder, wide(presets));
    // The proposed file name is the program name without an extension, inside the presets folder.
    EXPECT_EQ(d.fileName, wide(presets / "Warm"));
    // find is used because the file holds the other parameters' lines as well.
    EXPECT_NE(readBytes(chosen).find("Gain=0.625000\r\n"), std::string::npos);
    EXPECT_EQ(text(effGetProgramName), "Warm") << "saving keeps the program name";

    // Cancelled: nothing. A save that fails: the message.
    ui.clearCalls();
    // A cancelled dialog is followed by a save into a missing folder. Only the second of these two
    // actions may show a message box.
    ui.cancelDialog();
    e->setParameter(e, fx::kMenuActionTag, 0.0f);
    ui.answerDialog(utf8(presets / "no such folder" / "x.qft"));
    e->setParameter(e, fx::kMenuActionTag, 0.0f);
    const auto boxes = ui.calls(UiCall::Kind::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The preset could not be saved.");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, os::kMbIconInformation);
    EXPECT_EQ(boxes[0].owner, reinterpret_cast<void*>(0x4321));
}

TEST_F(Presets, SaveDialogWithoutPresetsFolderAndWithALongName)
{
    testsupport::ScriptedUi ui;
    // The fixture removed the data folder, so there is no presets folder to propose.
    EXPECT_EQ(fx::getPresetsFolder(), L"");
    e->setParameter(e, fx::kMenuActionTag, 0.0f);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].dialogW.fileName, L"Default");
    EXPECT_EQ(ui.calls()[0].dialogW.initialFolder, L"");
    // The editor was never opened, so the dialog gets no owner.
    EXPECT_EQ(ui.calls()[0].owner, nullptr);

    const std::string longName(300, 'a');
    plugin->showSavePresetDialog(longName.c_str());
    // The 300-character name is cut to 260 wide characters in the proposed file name.
    EXPECT_EQ(ui.calls()[1].dialogW.fileName, std::wstring(260, L'a'));
}

TEST_F(Presets, LoadDialogReportsEachFailure)
{
    testsupport::ScriptedUi ui;
    writeBytes(folder / "good.qft", "Gain=0.875\n");
    writeBytes(folder / "other.q14", "Gain=0.1\n");
    // The four queued answers meet the four load actions in order: a wrong extension, a missing
    // file, a cancel and a good file.
    ui.answerDialog(utf8(folder / "other.q14"));
    ui.answerDialog(utf8(folder / "missing.qft"));
    ui.cancelDialog();
    ui.answerDialog(utf8(folder / "good.qft"));
    for (int i = 0; i < 4; ++i)
        e->setParameter(e, fx::kMenuActionTag, 1.0f);

    const auto dialogs = ui.calls(UiCall::Kind::openDialog);
    ASSERT_EQ(dialogs.size(), 4u);
    const os::FileDialogW& d = dialogs[0].dialogW;
    EXPECT_EQ(d.title, L"Load Preset");
    EXPECT_EQ(d.flags, 0x1004u);
    EXPECT_EQ(d.fileName, L"");
    EXPECT_EQ(d.defaultExtension, L"qft");
    ASSERT_EQ(d.filters.size(), 1u);
    EXPECT_EQ(d.filters[0].pattern, L"*.qft");

    const auto boxes = ui.calls(UiCall::Kind::messageBox);
    // Only the first two actions show a message box. The cancel shows nothing and the good file
    // loads.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The selected preset was not for this plugin.");
    EXPECT_EQ(boxes[1].text, "The preset could not be loaded.");
    for (const UiCall& box : boxes) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, os::kMbIconInformation);
    }
    // The last answer loaded good.qft, so Gain holds its value.
    EXPECT_EQ(e->getParameter(e, fxtest::kGain), 0.875f);
}

} // namespace
} // namespace fxtests
