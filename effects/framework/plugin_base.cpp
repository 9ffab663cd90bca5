// PluginBase: construction, identity, the parameter table's host operations and the
// processing road.
#include "effects/framework/plugin_base.h"

#include "vstgui/aeffguieditor.h"

#include <algorithm>
#include <cstring>

namespace fx {

std::atomic<bool> enableMouseWheel{true};

namespace {

// The hard clip's ceiling, +3 dBFS (as the effects have always used it, not exactly 10^(3/20)).
constexpr float kClip = 1.41254f;

// Written so that a NaN comes out as the lower bound.
inline float hardClip(float x)
{
    return x > -kClip ? (x < kClip ? x : kClip) : -kClip;
}

bool pinProperties(VstInt32 index, VstInt32 count, VstPinProperties* properties)
{
    if (index < 0 || index >= count || !properties)
        return false;
    const char label[2] = {static_cast<char>('1' + index), 0};
    vstCopyString(properties->label, label, kVstMaxLabelLen - 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

} // namespace

PluginBase::PluginBase(audioMasterCallback audioMaster, const EffectInfo& info, ParamTable table)
    : AudioEffectX(audioMaster, 1, std::min(info.paramCount, static_cast<int>(table.size()))), info(info),
      table(table)
{
    setNumInputs(info.numInputs);
    setNumOutputs(kNumOutputs);
    setUniqueID(info.uniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);

    params = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(numParams));
    defaults.resize(static_cast<std::size_t>(numParams));
    for (int i = 0; i < numParams; ++i) {
        defaults[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i)].defaultValue;
        params[i].store(table[static_cast<std::size_t>(i)].defaultValue, std::memory_order_relaxed);
    }
    vstCopyString(programName, "Default", kVstMaxProgNameLen);
    enableMouseWheel.store(true);
    readSettings();
}

// ---- life cycle and programs ----

void PluginBase::suspend()
{
    applyAllParameters();
}

void PluginBase::resume()
{
    applyAllParameters();
}

void PluginBase::setProgram(VstInt32 program)
{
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
    getProgramName(text);
    return true;
}

void PluginBase::applyAllParameters()
{
    for (int i = 0; i < numParams; ++i)
        setParameter(i, param(i));
    updateDisplay();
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
    if (newEditor != editor)
        editorLink = nullptr;
    AudioEffectX::setEditor(newEditor);
}

bool PluginBase::editorIsOpen()
{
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

// Both precisions: the effects always compute in single precision, so double samples
// come back with float precision.
template <class T> void PluginBase::processBlock(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (watchTransport) {
        const VstTimeInfo* time = getTimeInfo(kVstTransportChanged | kVstTransportPlaying);
        constexpr VstInt32 kStarted = kVstTransportChanged | kVstTransportPlaying;
        if (time && (time->flags & kStarted) == kStarted)
            onTransportStart();
    }
    beginBlock(sampleFrames);
    const bool sidechain = info.numInputs == 4;
    for (VstInt32 i = 0; i < sampleFrames; ++i) {
        // Every input of the frame is read before anything is written: the host may
        // hand the same buffers for input and output.
        float left = static_cast<float>(inputs[0][i]);
        float right = static_cast<float>(inputs[1][i]);
        float aux1 = 0.0f;
        float aux2 = 0.0f;
        if (sidechain) {
            aux1 = static_cast<float>(inputs[2][i]);
            aux2 = static_cast<float>(inputs[3][i]);
        }
        processSample(&left, &right, &aux1, &aux2, static_cast<int>(i));
        outputs[0][i] = static_cast<T>(left);
        outputs[1][i] = static_cast<T>(right);
    }
    endBlock();
}

void PluginBase::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    if (!enableHardClip && !forceHardClip)
        return;
    *left = hardClip(*left);
    *right = hardClip(*right);
    *aux1 = hardClip(*aux1);
    *aux2 = hardClip(*aux2);
}

} // namespace fx
