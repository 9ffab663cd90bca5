// The replaceable user-interface services: scripted answers and the record of
// what was asked, the process-wide setter, and the POSIX defaults.
#include "os/ui.h"

#include "loopback_http_server.h"
#include "scripted_ui.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptedUi;
using testsupport::UiCall;

TEST(CautiousAnswer, NeverAgreesOnTheUsersBehalf)
{
    // Each row pairs a message-box type with the answer cautiousAnswer must give. OK-only boxes
    // get OK; every box with a choice gets its cancelling or negative button, even when an icon
    // bit is added.
    const struct {
        unsigned type;
        int answer;
    } table[] = {
        {os::kMbOk, os::kIdOk},
        {os::kMbOk | os::kMbIconError, os::kIdOk},
        {os::kMbOkCancel, os::kIdCancel},
        {os::kMbYesNo, os::kIdNo},
        {os::kMbYesNo | os::kMbIconQuestion, os::kIdNo},
        {os::kMbYesNoCancel, os::kIdCancel},
        {0x2 /* abort, retry, ignore */, os::kIdAbort},
    };
    for (const auto& row : table)
        EXPECT_EQ(os::cautiousAnswer(row.type), row.answer) << row.type;
}

TEST(ScriptedUiServices, AnswerAsScriptedAndRecordWhatWasAsked)
{
    // Constructing a ScriptedUi installs it as the process-wide services, so the os:: calls below
    // reach it. Scripted answers are used in order: one message-box answer, then dialog answers in
    // the order the dialogs are shown.
    ScriptedUi ui;
    ui.answerMessageBox(os::kIdYes);
    ui.answerDialog("C:\\Presets\\Süß.q14");
    ui.cancelDialog();
    ui.answerDialog("C:\\banks\\a.fxb");

    EXPECT_EQ(os::messageBox(nullptr, "Do you really want to overwrite the current program?", "Paste Program",
                             os::kMbYesNo),
              os::kIdYes);
    // Unscripted: the cautious answer.
    EXPECT_EQ(os::messageBox(nullptr, std::wstring_view(L"The preset could not be loaded."), L"Error",
                             os::kMbIconInformation),
              os::kIdOk);
    // The single scripted message-box answer went to the first call, so this Yes/No question gets
    // the cautious No.
    EXPECT_EQ(os::messageBox(nullptr, "Reload?", "Reload Configuration", os::kMbYesNo), os::kIdNo);

    os::FileDialogW save;
    save.title = L"Save Preset";
    save.filters = {{L"Sieve (*.q14)", L"*.q14"}};
    save.defaultExtension = L"q14";
    save.flags = os::kOfnOverwritePrompt | os::kOfnPathMustExist;
    save.fileName = L"Default";
    // The answer was scripted as narrow text and comes back as the equal wide path, including the
    // non-ASCII letters.
    EXPECT_EQ(os::saveFileDialog(save), std::optional<std::wstring>(L"C:\\Presets\\Süß.q14"));

    // The copy keeps the filters, default extension and file name; only the title and flags
    // differ. This consumes the scripted cancel.
    os::FileDialogW load = save;
    load.title = L"Load Preset";
    load.flags = os::kOfnFileMustExist | os::kOfnHideReadOnly;
    EXPECT_EQ(os::openFileDialog(load), std::nullopt);

    os::FileDialogA bank;
    bank.filters = {{"*.fxb", "*.fxb"}};
    bank.defaultExtension = "fxb";
    bank.flags = os::kOfnPathMustExist | os::kOfnFileMustExist;
    bank.initialFolder = "C:\\Plugins\\";
    EXPECT_EQ(os::openFileDialog(bank), std::optional<std::string>("C:\\banks\\a.fxb"));
    EXPECT_EQ(os::saveFileDialog(bank), std::nullopt); // the script has run out: cancelled

    EXPECT_TRUE(os::openUrl("http://example.invalid/music/vst.html"));

    // Eight calls in call order: three message boxes (0 to 2), four dialogs (3 to 6) and the URL
    // (7).
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].kind, UiCall::Kind::messageBox);
    EXPECT_FALSE(calls[0].wide);
    EXPECT_EQ(calls[0].caption, "Paste Program");
    EXPECT_EQ(calls[0].type, os::kMbYesNo);
    // A wide call is recorded with its text converted to narrow, so it compares with narrow
    // literals.
    EXPECT_TRUE(calls[1].wide);
    EXPECT_EQ(calls[1].text, "The preset could not be loaded.");
    EXPECT_EQ(calls[1].caption, "Error");
    EXPECT_EQ(calls[3].kind, UiCall::Kind::saveDialog);
    EXPECT_EQ(calls[3].dialogW.title, L"Save Preset");
    ASSERT_EQ(calls[3].dialogW.filters.size(), 1u);
    EXPECT_EQ(calls[3].dialogW.filters[0].pattern, L"*.q14");
    // The recorded flags are the raw values: 0x802 is the overwrite-prompt and path-must-exist
    // pair set on the save dialog.
    EXPECT_EQ(calls[3].dialogW.flags, 0x802u);
    EXPECT_EQ(calls[4].kind, UiCall::Kind::openDialog);
    EXPECT_EQ(calls[4].dialogW.flags, 0x1004u);
    EXPECT_FALSE(calls[5].wide);
    EXPECT_EQ(calls[5].dialogA.initialFolder, "C:\\Plugins\\");
    EXPECT_EQ(calls[7].kind, UiCall::Kind::openUrl);
    EXPECT_EQ(calls[7].url, "http://example.invalid/music/vst.html");
    EXPECT_EQ(ui.calls(UiCall::Kind::messageBox).size(), 3u);
}

