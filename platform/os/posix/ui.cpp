// The system's user-interface services on POSIX, where a plug-in has no dialogs:
// dialogs answer "cancelled", message boxes go to standard error with the
// cautious answer, and web addresses are printed. No windows, so no focus.
#include "os/ui.h"
#include "os/text.h"

#include <cstdio>

namespace os {

std::optional<std::wstring> SystemUiServices::openFileDialogW(const FileDialogW&)
{
    return std::nullopt;
}

std::optional<std::wstring> SystemUiServices::saveFileDialogW(const FileDialogW&)
{
    return std::nullopt;
}

std::optional<std::string> SystemUiServices::openFileDialogA(const FileDialogA&)
{
    return std::nullopt;
}

std::optional<std::string> SystemUiServices::saveFileDialogA(const FileDialogA&)
{
    return std::nullopt;
}

int SystemUiServices::messageBoxA(WindowHandle, const std::string& text, const std::string& caption,
                                  unsigned type)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return cautiousAnswer(type);
}

int SystemUiServices::messageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                                  unsigned type)
{
    return messageBoxA(owner, wideToNarrow(text), wideToNarrow(caption), type);
}

bool SystemUiServices::openUrl(const std::string& url)
{
    std::fprintf(stderr, "web address not opened: %s\n", url.c_str());
    return false;
}

WindowHandle getFocus()
{
    return nullptr;
}

WindowHandle getParent(WindowHandle)
{
    return nullptr;
}

void setFocus(WindowHandle) {}

} // namespace os
