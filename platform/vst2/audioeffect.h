// Base class of a VST 2.4 plug-in: owns the effect record the host drives, turns
// the record's callbacks and the dispatcher's opcodes into virtual operations, and
// wraps the host callback. AudioEffectX adds the 2.x requests.
#pragma once

#include "aeffeditor.h"
#include "vst2_abi.h"
#include "vststring.h"

#include <vector>

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the editor.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // One host request. effClose calls close() and then deletes this object, so
    // nothing may touch it afterwards.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // ---- life cycle ----
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    // ---- programs (the dispatcher passes only 0 <= program < numPrograms) ----
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name) {}
    // Writes at most kVstMaxProgNameLen characters plus a terminator.
    virtual void getProgramName(char* name) { *name = 0; }

    // ---- parameters (indices come from the host unchecked) ----
    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    // Label, display text and name: at most kVstMaxParamStrLen characters plus a terminator.
    virtual void getParameterLabel(VstInt32 index, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }

    // ---- chunks (only asked when programsAreChunks is set) ----
    // Points *data at a block the plug-in keeps alive until the next call; returns its size.
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    // data holds byteSize bytes from a stored project or preset: check everything.
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    // ---- settings from the host ----
    // The dispatcher passes only usable rates (isUsableSampleRate): any other leaves the
    // effect at its last one, so neither this nor getSampleRate ever sees it.
    virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }

    // ---- audio ----
    // The deprecated accumulating call: adds what processReplacing makes to the
    // outputs, in slices through a buffer sized with the outputs, so it neither
    // allocates nor writes beyond sampleFrames.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

    // ---- editor (owned: deleted with the effect or when replaced) ----
    virtual void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    // ---- the effect record ----
    AEffect* getAeffect() { return &cEffect; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs);
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    // Latency in samples; tell the host with ioChanged when it changes while running.
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    VstInt32 getNumPrograms() const { return numPrograms; }
    VstInt32 getNumParams() const { return numParams; }

    // ---- host calls (each answers 0/false/null without a host callback) ----
    VstInt32 getMasterVersion();
    VstInt32 getCurrentUniqueId();
    void masterIdle();
    // setParameter first, then audioMasterAutomate, so the host reads the new value.
    virtual void setParameterAutomated(VstInt32 index, float value);

protected:
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect{};

private:
    static constexpr VstInt32 kAccumulateFrames = 256;
    static constexpr VstInt32 kAccumulateMaxChannels = 64;
    std::vector<float> accumulateBuffer;

    static VstIntPtr VST_CALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                void* ptr, float opt);
    static void VST_CALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void VST_CALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                                   VstInt32 sampleFrames);
    static void VST_CALLBACK processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs,
                                                         VstInt32 sampleFrames);
    static void VST_CALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value);
    static float VST_CALLBACK getParameterEntry(AEffect* e, VstInt32 index);
};

// Defined by each plug-in: its effect object, or null when it cannot be created.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
