// The effects' editor: ControlEditor sends control moves to the plug-in as
// automated parameter changes and remembers which knob is in use; EditorBase
// builds the window from the effect's control table (editor_layout.h), shows the
// plug-in's parameter changes, highlights the display of the knob in use and
// feeds the meters at idle.
//
// An effect hands it to the framework in its Plugin constructor:
//
//   attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters,
//                                   kEditorLayout));
//
// or through a subclass of its own, the effect's "Editor", where it needs more than
// the table: open() calls EditorBase::open and then adjusts the built controls
// (display(i)->setStringConvert(converter, &flags) for displays that read a record
// of its own), setParameter() calls EditorBase::setParameter and keeps such flags.
#pragma once

#include "effects/framework/controls.h"
#include "effects/framework/editor_layout.h"
#include "effects/framework/editor_link.h"

#include "vstgui/aeffguieditor.h"

#include <atomic>
#include <memory>
#include <vector>

namespace fx {

class PluginBase;

class ControlEditor : public vstgui::AEffGUIEditor, public vstgui::CControlListener
{
public:
    explicit ControlEditor(AudioEffect* effect) : vstgui::AEffGUIEditor(effect) {}

    // A knob reports that it is in use (flag true) or no longer (false).
    virtual void setActiveControl(vstgui::CControl* control, bool flag);
    // The pointer left the knob in use.
    virtual void clearActiveControl();
    // The user moved a control: the plug-in's setParameterAutomated with its tag and
    // value (the plug-in stores it and the host records it), then a redraw.
    void valueChanged(vstgui::CControl* control) override;
    // With the settings' enableMouseWheel the window takes the focus under the pointer.
    bool takesFocusOnHover() const override;

    int activeTag = 0;
    bool activeFlag = false;
};

class EditorBase : public ControlEditor, public EditorLink
{
public:
    // The editor's rectangle is the layout's size times the scaling factor from
    // here on; the kit's knobs follow the mouse linearly; meters fall by 0.01 per
    // redraw with slow meters, else by 0.08.
    EditorBase(PluginBase* plugin, const float* defaults, float scalingFactor, bool slowMeters,
               const EditorLayout& layout);
    ~EditorBase() override;

    // Builds a new frame with every control of the layout at the plug-in's current
    // values; all value displays hidden.
    bool open(void* parentWindow) override;
    // Marks the editor closed first, then deletes the frame with every control.
    void close() override;
    // Shows the parameter changes that arrived since the last idle, feeds the
    // meters (each meter index read once), highlights the display in use, then
    // draws what changed.
    void idle() override;

    // Host -> editor: the control and display of index take the value at the next
    // idle. Safe from any thread (the host's automation may come on its audio
    // thread while the window closes): it only writes the parameter's mailbox.
    void setParameter(VstInt32 index, float value) override;
    os::WindowHandle parentWindow() override;

    int paramCount() const { return kN; }
    vstgui::CControl* control(int index) const;
    ParamDisplay* display(int index) const;
    const DisplayStyle& displayStyle() const { return style; }
    float getScalingFactor() const { return scalingFactor; }
    float getMeterDecay() const { return meterDecay; }
    const EditorLayout& layout() const { return layout_; }
    // A scale-1 length or coordinate as the window uses it: int(scalingFactor * v).
    int scaled(int v) const;
    // The controls the idle feeds from meter index m, in layout order.
    std::vector<vstgui::CControl*> meterControls(int meter) const;

protected:
    // Moves the mailbox values into the controls and displays.
    void applyPendingValues();
    // getMeter for every meter index of the layout, once each, into its controls.
    void feedMeters();
    void highlightActiveDisplay();

    PluginBase* plugin;
    std::vector<vstgui::CControl*> controls;
    std::vector<ParamDisplay*> displays;
    DisplayStyle style;
    const float* defaults;
    float scalingFactor;
    float meterDecay;

private:
    struct MeterBinding {
        int meter;
        vstgui::CControl* control;
        bool lamp;
    };
    vstgui::CBitmap* bitmap(const char* name);
    void build();

    const EditorLayout layout_;
    const int kN;
    std::unique_ptr<std::atomic<float>[]> pendingValues;
    std::unique_ptr<std::atomic<bool>[]> pending;
    std::vector<MeterBinding> meters;
    std::vector<int> meterOrder;           // distinct meter indices, ascending
    std::vector<vstgui::CBitmap*> bitmaps; // held while open() builds
};

} // namespace fx
