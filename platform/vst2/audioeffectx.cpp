// AudioEffectX: the 2.x requests of the dispatcher and the 2.x host calls.
#include "audioeffectx.h"

#include <cstring>

// Extends the base dispatcher with the 2.x opcodes and wraps the 2.x requests a plug-in sends to
// the host. dispatcher checks each pointer the host passes before casting it to its record type,
// turns bool answers into 1 or 0, and hands any opcode it does not handle to
// AudioEffect::dispatcher. All host calls go through callHost, so without a host callback they
// read as 0, false or null. hostString copies host text through a buffer of its own, and
// updateSampleRate and updateBlockSize keep the host's answer only when it is in range.
AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Only the isSynth flag decides the category.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effIdentify:
        // Answers a fixed four-character code, whatever the arguments.
        return vstFourCC('N', 'v', 'E', 'f');

    case effProcessEvents:
        // A null events list answers 0 without calling processEvents.
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        // text is passed on even when null, because string2parameter reads null as the question
        // whether the parameter takes text at all.
        return string2parameter(index, text) ? 1 : 0;
    case effGetParameterProperties:
        // The && short-circuits, so a null record never reaches the virtual; the same pattern
        // guards the other record-filling requests.
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;

    case effGetProgramNameIndexed:
        // index is the program, value its category.
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effBeginLoadBank:
        // The -1/0/1 answer of beginLoadBank reaches the host unchanged.
        return ptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effBeginLoadProgram:
        return ptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;

    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effSetSpeakerArrangement:
        // The input arrangement travels in value, the output one in ptr.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        // Both are addresses of pointers the plug-in fills. If either is missing there is no
        // answer, and the default writes null into both.
        if (!value || !ptr)
            return 0;
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effGetPlugCategory:
        // The category's enum value is the answer itself.
        return getPlugCategory();

    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // canDo's -1/0/1 passes straight through, so a no (-1) stays distinct from do not know
        // (0).
        return text ? canDo(text) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effShellGetNextPlugin:
        return text ? getNextShellPlugin(text) : 0;

    case effSetBypass:
        // Any nonzero value turns bypass on.
        return setBypass(value != 0) ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effSetPanLaw:
        return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effSetTotalSampleToProcess:
        // value is pointer-sized and narrowed to 32 bits; the default hands it back.
        return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetBlockSizeAndSampleRate:
        // The block size is taken unchecked, while a rejected rate is dropped; the answer is 1
        // either way.
        setBlockSize(static_cast<VstInt32>(value));
        if (isUsableSampleRate(opt))
            setSampleRate(opt);
        return 1;

    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    case effGetMidiProgramName:
        return ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
        // A null ptr answers -1, the same as the default getCurrentMidiProgram.
        return ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
    case effGetMidiProgramCategory:
        return ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr && getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;

    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor)
            return 0;
        // Modifier bits travel as a float; anything outside a byte carries none.
        const unsigned char modifiers = opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
        // index carries the character and value the virtual key, narrowed to a byte. For the
        // modifiers, opt 3.0 gives 3, while -1 or 300 give 0.
        VstKeyCode key{index, static_cast<unsigned char>(value), modifiers};
        // The editor's answer tells the host whether it used the key.
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;

    default:
        // Every other opcode, including the 1.0 ones, goes to the base dispatcher.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// ---- host calls ----

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The pointer-sized result is the address of the host's record, and 0 reads as null.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // A null list is never sent, and only an answer of exactly 1 counts as accepted.
    return events && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

VstInt32 AudioEffectX::canHostDo(const char* text)
{
    if (!text)
        return 0;
    // The const_cast is needed only because callHost takes a non-const pointer.
    return static_cast<VstInt32>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

bool AudioEffectX::hostString(VstInt32 opcode, char* text, std::size_t maxChars)
{
    if (!text)
        return false;
    // The host writes into a buffer of our own that is larger than any limit it
    // keeps to; only maxChars of it reach the caller.
    char reply[512];
    // Zeroed so that a host which answers without writing leaves an empty string.
    std::memset(reply, 0, sizeof reply);
    const bool answered = callHost(opcode, 0, 0, reply) != 0;
    // Forces a terminator in case the host filled all 512 bytes.
    reply[sizeof reply - 1] = 0;
    // An unanswered request passes null instead of the reply, so nothing the host may have
    // half-written is copied.
    vstCopyString(text, answered ? reply : nullptr, maxChars);
    return answered;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return hostString(audioMasterGetVendorString, text, kVstMaxVendorStrLen);
}

bool AudioEffectX::getHostProductString(char* text)
{
    return hostString(audioMasterGetProductString, text, kVstMaxProductStrLen);
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

float AudioEffectX::updateSampleRate()
{
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    // The host answers the rate as an integer, so 48000 becomes 48000.0f. An answer of 0 or less
    // keeps the old rate.
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    const VstIntPtr size = callHost(audioMasterGetBlockSize);
    // The upper bound stops a 64-bit answer from wrapping in the cast: 0x100000000 would otherwise
    // become 0.
    if (size > 0 && size <= 0x7fffffff)
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}
