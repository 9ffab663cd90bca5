// The synthesizer editor's own controls: the option menu, the program display with
// its popup and renaming, the settings hot spot and the invisible push buttons.
#pragma once

#include "iplug/icontrol.h"

#include <string>

namespace synth {

class Halvorik;

// The option menu's item that opens the maker's web site (update::WebSiteUrl).
extern const char* const kMakerWebSiteItem;

// Program clipboard, files, configuration, startup bank and the online items.
class ITWOptionMenu : public iplug::IControl
{
public:
    ITWOptionMenu(Halvorik* plug, const gfx::Rect& rect);
    void OnMouseDown(int x, int y, const iplug::IMouseMod& mod) override;
    void Draw(iplug::IGraphics& graphics) override;
    const gfx::Menu& Menu() const { return menu_; }

private:
    void ReloadConfiguration();

    Halvorik* synth_;
    gfx::Menu menu_;
};

// "%02d" of the current program and its name; a click on the name renames it, a
// click elsewhere opens the program popup.
class ITWPresetMenu : public iplug::IControl
{
public:
    static constexpr std::size_t kMaxShownCharacters = 32;
    static constexpr std::size_t kMaxEnteredCharacters = 256;

    ITWPresetMenu(Halvorik* plug, const gfx::Rect& numberBox, const gfx::Rect& nameBox,
                  const iplug::IText& text);
    void OnMouseDown(int x, int y, const iplug::IMouseMod& mod) override;
    void Draw(iplug::IGraphics& graphics) override;
    void TextFromTextEntry(const std::string& text) override;

    // The texts as last drawn.
    const std::string& NumberText() const { return numberText_; }
    const std::string& NameText() const { return nameText_; }

private:
    void ShowProgramMenu();

    Halvorik* synth_;
    gfx::Rect numberBox_;
    gfx::Rect nameBox_;
    iplug::IText text_;
    std::string numberText_;
    std::string nameText_;
};

// The settings popup for the parameters without a control of their own.
class ITWSettingsControl : public iplug::IControl
{
public:
    ITWSettingsControl(Halvorik* plug, const gfx::Rect& rect);
    void OnMouseDown(int x, int y, const iplug::IMouseMod& mod) override;
    void Draw(iplug::IGraphics&) override {}

private:
    Halvorik* synth_;
};

// An invisible push button acting when the mouse is released over it.
class ITWUtilityKick : public iplug::IControl
{
public:
    ITWUtilityKick(Halvorik* plug, const gfx::Rect& rect, int tag);
    void OnMouseUp(int x, int y, const iplug::IMouseMod& mod) override;
    void Draw(iplug::IGraphics&) override {}

private:
    void StepVoices(int step);

    Halvorik* synth_;
};

} // namespace synth