TEST(ScriptedUiServices, HttpGoesToTheLoopbackServerOrTheScript)
{
    testsupport::LoopbackHttpServer server;
    testsupport::HttpReply version;
    version.body = "1210";
    server.route("/music/version/?file=halvorik", version);

    ScriptedUi ui;
    os::HttpRequest request;
    request.host = "www.example.invalid";
    request.path = "music/version/?file=halvorik";
    request.connectTimeoutMs = 2000;
    request.readTimeoutMs = 2000;

    // With no route and no scripted reply, the request fails instead of going out to the network.
    EXPECT_FALSE(os::httpGet(request).ok); // no route: no network in tests

    // The server's route begins with '/', and the request path does not, yet the routed request
    // still reaches that route.
    ui.routeHttpTo("127.0.0.1", server.port());
    os::HttpResult routed = os::httpGet(request);
    ASSERT_TRUE(routed.ok) << routed.error;
    EXPECT_EQ(routed.body, "1210");

    os::HttpResult scripted;
    scripted.ok = true;
    scripted.status = 200;
    scripted.body = "<html>error</html>";
    // A scripted reply answers the next request ahead of the route.
    ui.answerHttp(scripted);
    EXPECT_EQ(os::httpGet(request).body, "<html>error</html>");

    // All three requests are recorded, including the first one that failed.
    const auto asked = ui.calls(UiCall::Kind::httpGet);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].request.host, "www.example.invalid"); // recorded as the caller asked
    // The test never sets the port, so 80 is the request's own value, not the loopback server's
    // port.
    EXPECT_EQ(asked[1].request.port, 80);
}

TEST(UiServicesSetter, InstallsAndRestores)
{
    // Taken before any ScriptedUi exists, so this is the services installed at start-up.
    os::UiServices& system = os::uiServices();
    {
        ScriptedUi outer;
        EXPECT_EQ(&os::uiServices(), &outer);
        {
            ScriptedUi inner;
            EXPECT_EQ(&os::uiServices(), &inner);
            os::messageBox(nullptr, "inner", "x", os::kMbOk);
            // While the inner one is installed, calls reach only it; the outer one records
            // nothing.
            EXPECT_TRUE(outer.calls().empty());
        }
        EXPECT_EQ(&os::uiServices(), &outer);
    }
    EXPECT_EQ(&os::uiServices(), &system);
    // setUiServices returns the services it replaces, here the start-up ones.
    EXPECT_EQ(os::setUiServices(nullptr), &system);
}

#if !defined(_WIN32)
// Without a user, nothing destructive happens: dialogs cancel, questions are
// answered No, and the text goes to standard error.
TEST(SystemUiServices, OnPosixNeverActWithoutAUser)
{
    // A direct instance that is not installed, so its methods are called on it without going
    // through os::.
    os::SystemUiServices system;
    // Standard error is captured so the test can check that both message texts and the caption
    // were printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(system.messageBoxA(nullptr, "Do you really want to overwrite it?", "Save Configuration",
                                 os::kMbYesNo),
              os::kIdNo);
    EXPECT_EQ(system.messageBoxW(nullptr, L"Cannot load file!", L"Error", os::kMbOk), os::kIdOk);
    EXPECT_FALSE(system.openUrl("http://example.invalid/"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Save Configuration"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Do you really want to overwrite it?"), std::string::npos);
    EXPECT_NE(printed.find("Cannot load file!"), std::string::npos);

    // A default-constructed dialog description still cancels.
    EXPECT_EQ(system.openFileDialogW(os::FileDialogW{}), std::nullopt);
    EXPECT_EQ(system.saveFileDialogA(os::FileDialogA{}), std::nullopt);
    EXPECT_EQ(os::getFocus(), nullptr);
    EXPECT_EQ(os::getParent(nullptr), nullptr);
}
#endif

} // namespace
