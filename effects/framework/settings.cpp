// The data folder, the settings file and PluginBase::readSettings.
#include "effects/framework/settings.h"
#include "effects/framework/number_text.h"
#include "effects/framework/plugin_base.h"
#include "os/paths.h"

namespace fx {

namespace {

// Appends `names` to `parent` in order and returns the result only if it exists on disk. An empty
// parent gives empty, so the names are never looked up as a relative path.
std::wstring existingFolder(const std::wstring& parent, std::initializer_list<const wchar_t*> names)
{
    if (parent.empty())
        return {};
    std::wstring path = parent;
    for (const wchar_t* name : names)
        path = os::joinPath(path, name);
    return os::pathExists(path) ? path : std::wstring();
}

float scalingFactorOf(std::string_view value)
{
    float x = parseFloat(value, 1.0f);
    x = x > 1.0f ? x : 1.0f; // a NaN becomes 1 here
    x = x < 2.0f ? x : 2.0f;
    // Rounds down to a multiple of 1/8: 1.3 gives 10.4, then 10, then 1.25. The clamp above keeps
    // the product within 8..16, so the int cast cannot overflow.
    return static_cast<float>(static_cast<int>(x * 8.0f)) * 0.125f;
}

} // namespace

std::wstring getDataFolder()
{
    if (std::wstring beside = existingFolder(os::folderOf(os::modulePathW()), {L"MF Data"}); !beside.empty())
        return beside;
    return existingFolder(os::localAppDataFolderW(), {L"Marrowfen Software", L"Effects"});
}

// Lines split at '\n' run in order over the one `settings`, so a key given twice keeps its last
// value and keys absent from the text keep the values passed in.
Settings parseSettings(std::string_view text, Settings settings)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' gives npos, which empties `text` and ends the loop after this
        // line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only the first '=' splits, so "scalingFactor=1=2" passes the value "1=2" to the parse.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "scalingFactor")
            settings.scalingFactor = scalingFactorOf(value);
        else if (key == "enableHardClip")
            settings.enableHardClip = value == "1";
        else if (key == "enableSlowMeters")
            settings.enableSlowMeters = value == "1";
        else if (key == "enableMouseWheel")
            settings.enableMouseWheel = value == "1";
    }
    return settings;
}

void PluginBase::readSettings()
{
    // A missing folder, a missing file or a failed read returns early and leaves every current
    // setting unchanged.
    const std::wstring folder = getDataFolder();
    if (folder.empty())
        return;
    const std::wstring path = os::joinPath(folder, L"Settings.txt");
    if (!os::pathExists(path))
        return;
    const os::FileReadResult file = os::readFile(path, kMaxSettingsBytes);
    if (!file.ok())
        return;
    // The current values seed the parse, so unlisted keys keep them. enableMouseWheel is read and
    // written through load and store.
    Settings settings{scalingFactor, enableHardClip, enableSlowMeters, enableMouseWheel.load()};
    settings = parseSettings(file.bytes, settings);
    scalingFactor = settings.scalingFactor;
    enableHardClip = settings.enableHardClip;
    enableSlowMeters = settings.enableSlowMeters;
    enableMouseWheel.store(settings.enableMouseWheel);
}

} // namespace fx
