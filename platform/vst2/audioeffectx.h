// The VST 2.x level of the plug-in base class: events, pins and speakers, names,
// capabilities, process state, and the 2.x requests a plug-in sends to the host.
#pragma once

#include "audioeffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- events and parameters ----
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    // text null asks whether the parameter takes text at all.
    virtual bool string2parameter(VstInt32 index, char* text) { return false; }
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) { return false; }

    // ---- programs ----
    // Writes at most kVstMaxProgNameLen characters plus a terminator.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // 1 the plug-in can load it, -1 it cannot, 0 it does not know.
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* info) { return 0; }
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* info) { return 0; }

    // ---- pins and speakers ----
    // False (nothing written) for a pin the plug-in does not describe.
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput,
                                       VstSpeakerArrangement* pluginOutput)
    {
        return false;
    }
    // Points both at arrangements the plug-in keeps alive; the default has none.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                       VstSpeakerArrangement** pluginOutput)
    {
        *pluginInput = nullptr;
        *pluginOutput = nullptr;
        return false;
    }

    // ---- identity and capabilities ----
    // kPlugCategSynth when isSynth is set, else kPlugCategUnknown.
    virtual VstPlugCategory getPlugCategory();
    // Effect name: at most kVstMaxEffectNameLen characters; vendor and product:
    // kVstMaxVendorStrLen and kVstMaxProductStrLen; each plus a terminator.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) { return 0; }
    // 1 yes, -1 no, 0 do not know.
    virtual VstInt32 canDo(char* text) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    // Samples of sound after the input stops: 0 do not know, 1 none.
    virtual VstInt32 getTailSize() { return 0; }
    virtual VstInt32 getNextShellPlugin(char* name) { return 0; }

    // ---- process state ----
    virtual bool setBypass(bool onOff) { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(VstInt32 precision) { return false; }
    virtual bool setPanLaw(VstInt32 type, float value) { return false; }
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }

    // ---- MIDI programs and key names ----
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) { return 0; }
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current) { return -1; }
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) { return 0; }
    virtual bool hasMidiProgramsChanged(VstInt32 channel) { return false; }
    virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) { return false; }

    // ---- flags of the effect record ----
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // ---- host calls (each answers 0/false/null without a host callback) ----
    // The host's time record with at least the fields asked by filter
    // (kVstPpqPosValid, kVstTempoValid, ...), or null when the host gives none.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    bool sendVstEventsToHost(VstEvents* events);
    // Tells the host that channel counts, flags or the initial delay changed.
    bool ioChanged();
    // Asks the host to re-read names, values and programs.
    bool updateDisplay();
    bool sizeWindow(VstInt32 width, VstInt32 height);
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);
    // 1 yes, -1 no, 0 do not know.
    VstInt32 canHostDo(const char* text);
    // text receives at most kVstMaxVendorStrLen / kVstMaxProductStrLen characters
    // plus a terminator, however much the host writes.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    VstInt32 getHostVendorVersion();
    VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstInt32 getHostLanguage();
    VstInt32 getCurrentProcessLevel();
    VstInt32 getAutomationState();
    VstInt32 getInputLatency();
    VstInt32 getOutputLatency();
    // Ask the host for its rate and block size and keep them when it gives one.
    float updateSampleRate();
    VstInt32 updateBlockSize();

private:
    bool hostString(VstInt32 opcode, char* text, std::size_t maxChars);
};
