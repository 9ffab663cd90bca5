// The editor's own controls. They run on the window's thread and change the plug-in
// only through its operations, which take the plug-in lock themselves.
#include "synth/editor/editor_controls.h"

#include "os/ui.h"
#include "synth/editor/editor_layout.h"
#include "synth/halvorik.h"
#include "synth/menu_commands.h"
#include "synth/update_check.h"

#include <cstdio>

namespace synth {

// Declared extern in the header so other code can match the item by its text. It is the second
// item of the "Go Online..." submenu, so OnMouseDown turns it into the code kMenuCheckForUpdate +
// 1.
const char* const kMakerWebSiteItem = "Visit Tarnwick Music Online";

namespace {

// Must equal the kNoFile that Synth::ReadConfiguration returns when iniPath does not exist.
constexpr int32_t kNoIniFile = 11; // ReadConfiguration: there is no INI file
// Each program submenu holds 16 items. For example, program 37 is item 5 of submenu 2, because 2 *
// 16 + 5 = 37.
constexpr int kProgramsPerSubmenu = 16;
// These are parameter indices passed to GetParam. None of 56, 3, 59, 57 and 58 has a control in
// kEditorControls, so this popup is their only editor.
constexpr int kSettingsSyncRate = 56;
constexpr int kSettingsBendRange = 3;
constexpr int kSettingsWheelToCutoff = 59;
constexpr int kSettingsWheelToLfoOsc = 57;
constexpr int kSettingsWheelToLfoFilter = 58;

// All four components are zero, so alpha is zero in any component order. Filling with it leaves
// the background bitmap showing.
const iplug::IColor kTransparent{0, 0, 0, 0};

// Truncates to at most n chars, and shorter text comes back unchanged. For example, Cut("ABCDEFG",
// 4) gives "ABCD".
std::string Cut(std::string text, std::size_t n)
{
    if (text.size() > n)
        text.resize(n);
    return text;
}

} // namespace

// ---- ITWOptionMenu ----

ITWOptionMenu::ITWOptionMenu(Halvorik* plug, const gfx::Rect& rect)
    : iplug::IControl(plug, rect, kTagOptionMenu), synth_(plug)
{
    // The item order, separators included, gives the numbers that the kMenu* codes are compared
    // with. Inserting an item moves every code after it.
    menu_.addItem("Copy Program");
    menu_.addItem("Paste Program");
    menu_.addItem("Init Program");
    menu_.addSeparator();
    menu_.addItem("Load Program");
    menu_.addItem("Save Program");
    menu_.addItem("Load Bank");
    menu_.addItem("Save Bank");
    menu_.addSeparator();
    menu_.addItem("Reload Configuration");
    menu_.addItem("Save Configuration");
    menu_.addItem("Select Startup Bank");
    menu_.addItem("Load Startup Bank");
    menu_.addItem("Unselect Startup Bank");
    menu_.addSeparator();
    // The submenu goes last. Its own items are numbered from 0 and are offset onto the top menu's
    // codes in OnMouseDown.
    gfx::Menu online;
    online.addItem("Check Online for Update");
    online.addItem(kMakerWebSiteItem);
    menu_.addSubmenu("Go Online...", std::move(online));
}

void ITWOptionMenu::OnMouseDown(int, int, const iplug::IMouseMod&)
{
    if (graphics_ == nullptr)
        return;
    {
        // The lock is held only while the clipboard and startup path are read. It is released
        // before the popup, which returns only once the user has chosen.
        os::ScopedLock hold(synth_->Lock());
        menu_[kMenuPasteProgram].enabled = !synth_->clipboard.state.Empty();
        const bool startupBank = !synth_->startupBankPath.empty();
        menu_[kMenuLoadStartupBank].enabled = startupBank;
        menu_[kMenuUnselectStartupBank].enabled = startupBank;
    }
    const gfx::MenuChoice choice = graphics_->CreatePopupMenu(menu_, rect_);
    if (!choice.chosen())
        return;
    // The "Go Online..." submenu's items follow the top menu's numbers.
    const int code = choice.path.size() > 1 ? choice.path[1] + kMenuCheckForUpdate : choice.path[0];
    // A submenu pick such as path {15, 1} becomes kMenuCheckForUpdate + 1. A top-level pick uses
    // path[0] as it is, so separators can arrive here and are ignored.
    switch (code) {
    case kMenuSeparator1:
    case kMenuSeparator2:
    case kMenuSeparator3:
        break;
    // Handled here rather than in DoMenuCommand, because reloading needs this control's message
    // boxes and an editor rebuild.
    case kMenuReloadConfiguration:
        ReloadConfiguration();
        break;
    case kMenuVisitWebSite:
        graphics_->OpenURL(update::WebSiteUrl());
        break;
    // Every other code, the update check included, goes to the plug-in, whose operations take the
    // lock themselves.
    default:
        synth_->DoMenuCommand(code);
        break;
    }
    Redraw();
}

void ITWOptionMenu::ReloadConfiguration()
{
    const std::string question =
        Cut("The INI configuration file is:\n" + synth_->iniPath + "\n\nDo you really want to reload it?",
            kMaxQuestionLength);
    // Any answer other than No counts as yes.
    if (graphics_->ShowMessageBox(question, "Reload Configuration", os::kMbYesNo) != os::kIdNo) {
        // ReadConfiguration still resets the settings to their defaults when the file is missing.
        // This box only reports that case.
        if (synth_->ReadConfiguration() == kNoIniFile)
            graphics_->ShowMessageBox("The INI file does not exist.", "Problem with INI File", os::kMbOk);
    }
    // The rebuild replaces every control, this one included, so it waits until this
    // handler has returned.
    Halvorik* synth = synth_;
    // Only the plug-in pointer is captured, not this. The control is destroyed by the rebuild that
    // the lambda runs.
    graphics_->RunWhenIdle([synth] { synth->BuildEditor(); });
}

void ITWOptionMenu::Draw(iplug::IGraphics& graphics)
{
    // The face is part of the background.
    graphics.FillIRect(kTransparent, rect_);
}

// ---- ITWPresetMenu ----

ITWPresetMenu::ITWPresetMenu(Halvorik* plug, const gfx::Rect& numberBox, const gfx::Rect& nameBox,
                             const iplug::IText& text)
    : iplug::IControl(plug, numberBox.unite(nameBox), kTagPresetMenu), synth_(plug), numberBox_(numberBox),
      nameBox_(nameBox), text_(text)
{}

// The index and name are copied under the lock, and formatting and drawing happen after it is
// released.
void ITWPresetMenu::Draw(iplug::IGraphics& graphics)
{
    int index = 0;
    std::string name;
    {
        os::ScopedLock hold(synth_->Lock());
        index = synth_->CurrentProgram();
        name = synth_->ProgramName(index);
    }
    char number[kMaxShownCharacters + 1];
    // Program 7 gives "07" and program 123 gives "123". The 33-byte buffer caps the number at 32
    // chars.
    std::snprintf(number, sizeof number, "%02d", index);
    numberText_ = number;
    // The stored texts are what NumberText and NameText return, so they show the cut name and not
    // the full one.
    nameText_ = Cut(std::move(name), kMaxShownCharacters);
    // Both boxes are cleared to transparent so that old text does not stay under the new text. The
    // background bitmap shows through instead.
    graphics.FillIRect(kTransparent, numberBox_);
    graphics.FillIRect(kTransparent, nameBox_);
    if (!numberText_.empty())
        graphics.DrawIText(text_, numberText_, numberBox_);
    if (!nameText_.empty())
        graphics.DrawIText(text_, nameText_, nameBox_);
}

void ITWPresetMenu::OnMouseDown(int x, int y, const iplug::IMouseMod&)
{
    if (graphics_ == nullptr)
        return;
    // Renaming starts with the full, uncut name. The edited text comes back through
    // TextFromTextEntry.
    if (!nameBox_.empty() && nameBox_.contains(x, y)) {
        std::string name;
        {
            os::ScopedLock hold(synth_->Lock());
            name = synth_->ProgramName(synth_->CurrentProgram());
        }
        graphics_->CreateTextEntry(this, text_, nameBox_, name);
    } else {
        ShowProgramMenu();
    }
    // Marks every control dirty, since a program change from the popup alters all the parameter
    // controls.
    graphics_->SetAllControlsDirty();
}

void ITWPresetMenu::ShowProgramMenu()
{
    gfx::Menu menu;
    {
        os::ScopedLock hold(synth_->Lock());
        const int current = synth_->CurrentProgram();
        // One submenu per block of 16 programs. For example, 128 programs give 8 submenus.
        for (int base = 0; base < synth_->NumPrograms(); base += kProgramsPerSubmenu) {
            gfx::Menu bank;
            for (int i = base; i < base + kProgramsPerSubmenu; ++i) {
                char item[kMaxShownCharacters + 1];
                // snprintf cuts each item to 32 chars, the buffer size minus the terminator.
                std::snprintf(item, sizeof item, "%02u: %s", static_cast<unsigned>(i),
                              synth_->ProgramName(i).c_str());
                bank.addItem(item, true, i == current);
            }
            char title[32];
            // The block starting at 16 is titled "16 - 31".
            std::snprintf(title, sizeof title, "%02d - %02d", base, base + kProgramsPerSubmenu - 1);
            menu.addSubmenu(title, std::move(bank));
        }
    }
    const gfx::MenuChoice choice = graphics_->CreatePopupMenu(menu, rect_);
    // A choice needs both a submenu and an item. Anything shorter changes nothing.
    if (choice.path.size() < 2)
        return;
    synth_->SelectProgram(choice.path[0] * kProgramsPerSubmenu + choice.path[1]);
}

void ITWPresetMenu::TextFromTextEntry(const std::string& text)
{
    // The program store keeps at most 255 characters of it.
    const std::string name = Cut(text, kMaxEnteredCharacters);
    // The order is rename, notify the host, publish the parameters, then redraw this display with
    // the new name.
    synth_->ModifyCurrentPreset(name.c_str());
    synth_->InformHostOfProgramChange();
    synth_->PublishAllParameters();
    Redraw();
}

// ---- ITWSettingsControl ----

ITWSettingsControl::ITWSettingsControl(Halvorik* plug, const gfx::Rect& rect)
    : iplug::IControl(plug, rect, kTagSettingsMenu), synth_(plug)
{}

void ITWSettingsControl::OnMouseDown(int, int, const iplug::IMouseMod&)
{
    if (graphics_ == nullptr)
        return;
    // These three parallel arrays fill submenus 0 to 2. The separator is item 3, and the two wheel
    // toggles are items 4 and 5.
    static constexpr int kChoiceParams[] = {kSettingsSyncRate, kSettingsBendRange, kSettingsWheelToCutoff};
    static constexpr const char* kChoiceTitles[] = {"Sync-to-Host Rate", "Pitch Bend Range",
                                                    "Mod Wheel --> Filter"};
    gfx::Menu menu;
    {
        os::ScopedLock hold(synth_->Lock());
        for (int k = 0; k < 3; ++k) {
            const iplug::Parameter& p = *synth_->GetParam(kChoiceParams[k]);
            gfx::Menu texts;
            // The entry whose number equals the truncated value is checked. For example, a value
            // of 2.0 checks the entry numbered 2.
            for (const auto& [number, text] : p.displayTexts)
                texts.addItem(text, true, number == static_cast<int>(p.value));
            menu.addSubmenu(kChoiceTitles[k], std::move(texts));
        }
        menu.addSeparator();
        menu.addItem("Mod Wheel --> LFO to Osc", true,
                     synth_->GetParam(kSettingsWheelToLfoOsc)->value >= 0.5);
        menu.addItem("Mod Wheel --> LFO to Filter", true,
                     synth_->GetParam(kSettingsWheelToLfoFilter)->value >= 0.5);
    }
    const gfx::MenuChoice choice = graphics_->CreatePopupMenu(menu, rect_);
    if (!choice.chosen())
        return;
    // The lock stays held to the end, across SetClamped, ParameterChanged and the host
    // notification.
    os::ScopedLock hold(synth_->Lock());
    int index = -1;
    double value = 0.0;
    const int item = choice.path[0];
    // Choosing entry k of a submenu sets the value to displayTexts[k].first, the entry's number,
    // not its position.
    if (item >= 0 && item < 3 && choice.path.size() > 1) {
        index = kChoiceParams[item];
        const auto& texts = synth_->GetParam(index)->displayTexts;
        const int chosen = choice.path[1];
        // The index is checked against the texts as they are now, since the popup ran without the
        // lock.
        if (chosen < 0 || chosen >= static_cast<int>(texts.size()))
            return;
        value = texts[static_cast<std::size_t>(chosen)].first;
    } else if (item == 4 || item == 5) {
        index = item == 4 ? kSettingsWheelToLfoOsc : kSettingsWheelToLfoFilter;
        value = synth_->GetParam(index)->value >= 0.5 ? 0.0 : 1.0;
    } else {
        return;
    }
    iplug::Parameter& p = *synth_->GetParam(index);
    p.SetClamped(value);
    synth_->ParameterChanged(index);
    // The host receives the value after clamping, in normalized form.
    synth_->InformHostOfParamChange(index, p.GetNormalized());
}

// ---- ITWUtilityKick ----

ITWUtilityKick::ITWUtilityKick(Halvorik* plug, const gfx::Rect& rect, int tag)
    : iplug::IControl(plug, rect, tag), synth_(plug)
{}

// Acting only on release inside the rectangle lets a press be cancelled by dragging off the
// button.
void ITWUtilityKick::OnMouseUp(int x, int y, const iplug::IMouseMod&)
{
    if (!rect_.contains(x, y))
        return;
    // paramIdx_ holds the EditorTag that was given to the constructor.
    switch (paramIdx_) {
    case kTagPreviousProgram:
    case kTagNextProgram: {
        os::ScopedLock hold(synth_->Lock());
        const int last = synth_->NumPrograms() - 1;
        // Stepping wraps around. With 128 programs, Next from 127 selects 0 and Previous from 0
        // selects 127.
        int index = synth_->CurrentProgram() + (paramIdx_ == kTagNextProgram ? 1 : -1);
        if (index < 0)
            index = last;
        else if (index > last)
            index = 0;
        synth_->SelectProgram(index);
        break;
    }
    case kTagVoicesUp:
        StepVoices(1);
        break;
    case kTagVoicesDown:
        StepVoices(-1);
        break;
    case kTagInitProgram:
        // The question needs graphics_. Without it the program is left unchanged.
        if (graphics_ != nullptr &&
            graphics_->ShowMessageBox("Do you really want to initialize the current program?",
                                      "Initialize Program", os::kMbYesNo) != os::kIdNo)
            synth_->InitProgram();
        break;
    default:
        break;
    }
}

// Parameter 0 is the voice count, shown by the VOICES digits control.
void ITWUtilityKick::StepVoices(int step)
{
    os::ScopedLock hold(synth_->Lock());
    iplug::Parameter& voices = *synth_->GetParam(0);
    // The value is truncated to a whole number before stepping. For example, 4.0 plus 1 becomes 5,
    // and SetClamped holds the result at the range ends.
    voices.SetClamped(static_cast<int>(voices.value) + step);
    synth_->ParameterChanged(0);
    synth_->InformHostOfParamChange(0, voices.GetNormalized());
    // The redraw updates the digits display, because this button is not the control that shows
    // parameter 0.
    synth_->RedrawParameterControls();
}

} // namespace synth
