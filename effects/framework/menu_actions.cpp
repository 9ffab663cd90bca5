// The preset menu's actions (writes of kMenuActionTag) and the About box.
#include "effects/framework/plugin_base.h"
#include "effects/framework/presets.h"
#include "os/ui.h"


namespace fx {

void PluginBase::performMenuAction(float value)
{
    // Only values that truncate to an int (a host may send anything here).
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return;
    switch (static_cast<int>(value)) {
    case kMenuSavePreset:
        showSavePresetDialog(programName);
        break;
    case kMenuLoadPreset:
        showLoadPresetDialog();
        break;
    case kMenuInitialize:
        initializeParameters();
        break;
    case kMenuAbout:
        showAbout();
        break;
    default: // 2 and 4 are the menu's separators
        break;
    }
}

void PluginBase::showAbout()
{
    // "1.6.0" from the vendor version 1600.
    const int major = kVendorVersion / 1000;
    const int minor = kVendorVersion / 100 % 10;
    const int patch = kVendorVersion / 10 % 10;
    const std::wstring version =
        std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(patch);
    const std::wstring name = widen(info.effectName);
    const std::wstring text = name + L"\nVersion " + version + L"\n\n" + widen(kVendorString);
    os::messageBox(ownerWindow(), text, name, os::kMbIconInformation);
}

} // namespace fx
