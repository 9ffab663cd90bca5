// The plug-in editor on the kit: keeps the editor's rectangle for the host, the
// frame while the window is open, and passes the host's idle, keys, wheel and
// knob mode to it. Subclasses build the frame in open() and delete it in close().
#pragma once

#include "vstgui/cframe.h"

#include "aeffeditor.h"
#include "audioeffect.h"

#include <atomic>

namespace vstgui {

class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    // Deletes a frame that close() left behind.
    ~AEffGUIEditor() override;

    // The rectangle a subclass sets in its constructor (and keeps), so a host
    // that asks before the first open gets the size.
    bool getRect(ERect** rect) override;
    // Keeps the parent window and marks the editor open; subclasses build the
    // frame after calling it.
    bool open(void* parentWindow) override;
    // Marks the editor closed and forgets the parent window. Subclasses call it
    // before deleting the frame, so nothing that tests isOpen() on another thread
    // reaches for the frame while it goes.
    void close() override;
    // Safe to ask from any thread.
    bool isOpen() override { return open_.load(std::memory_order_acquire); }
    void idle() override;

    // Only where the graphics layer has native windows; elsewhere the editor draws in
    // memory, for tests and our host's snapshots.
    bool showsInHostWindow() const override;

    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    // Sets the module-wide knob mode (CKnob).
    bool setKnobMode(VstInt32 mode) override;

    // A parameter changed on the plug-in's side; the default does nothing.
    virtual void setParameter(VstInt32 index, float value) {}
    // Gesture brackets, passed to the host for parameter indices.
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    // Whether the window takes the keyboard focus from the host's windows while the
    // pointer is over it (so wheel messages reach the knobs); off by default.
    virtual bool takesFocusOnHover() const { return false; }

    CFrame* getFrame() const { return frame; }
    void* getParentWindow() const { return systemWindow; }
    void setRect(int left, int top, int right, int bottom);

protected:
    ERect rect{};
    CFrame* frame = nullptr;

private:
    std::atomic<bool> open_{false};
};

// Answers our host's editor requests (editor_snapshot.h) for a plug-in whose editor
// is this kit's: a plug-in's vendorSpecific calls it first. Returns
// kEditorSnapshotAnswer when it filled the snapshot record or has an editor to
// report, 0 when the request is not one of those or the snapshot finds the editor
// closed.
std::intptr_t answerEditorSnapshot(AEffEditor* editor, VstInt32 index, VstIntPtr value, void* ptr);

} // namespace vstgui
