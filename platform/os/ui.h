// Services that talk to the user or the network: file dialogs, message boxes,
// HTTP GET, opening a web address, and keyboard focus.
//
// Dialogs, message boxes, HTTP and web addresses go through a replaceable
// UiServices object, so tests can script the user's answers, record what was
// asked, and point HTTP at a loopback server. The default is the real system:
// the Win32 calls on Windows; on POSIX dialogs answer "cancelled", message boxes
// print their caption and text on standard error and answer the cautious button
// (No, Cancel), and web addresses are printed instead of opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// A native window (Win32 HWND); null for none.
using WindowHandle = void*;

// ---- message boxes: the Win32 type bits and answers ----

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The answer nobody can regret for a box of that type: No, Cancel or Abort where
// the box offers one, else OK.
int cautiousAnswer(unsigned type);

// ---- file dialogs ----

// OPENFILENAME flags.
inline constexpr unsigned kOfnOverwritePrompt = 0x2;
inline constexpr unsigned kOfnHideReadOnly = 0x4;
inline constexpr unsigned kOfnPathMustExist = 0x800;
inline constexpr unsigned kOfnFileMustExist = 0x1000;

template <class Char> struct FileFilter {
    std::basic_string<Char> description; // "Sieve (*.q14)"
    std::basic_string<Char> pattern;     // "*.q14"
};

template <class Char> struct FileDialog {
    WindowHandle owner = nullptr;
    std::basic_string<Char> title; // empty: the system's own title
    std::vector<FileFilter<Char>> filters;
    std::basic_string<Char> defaultExtension; // without the dot
    unsigned flags = 0;                       // kOfn... bits
    std::basic_string<Char> initialFolder;    // empty: the system's choice
    std::basic_string<Char> fileName;         // proposed name, cut to the path buffer
};

// Wide dialogs (the effects) have a path buffer of 260 characters plus the
// terminator; narrow dialogs (the synthesizer) 255 characters with it.
using FileDialogW = FileDialog<wchar_t>;
using FileDialogA = FileDialog<char>;
inline constexpr std::size_t kFileDialogPathCharsW = 260;
inline constexpr std::size_t kFileDialogPathCharsA = 254;

// ---- HTTP ----

struct HttpRequest {
    std::string host; // name or address
    int port = 80;
    std::string path; // "/music/version/?file=x"; a missing leading "/" is added
    std::string userAgent;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 10000; // longest wait for the next bytes of the reply
    std::size_t maxBodyBytes = 64 * 1024;
};

struct HttpResult {
    bool ok = false;   // a whole reply arrived; any status code counts
    int status = 0;    // the reply's status code, 0 when none arrived
    std::string body;  // the reply's body (empty unless ok)
    std::string error; // why ok is false
};

// ---- the replaceable services ----

class UiServices
{
public:
    virtual ~UiServices() = default;
    // The chosen path, or nothing when the user cancelled (or the dialog failed).
    virtual std::optional<std::wstring> openFileDialogW(const FileDialogW& dialog) = 0;
    virtual std::optional<std::wstring> saveFileDialogW(const FileDialogW& dialog) = 0;
    virtual std::optional<std::string> openFileDialogA(const FileDialogA& dialog) = 0;
    virtual std::optional<std::string> saveFileDialogA(const FileDialogA& dialog) = 0;
    // The button pressed: kIdOk, kIdYes, kIdNo, ...
    virtual int messageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                            unsigned type) = 0;
    virtual int messageBoxA(WindowHandle owner, const std::string& text, const std::string& caption,
                            unsigned type) = 0;
    virtual HttpResult httpGet(const HttpRequest& request) = 0;
    // True when the address was handed to the web browser.
    virtual bool openUrl(const std::string& url) = 0;
};

// The system's own services (see the top of this file). Tests may derive from it
// to replace only some of them.
class SystemUiServices : public UiServices
{
public:
    std::optional<std::wstring> openFileDialogW(const FileDialogW& dialog) override;
    std::optional<std::wstring> saveFileDialogW(const FileDialogW& dialog) override;
    std::optional<std::string> openFileDialogA(const FileDialogA& dialog) override;
    std::optional<std::string> saveFileDialogA(const FileDialogA& dialog) override;
    int messageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                    unsigned type) override;
    int messageBoxA(WindowHandle owner, const std::string& text, const std::string& caption,
                    unsigned type) override;
    HttpResult httpGet(const HttpRequest& request) override;
    bool openUrl(const std::string& url) override;
};

// The services in use, process-wide (per module). setUiServices(nullptr) returns
// to the system's; the previous services are returned. The object must outlive
// its use.
UiServices& uiServices();
UiServices* setUiServices(UiServices* services);

// The real HTTP GET (WinINet on Windows, sockets on POSIX), whatever services are set.
HttpResult systemHttpGet(const HttpRequest& request);

// ---- what callers use: the services in use ----

std::optional<std::wstring> openFileDialog(const FileDialogW& dialog);
std::optional<std::string> openFileDialog(const FileDialogA& dialog);
std::optional<std::wstring> saveFileDialog(const FileDialogW& dialog);
std::optional<std::string> saveFileDialog(const FileDialogA& dialog);
int messageBox(WindowHandle owner, std::wstring_view text, std::wstring_view caption, unsigned type);
int messageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type);
HttpResult httpGet(const HttpRequest& request);
bool openUrl(std::string_view url);

// ---- keyboard focus (Win32 GetFocus, GetParent, SetFocus; POSIX has no windows) ----

WindowHandle getFocus();
WindowHandle getParent(WindowHandle window);
void setFocus(WindowHandle window);

} // namespace os
