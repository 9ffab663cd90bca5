// AudioEffect: the effect record, its static entries and the VST 1.0 requests.
#include "audioeffect.h"

#include <array>
#include <limits>

namespace {

// Connects the effect record the host holds to the AudioEffect object behind it. Every static
// entry finds the object through objectOf from the record's object field, calls the matching
// virtual, and catches any exception, answering 0 or nothing. The constructor fills the record
// with these entries and default counts, and sizes the buffer that process() uses to turn
// processReplacing into an adding call. The base dispatcher checks pointers and ranges before
// turning each VST 1.0 opcode into a virtual, and effClose ends the object's life.
AudioEffect* objectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

} // namespace

// The record starts with one input, two outputs and no flags; a subclass changes these through the
// setters once this base constructor has run.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.initialDelay = 0;
    cEffect.ioRatio = 1.0f;
    // The entries find this object again through object, so the record must live inside this
    // object for as long as the host holds it.
    cEffect.object = this;
    cEffect.user = nullptr;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
    // Sizes the accumulate buffer for the two default outputs, 2 × 256 = 512 floats, so process()
    // works even if the subclass never calls setNumOutputs.
    setNumOutputs(cEffect.numOutputs);
}

AudioEffect::~AudioEffect()
{
    delete editor;
    editor = nullptr;
}

// A count outside 1..64 still goes into the record but leaves the buffer as it was. process() then
// finds the buffer too small and does nothing. For 8 outputs the buffer becomes 8 × 256 = 2048
// floats.
void AudioEffect::setNumOutputs(VstInt32 outputs)
{
    cEffect.numOutputs = outputs;
    // Sized here, never on the audio thread; process() checks it still fits.
    if (outputs > 0 && outputs <= kAccumulateMaxChannels)
        accumulateBuffer.assign(static_cast<std::size_t>(outputs) * kAccumulateFrames, 0.0f);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // Passing the current editor again keeps it alive; any other old editor is deleted, because
    // this object owns it.
    if (newEditor != editor)
        delete editor;
    editor = newEditor;
    // An editor that does not show in the host's window gets no effFlagsHasEditor, though the
    // dispatcher still forwards editor requests to it.
    setFlag(effFlagsHasEditor, editor != nullptr && editor->showsInHostWindow());
}

void AudioEffect::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    const VstInt32 numIn = cEffect.numInputs;
    const VstInt32 numOut = cEffect.numOutputs;
    // A bad count, a missing array or a null channel pointer turns the call into a no-op instead
    // of writing through it. The size check also keeps numOut within what setNumOutputs sized.
    if (sampleFrames <= 0 || !outputs || numOut <= 0 || numIn < 0 || numIn > kAccumulateMaxChannels ||
        static_cast<std::size_t>(numOut) * kAccumulateFrames > accumulateBuffer.size())
        return;
    if (numIn > 0 && !inputs)
        return;
    for (VstInt32 c = 0; c < numIn; ++c) {
        if (!inputs[c])
            return;
    }
    for (VstInt32 c = 0; c < numOut; ++c) {
        if (!outputs[c])
            return;
    }

    std::array<float*, kAccumulateMaxChannels> in{};
    std::array<float*, kAccumulateMaxChannels> scratch{};
    for (VstInt32 done = 0; done < sampleFrames;) {
        // Works in slices of at most 256 frames, so 600 frames run as 256, 256 and 88.
        const VstInt32 n = sampleFrames - done < kAccumulateFrames ? sampleFrames - done : kAccumulateFrames;
        for (VstInt32 c = 0; c < numIn; ++c)
            in[c] = inputs[c] + done;
        for (VstInt32 c = 0; c < numOut; ++c) {
            // Each output gets its own 256-float row of the buffer, zeroed for this slice so
            // processReplacing starts from silence.
            scratch[c] = accumulateBuffer.data() + static_cast<std::size_t>(c) * kAccumulateFrames;
            for (VstInt32 i = 0; i < n; ++i)
                scratch[c][i] = 0.0f;
        }
        // processReplacing writes only into the scratch rows, and the host's outputs receive just
        // the sum below, which keeps process adding rather than replacing.
        processReplacing(in.data(), scratch.data(), n);
        for (VstInt32 c = 0; c < numOut; ++c) {
            float* out = outputs[c] + done;
            for (VstInt32 i = 0; i < n; ++i)
                out[i] += scratch[c][i];
        }
        done += n;
    }
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a host callback every request answers 0, which the host-call wrappers pass on as 0,
    // false or null.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterVersion));
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // The object no longer exists after this line; returning 1 touches no member.
        delete this;
        return 1;

    case effSetProgram:
        // value is pointer-sized, and the range check comes before the narrowing cast, so a
        // negative value or one at or past numPrograms is ignored.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;

    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;

    case effSetSampleRate:
        // A rejected rate is dropped silently and the effect keeps its last one.
        if (isUsableSampleRate(opt))
            setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    // A nonzero value switches the effect on through resume; zero switches it off through suspend.
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;

    case effEditGetRect:
        // The host passes the address of its own ERect pointer, and the editor writes into it.
        if (editor && ptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (!editor)
            return 0;
        editor->close();
        return 1;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;

    case effGetChunk:
        if (!ptr)
            return 0;
        // A nonzero index asks for a preset chunk rather than a bank; the answer is the size
        // getChunk reports.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // The size comes as a pointer-sized integer; one that does not fit is no chunk.
        if (!ptr || value < 0 || value > std::numeric_limits<VstInt32>::max())
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);

    default:
        return 0;
    }
}

// ---- entries of the effect record ----
// No exception may unwind into the host: each entry stops it here.

VstIntPtr VST_CALLBACK AudioEffect::dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr value, void* ptr, float opt)
{
    // A record with no object answers 0, as an unknown opcode does.
    AudioEffect* effect = objectOf(e);
    if (!effect)
        return 0;
    try {
        // effClose deletes the object inside this call, so the result is returned at once and
        // effect is not touched again.
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VST_CALLBACK AudioEffect::processEntry(AEffect* e, float** inputs, float** outputs,
                                            VstInt32 sampleFrames)
{
    // Exceptions stop here so none reaches the host's audio thread.
    if (AudioEffect* effect = objectOf(e)) {
        try {
            effect->process(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VST_CALLBACK AudioEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                                     VstInt32 sampleFrames)
{
    if (AudioEffect* effect = objectOf(e)) {
        try {
            effect->processReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VST_CALLBACK AudioEffect::processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs,
                                                           VstInt32 sampleFrames)
{
    if (AudioEffect* effect = objectOf(e)) {
        try {
            effect->processDoubleReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VST_CALLBACK AudioEffect::setParameterEntry(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = objectOf(e)) {
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }
}

float VST_CALLBACK AudioEffect::getParameterEntry(AEffect* e, VstInt32 index)
{
    // A null record and an exception both read as 0.0f.
    AudioEffect* effect = objectOf(e);
    if (!effect)
        return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}
