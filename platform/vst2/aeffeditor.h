// Base class of a plug-in's editor: the host opens it in a parent window, asks its
// size, idles it and closes it through the effect's dispatcher.
#pragma once

#include "vst2_abi.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }

    // Points *rect at the editor's rectangle (which the editor keeps alive); false
    // when the editor has no size to give.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    // Keeps the host's parent window; a subclass builds its window and answers true.
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    // Whether the editor appears in the host's window. Only such an editor is
    // advertised to the host (effFlagsHasEditor); one that cannot would leave the user
    // an empty window instead of the host's own controls. The requests still reach it.
    virtual bool showsInHostWindow() const { return true; }

    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
