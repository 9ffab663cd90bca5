// Scripted user-interface services for tests: installed for the lifetime of the
// object, they answer dialogs and message boxes from a script, record every
// call, and send HTTP to a loopback server (or answer it from the script).
#pragma once

#include "os/ui.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct UiCall {
    enum class Kind { openDialog, saveDialog, messageBox, httpGet, openUrl };
    Kind kind = Kind::messageBox;
    bool wide = false;       // the wide (effects) or narrow (synthesizer) form
    os::FileDialogW dialogW; // dialogs, wide form
    os::FileDialogA dialogA; // dialogs, narrow form
    os::WindowHandle owner = nullptr;
    std::string text; // message boxes, as UTF-8 (wide) or as given (narrow)
    std::string caption;
    unsigned type = 0;
    os::HttpRequest request; // as asked, before being sent to the loopback server
    std::string url;         // openUrl
};

class ScriptedUi : public os::UiServices
{
public:
    ScriptedUi();           // becomes the process's services
    ~ScriptedUi() override; // puts the previous ones back
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Answers are used in order. Without one left, a message box gets the
    // cautious answer (No, Cancel, OK) and a dialog is cancelled.
    void answerMessageBox(int button);
    void answerDialog(const std::string& path); // the file the user picks (UTF-8)
    void cancelDialog();
    void answerHttp(os::HttpResult result);
    // Requests without a scripted answer go to this server (else they fail).
    void routeHttpTo(const std::string& host, int port);
    void setOpenUrlResult(bool opened);

    std::vector<UiCall> calls() const;
    std::vector<UiCall> calls(UiCall::Kind kind) const;
    void clearCalls();

    std::optional<std::wstring> openFileDialogW(const os::FileDialogW& dialog) override;
    std::optional<std::wstring> saveFileDialogW(const os::FileDialogW& dialog) override;
    std::optional<std::string> openFileDialogA(const os::FileDialogA& dialog) override;
    std::optional<std::string> saveFileDialogA(const os::FileDialogA& dialog) override;
    int messageBoxW(os::WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                    unsigned type) override;
    int messageBoxA(os::WindowHandle owner, const std::string& text, const std::string& caption,
                    unsigned type) override;
    os::HttpResult httpGet(const os::HttpRequest& request) override;
    bool openUrl(const std::string& url) override;

private:
    std::optional<std::string> nextDialogAnswer();
    int nextMessageBoxAnswer(unsigned type);

    mutable std::mutex mutex_;
    os::UiServices* previous_ = nullptr;
    std::vector<UiCall> calls_;
    std::deque<int> messageBoxAnswers_;
    std::deque<std::optional<std::string>> dialogAnswers_;
    std::deque<os::HttpResult> httpAnswers_;
    std::string httpHost_;
    int httpPort_ = 0;
    bool openUrlResult_ = true;
};

} // namespace testsupport
