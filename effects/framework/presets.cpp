// Preset files: the text form, saving beside and replacing, loading, and the dialogs
// of the "Save Preset..." and "Load Preset..." menu items.
#include "effects/framework/presets.h"
#include "effects/framework/number_text.h"
#include "effects/framework/plugin_base.h"
#include "effects/framework/settings.h"
#include "os/paths.h"
#include "os/text.h"
#include "os/ui.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fx {

namespace {

// Builds the path that std::filesystem calls get, so the remove and rename in savePreset reach the
// same file that os::openFile wrote.
std::filesystem::path nativePath(std::wstring_view path)
{
#if defined(_WIN32)
    return std::filesystem::path(std::wstring(path));
#else
    // Built from the system's narrow form: the library's own wide conversion depends
    // on the locale.
    return std::filesystem::path(os::wideToNarrow(path));
#endif
}

// True only when every byte is written and the flush and close both succeed; a false leaves a
// partial file, which savePreset removes.
bool writeWhole(std::wstring_view path, std::string_view bytes)
{
    std::FILE* file = os::openFile(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each step runs before `&& ok` is checked, so a failed write still flushes and, above all,
    // still closes the file.
    ok = std::fflush(file) == 0 && ok;
    ok = !std::ferror(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// The key of a table row as the file's bytes: keys are ASCII.
std::string narrowKey(const wchar_t* key)
{
    std::string out;
    for (; *key; ++key)
        out += static_cast<unsigned long>(*key) < 0x80 ? static_cast<char>(*key) : '?';
    return out;
}

// Compares bytes one by one, each taken as unsigned and widened, as widen does; "Cut" against
// "Cutoff" runs out at i == 3 while 6 bytes remain, so the check below answers false.
bool keyEquals(const wchar_t* key, std::string_view bytes)
{
    std::size_t i = 0;
    for (; key[i]; ++i) {
        if (i >= bytes.size() || key[i] != static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])))
            return false;
    }
    return i == bytes.size();
}

os::FileDialogW presetDialog(const EffectInfo& info, os::WindowHandle owner, const wchar_t* title,
                             unsigned flags, const std::wstring& folder)
{
    os::FileDialogW dialog;
    dialog.owner = owner;
    dialog.title = title;
    // One filter, label and pattern from the table's info: an extension "q14" gives "*.q14".
    dialog.filters.push_back({widen(info.presetFilterLabel), L"*." + widen(info.presetExtension)});
    dialog.defaultExtension = widen(info.presetExtension);
    dialog.flags = flags;
    dialog.initialFolder = folder;
    return dialog;
}

void showError(os::WindowHandle owner, const wchar_t* text)
{
    os::messageBox(owner, text, L"Error", os::kMbIconInformation);
}

} // namespace

