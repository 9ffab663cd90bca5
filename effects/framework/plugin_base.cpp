// PluginBase: construction, identity, the parameter table's host operations and the
// processing road.
#include "effects/framework/plugin_base.h"

#include "platform/math/float_mode.h"
#include "vstgui/aeffguieditor.h"

#include <algorithm>
#include <cstring>

namespace fx {

// Set back to true by every PluginBase constructor, so a new instance starts with the mouse wheel
// on.
std::atomic<bool> enableMouseWheel{true};

namespace {

bool pinProperties(VstInt32 index, VstInt32 count, VstPinProperties* properties)
{
    // An index outside 0..count-1 or a null properties gives false and writes nothing.
    if (index < 0 || index >= count || !properties)
        return false;
    // The pin's label is the one character '1' + index, so index 0 is labelled "1" and index 1 is
    // "2".
    const char label[2] = {static_cast<char>('1' + index), 0};
    vstCopyString(properties->label, label, kVstMaxLabelLen - 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

} // namespace

// numParams is the smaller of info.paramCount and the table's size, so every index below numParams
// has a table entry; the effect has one program.
PluginBase::PluginBase(audioMasterCallback audioMaster, const EffectInfo& info, ParamTable table)
    : AudioEffectX(audioMaster, 1, std::min(info.paramCount, static_cast<int>(table.size()))), info(info),
      table(table)
{
    setNumInputs(info.numInputs);
    setNumOutputs(kNumOutputs);
    setUniqueID(info.uniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);

    // Each parameter starts at its table default, and defaults keeps those values for
    // initializeParameters.
    params = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(numParams));
    defaults.resize(static_cast<std::size_t>(numParams));
    for (int i = 0; i < numParams; ++i) {
        defaults[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i)].defaultValue;
        params[i].store(table[static_cast<std::size_t>(i)].defaultValue, std::memory_order_relaxed);
    }
    vstCopyString(programName, "Default", kVstMaxProgNameLen);
    enableMouseWheel.store(true);
    // Runs after the defaults are in place.
    readSettings();
}

// ---- life cycle and programs ----

// The host runs no block between suspend and resume: the reload's resets happen at once
// there, and from resume on at the start of the next block.
void PluginBase::suspend()
{
    // audioRunning goes false before applyAllParameters, so the reload's reset runs here at once
    // rather than waiting for a block.
    audioRunning.store(false);
    applyAllParameters();
}

void PluginBase::resume()
{
    // audioRunning is still false here, so the reset runs at once; only after that does the next
    // block begin.
    applyAllParameters();
    audioRunning.store(true);
}

void PluginBase::setProgram(VstInt32 program)
{
    // Whatever program is asked for, the effect stays on program 0 and its parameters are applied
    // again.
    curProgram = 0;
    applyAllParameters();
}

void PluginBase::setProgramName(char* name)
{
    vstCopyString(programName, name, kVstMaxProgNameLen);
}

void PluginBase::getProgramName(char* name)
{
    vstCopyString(name, programName, kVstMaxProgNameLen);
}

bool PluginBase::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    // Every index gets the current program's name.
    getProgramName(text);
    return true;
}

void PluginBase::applyAllParameters()
{
    // Stores each value to itself, which also pushes it to an open editor through setParameter.
    for (int i = 0; i < numParams; ++i)
        setParameter(i, param(i));
    updateDisplay();
    // While audio runs, the next startBlock's runPendingReset picks up the flag; otherwise the
    // reset runs here.
    resetPending.store(true);
    if (!audioRunning.load())
        runPendingReset();
}

void PluginBase::initializeParameters()
{
    for (int i = 0; i < numParams; ++i)
        params[i].store(defaults[static_cast<std::size_t>(i)], std::memory_order_relaxed);
    vstCopyString(programName, "Default", kVstMaxProgNameLen);
    applyAllParameters();
}

// ---- parameters ----

void PluginBase::setParameter(VstInt32 index, float value)
{
    // Indices 0..numParams-1 are parameters; kMenuActionTag goes to the menu, and any other index
    // is ignored.
    if (index >= 0 && index < numParams) {
        params[index].store(value, std::memory_order_relaxed);
        if (editorIsOpen())
            editorLink->setParameter(index, value);
    } else if (index == kMenuActionTag) {
        performMenuAction(value);
    }
}

