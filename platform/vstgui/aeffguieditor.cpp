// The kit's plug-in editor: rectangle, open state, idle, keys, wheel, knob mode,
// gesture brackets and the answer to our host's snapshot request.
#include "vstgui/aeffguieditor.h"

#include "vstgui/ccontrols.h"
#include "vstgui/editor_snapshot.h"

#include "gfx/window.h"

#include "audioeffectx.h"

namespace vstgui {

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor()
{
    // The flag drops before the frame is deleted, so a thread that checks isOpen() sees the editor
    // closed before the frame goes away. A subclass that deleted its frame in close() leaves
    // nullptr here, and deleting nullptr does nothing.
    open_.store(false, std::memory_order_release);
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r)
{
    // A null out-pointer is refused rather than written through.
    if (!r)
        return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    // The base class stores the parent window first; the flag is raised only afterwards.
    AEffEditor::open(parentWindow);
    open_.store(true, std::memory_order_release);
    return true;
}

void AEffGUIEditor::close()
{
    open_.store(false, std::memory_order_release);
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (frame)
        frame->idle();
}

bool AEffGUIEditor::showsInHostWindow() const
{
    return gfx::hasNativeWindows();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    // CKnob::onKeyDown returns 1 for keys it used and -1 otherwise; only 1 counts as handled for
    // the host.
    return frame && frame->onKeyDown(keyCode) == 1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame && frame->onKeyUp(keyCode) == 1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    return frame && frame->onWheel(distance);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    CKnob::setKnobMode(mode);
    return true;
}

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    // The effect may be a plain AudioEffect, which has no gesture calls. Indices outside
    // 0..numParams-1 are dropped.
    auto* fx = dynamic_cast<AudioEffectX*>(effect);
    if (fx && index >= 0 && index < fx->getNumParams())
        fx->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    auto* fx = dynamic_cast<AudioEffectX*>(effect);
    if (fx && index >= 0 && index < fx->getNumParams())
        fx->endEdit(index);
}

void AEffGUIEditor::setRect(int left, int top, int right, int bottom)
{
    rect.left = static_cast<VstInt16>(left);
    rect.top = static_cast<VstInt16>(top);
    rect.right = static_cast<VstInt16>(right);
    rect.bottom = static_cast<VstInt16>(bottom);
}

// A presence query needs no record. A snapshot needs an open editor with a frame, and a record
// whose magic and size match. The frame is idled before its surface is read.
std::intptr_t answerEditorSnapshot(AEffEditor* editor, VstInt32 index, VstIntPtr value, void* ptr)
{
    auto* gui = dynamic_cast<AEffGUIEditor*>(editor);
    if (index == kEditorSnapshotIndex && value == kEditorPresentValue)
        return gui ? kEditorSnapshotAnswer : 0;
    if (index != kEditorSnapshotIndex || value != kEditorSnapshotValue || !ptr)
        return 0;
    if (!gui || !gui->isOpen() || !gui->getFrame())
        return 0;
    auto* snapshot = static_cast<EditorSnapshot*>(ptr);
    if (snapshot->magic != kEditorSnapshotMagic || snapshot->structSize != sizeof(EditorSnapshot))
        return 0;
    CFrame* frame = gui->getFrame();
    frame->idle();
    const gfx::Surface& surface = frame->getSurface();
    snapshot->width = surface.width();
    snapshot->height = surface.height();
    snapshot->stride = surface.stride();
    snapshot->pixels = surface.data();
    return kEditorSnapshotAnswer;
}

} // namespace vstgui
