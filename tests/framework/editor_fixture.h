// In-process rig for the editor's tests: the editor test effect with a recording
// host, its editor opened headless, and input sent to the frame in scale-1
// coordinates.
#pragma once

#include "plugin.h"

#include "temp_folder.h"
#include "vst2_abi.h"
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace edtests {

// Records what the plug-in sends through hostCallback: automated holds (parameter index, value)
// pairs in order, and edits holds begin/end markers by index.
struct HostLog {
    std::vector<std::pair<VstInt32, float>> automated;
    std::vector<std::string> edits; // "begin 3", "end 3"

    // Resets by assigning a fresh value, so both lists are emptied at once.
    void clear() { *this = HostLog{}; }
};

// One log for the whole process, as a function-local static. The rig clears it in SetUp and again
// after opening the editor.
inline HostLog& hostLog()
{
    static HostLog log;
    return log;
}

// Answers 2400 to the version query and records automation and begin/end edits. It returns 1 for
// begin/end edit and display updates and 0 for every other opcode.
inline VstIntPtr VST_CALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                           float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        hostLog().automated.emplace_back(index, opt);
        return 0;
    case audioMasterBeginEdit:
        hostLog().edits.push_back("begin " + std::to_string(index));
        return 1;
    case audioMasterEndEdit:
        hostLog().edits.push_back("end " + std::to_string(index));
        return 1;
    case audioMasterUpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

// Keeps a user's settings file out of the tests.
using testsupport::isolateAppData;

class EditorRig : public ::testing::Test
{
protected:
    // The log is cleared before the plug-in is made, so its calls from construction onward are
    // recorded. The sample rate is set before resume, and the editor pointer comes from the
    // plug-in.
    void SetUp() override
    {
        isolateAppData();
        hostLog().clear();
        plugin = std::make_unique<edtest::Plugin>(hostCallback);
        plugin->setSampleRate(44100.0f);
        plugin->resume();
        editor = plugin->editorBase();
    }
    void TearDown() override { plugin.reset(); }

    // Clears the log after opening, so host calls made while the window opens do not count in a
    // test's checks.
    void open()
    {
        ASSERT_TRUE(editor->open(&parentWindow));
        hostLog().clear();
    }
    vstgui::CFrame* frame() const { return editor->getFrame(); }
    float scale() const { return editor->getScalingFactor(); }
    // Converts a scale-1 position to the frame's coordinates through the editor's own scaling.
    vstgui::CPoint at(int x, int y) const { return vstgui::CPoint(editor->scaled(x), editor->scaled(y)); }

    void press(vstgui::CPoint p, std::int32_t buttons) { frame()->onMouseDown(p, buttons); }
    void release(vstgui::CPoint p, std::int32_t buttons = 0) { frame()->onMouseUp(p, buttons); }
    // The release keeps the modifier bits but drops the button and double-click bits, so
    // kLButton|kShift releases with kShift alone.
    void click(vstgui::CPoint p, std::int32_t buttons = vstgui::kLButton)
    {
        press(p, buttons);
        release(p,
                buttons & ~(vstgui::kLButton | vstgui::kRButton | vstgui::kMButton | vstgui::kDoubleClick));
    }
    void move(vstgui::CPoint p, std::int32_t buttons = 0) { frame()->onMouseMoved(p, buttons); }

    fx::ParamDisplay* display(int index) const { return editor->display(index); }
    vstgui::CControl* control(int index) const { return editor->control(index); }
    // Displays highlighted now, by parameter index.
    std::vector<int> highlighted() const
    {
        std::vector<int> on;
        for (int i = 0; i < editor->paramCount(); ++i)
            if (display(i) && display(i)->isHighlighted())
                on.push_back(i);
        return on;
    }

    // One block of a sine at the given peak through the effect.
    void play(float peak, int frames = 512)
    {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
        for (int i = 0; i < frames; ++i)
            left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] =
                peak * static_cast<float>((i % 64) < 32 ? 1 : -1) * (i % 32 == 7 ? 1.0f : 0.5f);
        float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {left.data(), right.data()};
        plugin->processReplacing(ins, outs, frames);
    }

    // Only the address of parentWindow is passed as the parent handle.
    int parentWindow = 0; // any non-null handle: editors draw headless here
    std::unique_ptr<edtest::Plugin> plugin;
    fx::EditorBase* editor = nullptr;
};

} // namespace edtests