float PluginBase::getParameter(VstInt32 index)
{
    // An index outside the parameters reads as 0.
    return index >= 0 && index < numParams ? param(index) : 0.0f;
}

void PluginBase::getParameterLabel(VstInt32 index, char* label)
{
    label[0] = 0;
}

void PluginBase::getParameterDisplay(VstInt32 index, char* text)
{
    if (index < 0 || index >= numParams)
        return;
    // A parameter with no text function is shown by formatPercent.
    const ValueToText convert = paramInfo(index).text;
    // The text says what is heard: a switch is on above 0 of its stored value (isOn),
    // every other law takes lawValue.
    if (convert == formatSwitch)
        formatSwitch(param(index), text);
    else
        (convert ? convert : formatPercent)(lawValue(index), text);
}

void PluginBase::getParameterName(VstInt32 index, char* text)
{
    if (index < 0 || index >= numParams || !paramInfo(index).name)
        return;
    vstCopyString(text, paramInfo(index).name, kVstMaxParamStrLen);
}

bool PluginBase::canParameterBeAutomated(VstInt32 index)
{
    return index >= 0 && index < numParams;
}

// ---- identity ----

bool PluginBase::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    return pinProperties(index, info.numInputs, properties);
}

bool PluginBase::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return pinProperties(index, kNumOutputs, properties);
}

bool PluginBase::getEffectName(char* name)
{
    vstCopyString(name, info.effectName, kVstMaxEffectNameLen);
    return true;
}

bool PluginBase::getVendorString(char* text)
{
    vstCopyString(text, kVendorString, kVstMaxVendorStrLen);
    return true;
}

bool PluginBase::getProductString(char* text)
{
    vstCopyString(text, info.effectName, kVstMaxProductStrLen);
    return true;
}

// ---- editor ----

VstIntPtr PluginBase::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float)
{
    return vstgui::answerEditorSnapshot(editor, index, value, ptr);
}

void PluginBase::setEditor(AEffEditor* newEditor)
{
    // A different editor drops the link, so editorIsOpen stays false until a new link is set.
    if (newEditor != editor)
        editorLink = nullptr;
    AudioEffectX::setEditor(newEditor);
}

bool PluginBase::editorIsOpen()
{
    // All three are needed: the link, an editor, and that editor open.
    return editorLink && editor && editor->isOpen();
}

os::WindowHandle PluginBase::ownerWindow()
{
    return editorIsOpen() ? editorLink->parentWindow() : nullptr;
}

// ---- the road ----

void PluginBase::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

void PluginBase::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

void PluginBase::startBlock(int sampleFrames)
{
    // A host that sends blocks without resume still marks audio as running from its first block.
    if (!audioRunning.load(std::memory_order_relaxed))
        audioRunning.store(true);
    // The pending reset runs before beginBlock, so the block accumulates from the reset state.
    runPendingReset();
    if (watchTransport) {
        const VstTimeInfo* time = getTimeInfo(kVstTransportChanged | kVstTransportPlaying);
        constexpr VstInt32 kStarted = kVstTransportChanged | kVstTransportPlaying;
        // onTransportStart runs only when both the changed and the playing flags are set.
        if (time && (time->flags & kStarted) == kStarted)
            onTransportStart();
    }
    beginBlock(sampleFrames);
}

// Both precisions: the block hooks around the frames, in the audio road's
// floating-point mode.
template <class T> void PluginBase::processBlock(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    // Held for the whole call, so the block hooks and the frames all run in the audio
    // floating-point mode.
    const fpm::AudioFloatMode mode;
    // currentCall is nonzero only while a call runs, and each call gets the next count.
    currentCall = ++callCount;
    startBlock(sampleFrames);
    processFrames(inputs, outputs, sampleFrames);
    endBlock();
    currentCall = 0;
}

void PluginBase::processFrames(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    forEachFrame(inputs, outputs, sampleFrames,
                 [this](float* l, float* r, float* a1, float* a2, int i) { processSample(l, r, a1, a2, i); });
}

void PluginBase::processFrames(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    // The double buffers reach the same float processSample as the float road, through
    // forEachFrame.
    forEachFrame(inputs, outputs, sampleFrames,
                 [this](float* l, float* r, float* a1, float* a2, int i) { processSample(l, r, a1, a2, i); });
}

} // namespace fx
