// The synthesizer built in process with its editor open in a window in memory, a host
// that records what the plug-in asks of it, and the user's mouse, menus and text
// entry scripted.
#pragma once

#include "gfx/window.h"
#include "iplug/icontrol.h"
#include "os/paths.h"
#include "scripted_ui.h"
#include "synth/editor/editor_layout.h"
#include "synth/halvorik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace gfx {
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const Point& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace gfx

namespace synthtest {

struct EditorHostLog {
    std::vector<std::pair<int, float>> automations;
    std::vector<int> begins;
    std::vector<int> ends;
    int updateDisplays = 0;
};

inline EditorHostLog& HostLog()
{
    static EditorHostLog log;
    return log;
}

inline VstIntPtr VST_CALLBACK EditorHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                         float opt)
{
    switch (opcode) {
    case audioMasterAutomate:
        HostLog().automations.emplace_back(index, opt);
        break;
    case audioMasterBeginEdit:
        HostLog().begins.push_back(index);
        break;
    case audioMasterEndEdit:
        HostLog().ends.push_back(index);
        break;
    case audioMasterUpdateDisplay:
        ++HostLog().updateDisplays;
        break;
    default:
        break;
    }
    return 0;
}

class EditorTest : public ::testing::Test
{
protected:
    // Menus, text entry and message boxes answer from scripts, so nothing waits for a
    // user (under wine a native menu would).
    void SetUp() override
    {
        plug = std::make_unique<synth::Halvorik>(&EditorHost);
        gui = plug->editor;
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->OpenWindow(nullptr));
        // No INI file unless a test writes one.
        plug->iniPath =
            os::joinPath(os::joinPath(os::folderOf(os::modulePathA()), "no such folder"), "halvorik.ini");
        // Every parameter at its default, whichever program the factory bank starts with.
        plug->InitProgram();
        Frame();
        HostLog() = {};
    }

    void TearDown() override
    {
        plug.reset();
        HostLog() = {};
    }

    // One tick of the editor's redraw timer.
    void Frame() { gui->OnFrame(); }

    static gfx::MouseEvent Mouse(int x, int y, unsigned buttons = gfx::kMouseLeft, unsigned modifiers = 0)
    {
        gfx::MouseEvent e;
        e.position = gfx::Point{x, y};
        e.button = gfx::kMouseLeft;
        e.buttons = buttons;
        e.modifiers = modifiers;
        return e;
    }

    void Press(int x, int y) { gui->onMouseDown(Mouse(x, y)); }
    void Release(int x, int y) { gui->onMouseUp(Mouse(x, y, 0)); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    void Click(const gfx::Rect& r) { Click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // A press at (x, y), a move by dy in steps of at most 5 pixels, and the release.
    void Drag(int x, int y, int dy, unsigned modifiers = 0)
    {
        gui->onMouseDown(Mouse(x, y, gfx::kMouseLeft, modifiers));
        int moved = 0;
        while (moved != dy) {
            const int step = std::clamp(dy - moved, -5, 5);
            moved += step;
            gui->onMouseMove(Mouse(x, y + moved, gfx::kMouseLeft, modifiers));
        }
        gui->onMouseUp(Mouse(x, y + dy, 0, modifiers));
    }

    // The first control showing a parameter or holding a tag.
    iplug::IControl* Control(int paramOrTag) const
    {
        for (int i = 0; i < gui->NControls(); ++i)
            if (gui->GetControl(i)->ParamIdx() == paramOrTag)
                return gui->GetControl(i);
        return nullptr;
    }
    gfx::Rect RectOf(int paramOrTag) const
    {
        const iplug::IControl* c = Control(paramOrTag);
        return c != nullptr ? c->GetRect() : gfx::Rect();
    }
    double Value(int param) const { return plug->GetParam(param)->value; }

    gfx::ScriptedInteraction user;
    gfx::ScopedInteraction userInstalled{user};
    testsupport::ScriptedUi ui;
    std::unique_ptr<synth::Halvorik> plug;
    iplug::IGraphicsWin* gui = nullptr;
};

} // namespace synthtest
