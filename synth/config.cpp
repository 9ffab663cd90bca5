// Reading and writing the INI file: startup bank, skin paths and controller map.
#include "synth/config.h"

#include "os/lock.h"

#include "os/paths.h"
#include "os/profile.h"
#include "synth/synth.h"

#include <string>
#include <utility>
#include <vector>

namespace synth {

namespace config {

int32_t LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (n <= INT32_MAX)
            n = n * 10 + (text[i] - '0');
    }
    if (negative)
        n = -n;
    return n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n));
}

} // namespace config

namespace {

std::string ControllerKey(int32_t controller)
{
    return "CC" + std::to_string(controller);
}

} // namespace

int32_t Synth::ReadConfiguration()
{
    // Without an INI file every setting keeps its default: no startup bank, the
    // built-in look ("default" names no skin file), no controller mapped.
    constexpr int32_t kNoFile = 11;
    startupBankPath.clear();
    const std::string bank = os::getProfileString(config::kStartupBankSection, config::kStartupBankKey, "",
                                                  config::kPathChars, iniPath);
    if (!bank.empty())
        startupBankPath = bank;
    for (const config::SkinKey& skin : config::kSkinKeys)
        skinPaths[static_cast<size_t>(skin.bitmap)] = os::getProfileString(
            config::kEditorSection, skin.key, config::kDefaultSkinPath, config::kPathChars, iniPath);
    // The audio thread reads the map under the plug-in lock; the file is read into a
    // copy first so the lock is never held while the disk is read.
    auto map = [&] {
        os::ScopedLock hold(Lock());
        return controllerMap;
    }();
    for (int32_t cc = 0; cc < kMappableControllers; ++cc) {
        const std::string text = os::getProfileString(config::kMidiSection, ControllerKey(cc), "-1",
                                                      config::kControllerChars, iniPath);
        if (text.empty())
            continue; // an empty value keeps the mapping in force
        // Text that is not a number reads as 0; only a written 0 maps to parameter 0.
        const int32_t n = config::LeadingInteger(text);
        map[static_cast<size_t>(cc)] = n != 0 || text.front() == '0' ? n : -1;
    }
    {
        os::ScopedLock hold(Lock());
        controllerMap = map;
    }
    return os::pathExists(iniPath) ? 0 : kNoFile;
}

int32_t Synth::WriteConfiguration()
{
    WriteStartupBankSection();
    std::vector<std::pair<std::string, std::string>> entries;
    for (const config::SkinKey& skin : config::kSkinKeys)
        entries.emplace_back(skin.key, skinPaths[static_cast<size_t>(skin.bitmap)]);
    os::writeProfileSection(config::kEditorSection, entries, iniPath);
    entries.clear();
    for (int32_t cc = 0; cc < kMappableControllers; ++cc) {
        const int32_t parameter = controllerMap[static_cast<size_t>(cc)];
        if (parameter >= 0)
            entries.emplace_back(ControllerKey(cc), std::to_string(parameter));
    }
    os::writeProfileSection(config::kMidiSection, entries, iniPath);
    return 0;
}

void Synth::WriteStartupBankSection()
{
    // The key stays, empty, when no bank is chosen.
    os::writeProfileSection(config::kStartupBankSection, {{config::kStartupBankKey, startupBankPath}},
                            iniPath);
}

int32_t Synth::SetStartupBank(const std::string& path)
{
    startupBankPath = path;
    WriteStartupBankSection();
    return 0;
}

void Synth::ClearStartupBank()
{
    startupBankPath.clear();
    os::writeProfileSection(config::kStartupBankSection, {}, iniPath);
}

} // namespace synth
