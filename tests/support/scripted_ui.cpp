// Scripted user-interface services (see scripted_ui.h).
#include "scripted_ui.h"

#include "os/text.h"

namespace testsupport {

ScriptedUi::ScriptedUi()
{
    // Installs this object and keeps what `os::setUiServices` returns, which the destructor
    // installs again.
    previous_ = os::setUiServices(this);
}

ScriptedUi::~ScriptedUi()
{
    os::setUiServices(previous_);
}

void ScriptedUi::answerMessageBox(int button)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Message-box answers form a first-in, first-out queue, each used by one message box of either
    // form.
    messageBoxAnswers_.push_back(button);
}

void ScriptedUi::answerDialog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Open and save dialogs, wide and narrow, all take answers from this one queue in order.
    dialogAnswers_.push_back(path);
}

void ScriptedUi::cancelDialog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty entry makes the matching dialog call return `nullopt`, meaning it was cancelled.
    dialogAnswers_.push_back(std::nullopt);
}

void ScriptedUi::answerHttp(os::HttpResult result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    httpAnswers_.push_back(std::move(result));
}

void ScriptedUi::routeHttpTo(const std::string& host, int port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    httpHost_ = host;
    httpPort_ = port;
}

void ScriptedUi::setOpenUrlResult(bool opened)
{
    std::lock_guard<std::mutex> lock(mutex_);
    openUrlResult_ = opened;
}

std::vector<UiCall> ScriptedUi::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Copies the matching calls in the order they were recorded.
std::vector<UiCall> ScriptedUi::calls(UiCall::Kind kind) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UiCall> out;
    for (const auto& c : calls_) {
        if (c.kind == kind)
            out.push_back(c);
    }
    return out;
}

void ScriptedUi::clearCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// Callers must already hold `mutex_`. An empty queue gives `nullopt`, the same as a scripted
// cancel.
std::optional<std::string> ScriptedUi::nextDialogAnswer()
{
    if (dialogAnswers_.empty())
        return std::nullopt;
    auto answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    return answer;
}

// Callers must already hold `mutex_`. With no scripted answer left, the result comes from
// `os::cautiousAnswer(type)`.
int ScriptedUi::nextMessageBoxAnswer(unsigned type)
{
    if (messageBoxAnswers_.empty())
        return os::cautiousAnswer(type);
    const int answer = messageBoxAnswers_.front();
    messageBoxAnswers_.pop_front();
    return answer;
}

std::optional<std::wstring> ScriptedUi::openFileDialogW(const os::FileDialogW& dialog)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::openDialog;
    call.wide = true;
    call.dialogW = dialog;
    call.owner = dialog.owner;
    calls_.push_back(std::move(call));
    auto answer = nextDialogAnswer();
    // Answers are scripted as UTF-8 and converted to wide text for the wide form.
    return answer ? std::optional<std::wstring>(os::utf8ToWide(*answer)) : std::nullopt;
}

std::optional<std::wstring> ScriptedUi::saveFileDialogW(const os::FileDialogW& dialog)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::saveDialog;
    call.wide = true;
    call.dialogW = dialog;
    call.owner = dialog.owner;
    calls_.push_back(std::move(call));
    auto answer = nextDialogAnswer();
    return answer ? std::optional<std::wstring>(os::utf8ToWide(*answer)) : std::nullopt;
}

std::optional<std::string> ScriptedUi::openFileDialogA(const os::FileDialogA& dialog)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::openDialog;
    call.dialogA = dialog;
    call.owner = dialog.owner;
    calls_.push_back(std::move(call));
    // The narrow form returns the scripted string unchanged.
    return nextDialogAnswer();
}

std::optional<std::string> ScriptedUi::saveFileDialogA(const os::FileDialogA& dialog)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::saveDialog;
    call.dialogA = dialog;
    call.owner = dialog.owner;
    calls_.push_back(std::move(call));
    return nextDialogAnswer();
}

int ScriptedUi::messageBoxW(os::WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                            unsigned type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::messageBox;
    call.wide = true;
    call.owner = owner;
    // Wide text is stored as UTF-8, so `UiCall` has one string form for both variants.
    call.text = os::wideToUtf8(text);
    call.caption = os::wideToUtf8(caption);
    call.type = type;
    calls_.push_back(std::move(call));
    return nextMessageBoxAnswer(type);
}

int ScriptedUi::messageBoxA(os::WindowHandle owner, const std::string& text, const std::string& caption,
                            unsigned type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::messageBox;
    call.owner = owner;
    call.text = text;
    call.caption = caption;
    call.type = type;
    calls_.push_back(std::move(call));
    return nextMessageBoxAnswer(type);
}

os::HttpResult ScriptedUi::httpGet(const os::HttpRequest& request)
{
    // The copy is made before locking. The recorded call keeps the request as given, and only the
    // copy is redirected.
    os::HttpRequest routed = request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        UiCall call;
        call.kind = UiCall::Kind::httpGet;
        call.request = request;
        calls_.push_back(std::move(call));
        // Order: a scripted answer first, each used once, then failure when no route is set, then
        // the routed request.
        if (!httpAnswers_.empty()) {
            os::HttpResult answer = std::move(httpAnswers_.front());
            httpAnswers_.pop_front();
            return answer;
        }
        if (httpHost_.empty()) {
            os::HttpResult failed;
            failed.error = "no network in this test";
            return failed;
        }
        // Only host and port change; the rest of the request is sent as asked.
        routed.host = httpHost_;
        routed.port = httpPort_;
    }
    // The lock is already released here, so other calls are not blocked during the request.
    return os::systemHttpGet(routed); // outside the lock: it may take a while
}

bool ScriptedUi::openUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UiCall call;
    call.kind = UiCall::Kind::openUrl;
    call.url = url;
    calls_.push_back(std::move(call));
    // True unless `setOpenUrlResult(false)` was called.
    return openUrlResult_;
}

} // namespace testsupport
