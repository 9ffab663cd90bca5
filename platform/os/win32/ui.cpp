// The system's user-interface services on Windows: the common file dialogs,
// MessageBox, ShellExecute for web addresses, and keyboard focus.
#include "os/ui.h"
#include "os/text.h"

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <vector>

namespace os {

// The header's constants are handed to MessageBox and the dialog structures untranslated, so these
// checks stop the build if any of them stops matching its Win32 value.
static_assert(kMbOk == MB_OK && kMbOkCancel == MB_OKCANCEL && kMbYesNoCancel == MB_YESNOCANCEL &&
              kMbYesNo == MB_YESNO && kMbIconError == MB_ICONERROR && kMbIconQuestion == MB_ICONQUESTION &&
              kMbIconWarning == MB_ICONWARNING && kMbIconInformation == MB_ICONINFORMATION);
static_assert(kIdOk == IDOK && kIdCancel == IDCANCEL && kIdAbort == IDABORT && kIdYes == IDYES &&
              kIdNo == IDNO);
static_assert(kOfnOverwritePrompt == OFN_OVERWRITEPROMPT && kOfnHideReadOnly == OFN_HIDEREADONLY &&
              kOfnPathMustExist == OFN_PATHMUSTEXIST && kOfnFileMustExist == OFN_FILEMUSTEXIST);

namespace {

// The double-terminated filter list: "description\0pattern\0...\0".
template <class Char> std::basic_string<Char> filterList(const std::vector<FileFilter<Char>>& filters)
{
    std::basic_string<Char> list;
    for (const auto& f : filters) {
        list.append(f.description).push_back(Char(0));
        list.append(f.pattern).push_back(Char(0));
    }
    // The closing terminator ends the list: the one filter {"Text files", "*.txt"} gives "Text
    // files\0*.txt\0\0".
    list.push_back(Char(0));
    return list;
}

template <class Char> const Char* orNull(const std::basic_string<Char>& s)
{
    // Empty strings become null so the dialog falls back to its own title and starting folder, and
    // appends no default extension, instead of being handed an empty string.
    return s.empty() ? nullptr : s.c_str();
}

template <class Char, class OpenFileName, class Call>
std::optional<std::basic_string<Char>> runDialog(const FileDialog<Char>& dialog, std::size_t pathChars,
                                                 Call call)
{
    // One element more than pathChars keeps room for a terminator. A longer starting name is cut,
    // so with pathChars 260 a 300-character name keeps its first 260 characters and element 260
    // stays zero.
    std::vector<Char> path(pathChars + 1, Char(0));
    const std::size_t initial = std::min(dialog.fileName.size(), pathChars);
    std::copy(dialog.fileName.begin(), dialog.fileName.begin() + static_cast<std::ptrdiff_t>(initial),
              path.begin());
    const std::basic_string<Char> filter = filterList(dialog.filters);
    OpenFileName ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(dialog.owner);
    // With no filters, null is passed instead of a list holding only the final terminator;
    // otherwise index 1 picks the first pair.
    ofn.lpstrFilter = dialog.filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    // nMaxFile counts the terminator's element, since the dialog writes the chosen path back into
    // this same buffer.
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = orNull(dialog.initialFolder);
    ofn.lpstrTitle = orNull(dialog.title);
    ofn.Flags = dialog.flags;
    ofn.lpstrDefExt = orNull(dialog.defaultExtension);
    if (!call(&ofn))
        return std::nullopt; // cancelled, or the dialog failed
    // The path is read up to its first terminator, not over the buffer's full length.
    return std::basic_string<Char>(path.data());
}

} // namespace

std::optional<std::wstring> SystemUiServices::openFileDialogW(const FileDialogW& dialog)
{
    return runDialog<wchar_t, OPENFILENAMEW>(dialog, kFileDialogPathCharsW, GetOpenFileNameW);
}

std::optional<std::wstring> SystemUiServices::saveFileDialogW(const FileDialogW& dialog)
{
    return runDialog<wchar_t, OPENFILENAMEW>(dialog, kFileDialogPathCharsW, GetSaveFileNameW);
}

std::optional<std::string> SystemUiServices::openFileDialogA(const FileDialogA& dialog)
{
    return runDialog<char, OPENFILENAMEA>(dialog, kFileDialogPathCharsA, GetOpenFileNameA);
}

std::optional<std::string> SystemUiServices::saveFileDialogA(const FileDialogA& dialog)
{
    return runDialog<char, OPENFILENAMEA>(dialog, kFileDialogPathCharsA, GetSaveFileNameA);
}

int SystemUiServices::messageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption,
                                  unsigned type)
{
    return MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption.c_str(), type);
}

int SystemUiServices::messageBoxA(WindowHandle owner, const std::string& text, const std::string& caption,
                                  unsigned type)
{
    return MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), type);
}

bool SystemUiServices::openUrl(const std::string& url)
{
    // ShellExecuteW's HINSTANCE result is only an integer code, hence the cast before the
    // comparison.
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", utf8ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return rc > 32; // smaller values are error codes
}

WindowHandle getFocus()
{
    return GetFocus();
}

WindowHandle getParent(WindowHandle window)
{
    // A null window gives null without calling GetParent.
    return window ? GetParent(static_cast<HWND>(window)) : nullptr;
}

void setFocus(WindowHandle window)
{
    SetFocus(static_cast<HWND>(window));
}

} // namespace os