std::wstring widen(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring getPresetsFolder()
{
    const std::wstring data = getDataFolder();
    if (data.empty())
        return {};
    std::wstring presets = os::joinPath(data, L"Presets");
    // Empty when the data folder has no "Presets" entry, so the dialogs then open in no chosen
    // folder.
    return os::pathExists(presets) ? presets : std::wstring();
}

bool hasExtension(std::wstring_view path, std::string_view extension)
{
    // The last "." of the whole path, not just the file name: "C:\v1.2\preset" compares "2\preset"
    // and fails.
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return false;
    return path.substr(dot + 1) == widen(extension);
}

std::string PluginBase::buildPresetText() const
{
    std::string text;
    for (int i = 0; i < numParams; ++i) {
        const wchar_t* key = paramInfo(i).key;
        // Rows without a key are never saved, and parsePreset leaves them at their defaults.
        if (!key)
            continue;
        text += narrowKey(key);
        text += '=';
        text += formatFixed(param(i), 6);
        text += "\r\n";
    }
    return text;
}

int PluginBase::savePreset(std::wstring_view path)
{
    const std::string text = buildPresetText();
    // The target name plus ".partial", so the earlier target stays untouched until the rename
    // below succeeds.
    const std::wstring partial = std::wstring(path) + L".partial";
    std::error_code ignored;
    if (!writeWhole(partial, text)) {
        std::filesystem::remove(nativePath(partial), ignored);
        return kPresetCannotOpen;
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing target file; on failure the partial file is
    // removed and the target keeps its old contents.
    std::filesystem::rename(nativePath(partial), nativePath(path), error);
    if (error) {
        std::filesystem::remove(nativePath(partial), ignored);
        return kPresetCannotOpen;
    }
    // setProgram applies every parameter again, so the open editor and the running state follow
    // the saved values.
    setProgram(0);
    return kPresetDone;
}

int PluginBase::loadPreset(std::wstring_view path, std::string_view extension)
{
    if (!hasExtension(path, extension))
        return kPresetWrongPlugin;
    // Reads at most kMaxPresetBytes; a larger file counts as unreadable.
    const os::FileReadResult file = os::readFile(path, kMaxPresetBytes);
    if (!file.ok())
        return kPresetCannotOpen;
    parsePreset(file.bytes);
    setProgram(0);
    return kPresetDone;
}

void PluginBase::parsePreset(std::string_view text)
{
    // Read into a copy first, so the audio thread never meets the defaults of a
    // parameter that the file sets.
    std::vector<float> values = defaults;
    // Splits at '\n' and strips one '\r' below, so files with LF or CR LF ends both parse; text
    // after the last '\n' is a line too.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped; the key is everything before the first '=', so "A=B=1"
        // has key "A" and value text "B=1".
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        for (int i = 0; i < numParams; ++i) {
            const wchar_t* rowKey = paramInfo(i).key;
            if (rowKey && keyEquals(rowKey, key)) {
                const std::size_t at = static_cast<std::size_t>(i);
                // The row's default goes to parseFloat as its second argument; a key that repeats
                // overwrites, so the last line wins.
                values[at] = parseFloat(line.substr(equals + 1), defaults[at]);
                // Only the first row whose key matches takes the value.
                break;
            }
        }
    }
    // Each parameter is stored separately, so a block running meanwhile may see some new values
    // and some old ones.
    for (int i = 0; i < numParams; ++i)
        params[i].store(values[static_cast<std::size_t>(i)], std::memory_order_relaxed);
}

void PluginBase::showSavePresetDialog(const char* proposedName)
{
    const std::wstring folder = getPresetsFolder();
    const os::WindowHandle owner = ownerWindow();
    os::FileDialogW dialog =
        presetDialog(info, owner, L"Save Preset", os::kOfnOverwritePrompt | os::kOfnPathMustExist, folder);
    dialog.fileName = os::joinPath(folder, widen(proposedName ? proposedName : ""));
    // Cut to the dialog's path limit, which may cut the proposed name short.
    if (dialog.fileName.size() > os::kFileDialogPathCharsW)
        dialog.fileName.resize(os::kFileDialogPathCharsW);
    const std::optional<std::wstring> path = os::saveFileDialog(dialog);
    // A cancelled dialog gives no path and no message; a failed save shows one.
    if (path && savePreset(*path) == kPresetCannotOpen)
        showError(owner, L"The preset could not be saved.");
}

void PluginBase::showLoadPresetDialog()
{
    const os::WindowHandle owner = ownerWindow();
    const os::FileDialogW dialog = presetDialog(
        info, owner, L"Load Preset", os::kOfnFileMustExist | os::kOfnHideReadOnly, getPresetsFolder());
    const std::optional<std::wstring> path = os::openFileDialog(dialog);
    if (!path)
        return;
    // The extension check uses this effect's own extension, so a file of another effect is refused
    // before it is read.
    const int result = loadPreset(*path, info.presetExtension);
    if (result == kPresetCannotOpen)
        showError(owner, L"The preset could not be loaded.");
    else if (result == kPresetWrongPlugin)
        showError(owner, L"The selected preset was not for this plugin.");
}

} // namespace fx
