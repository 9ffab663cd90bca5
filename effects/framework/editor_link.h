// What the plug-in side of an effect needs of its editor. The effect's Editor
// (through EditorBase) implements it, and the Plugin constructor hands the new
// editor to PluginBase::attachEditor.
#pragma once

#include "os/ui.h"
#include "vst2_abi.h"

namespace fx {

class EditorLink
{
public:
    // Host -> editor, called only while the window is open (AEffEditor::isOpen), on
    // whatever thread set the parameter: the control and value display of index take
    // the value; nothing is sent back to the host.
    virtual void setParameter(VstInt32 index, float value) = 0;
    // The window that owns the plug-in's dialogs and message boxes: the host's
    // parent window while the editor is open, else null.
    virtual os::WindowHandle parentWindow() = 0;

protected:
    ~EditorLink() = default;
};

} // namespace fx
