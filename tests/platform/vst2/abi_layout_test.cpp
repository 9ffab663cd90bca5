// Sizes, field offsets and constant values of the VST 2.4 records as hosts lay them
// out on x86 and x64. Checked at compile time for the tree's pointer size (so the
// x86 tree, which cannot run here, is checked by building it) and reported by a test.
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Chooses which expected column of each row applies to this build.
constexpr bool kIs64 = sizeof(void*) == 8;
// Only 32-bit and 64-bit pointers have an expected column; any other size stops the build here.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);

// One row per size or offset: the measured value, the x86 value and the x64 value. what names the
// row in failure messages.
struct Layout {
    const char* what;
    std::size_t actual;
    std::size_t x86;
    std::size_t x64;
};

// Stringizes the type into the row name, e.g. "sizeof AEffect".
#define SIZE_ROW(T, a, b)                                                                                    \
    Layout                                                                                                   \
    {                                                                                                        \
        "sizeof " #T, sizeof(T), a, b                                                                        \
    }
// Measures a member's offset with offsetof and names the row "Type::field", e.g. "AEffect::magic".
#define FIELD_ROW(T, f, a, b)                                                                                \
    Layout                                                                                                   \
    {                                                                                                        \
#T "::" #f, offsetof(T, f), a, b                                                                     \
    }

// The two columns differ only after pointer-sized members. In AEffect, the 4-byte magic is
// followed by four function pointers: on x86, numPrograms sits at 4 + 4*4 = 20; on x64, the first
// pointer is aligned to 8, so numPrograms sits at 8 + 4*8 = 40. In VstEvents, the reserved field
// moves from 4 to 8, so it is pointer-sized. The events array then holds two pointers: 8 + 2*4 =
// 16 bytes on x86 and 16 + 2*8 = 32 on x64. Records of only 4-byte and 8-byte numbers, such as
// VstTimeInfo, have one layout on both. VstSpeakerArrangement is 8 header bytes plus eight
// 112-byte speakers, which gives 904.
constexpr Layout kLayout[] = {
    SIZE_ROW(AEffect, 144, 192),
    FIELD_ROW(AEffect, magic, 0, 0),
    FIELD_ROW(AEffect, dispatcher, 4, 8),
    FIELD_ROW(AEffect, process, 8, 16),
    FIELD_ROW(AEffect, setParameter, 12, 24),
    FIELD_ROW(AEffect, getParameter, 16, 32),
    FIELD_ROW(AEffect, numPrograms, 20, 40),
    FIELD_ROW(AEffect, numParams, 24, 44),
    FIELD_ROW(AEffect, numInputs, 28, 48),
    FIELD_ROW(AEffect, numOutputs, 32, 52),
    FIELD_ROW(AEffect, flags, 36, 56),
    FIELD_ROW(AEffect, resvd1, 40, 64),
    FIELD_ROW(AEffect, resvd2, 44, 72),
    FIELD_ROW(AEffect, initialDelay, 48, 80),
    FIELD_ROW(AEffect, realQualities, 52, 84),
    FIELD_ROW(AEffect, offQualities, 56, 88),
    FIELD_ROW(AEffect, ioRatio, 60, 92),
    FIELD_ROW(AEffect, object, 64, 96),
    FIELD_ROW(AEffect, user, 68, 104),
    FIELD_ROW(AEffect, uniqueID, 72, 112),
    FIELD_ROW(AEffect, version, 76, 116),
    FIELD_ROW(AEffect, processReplacing, 80, 120),
    FIELD_ROW(AEffect, processDoubleReplacing, 84, 128),
    FIELD_ROW(AEffect, future, 88, 136),

    SIZE_ROW(ERect, 8, 8),
    FIELD_ROW(ERect, top, 0, 0),
    FIELD_ROW(ERect, left, 2, 2),
    FIELD_ROW(ERect, bottom, 4, 4),
    FIELD_ROW(ERect, right, 6, 6),

    SIZE_ROW(VstTimeInfo, 88, 88),
    FIELD_ROW(VstTimeInfo, samplePos, 0, 0),
    FIELD_ROW(VstTimeInfo, sampleRate, 8, 8),
    FIELD_ROW(VstTimeInfo, nanoSeconds, 16, 16),
    FIELD_ROW(VstTimeInfo, ppqPos, 24, 24),
    FIELD_ROW(VstTimeInfo, tempo, 32, 32),
    FIELD_ROW(VstTimeInfo, barStartPos, 40, 40),
    FIELD_ROW(VstTimeInfo, cycleStartPos, 48, 48),
    FIELD_ROW(VstTimeInfo, cycleEndPos, 56, 56),
    FIELD_ROW(VstTimeInfo, timeSigNumerator, 64, 64),
    FIELD_ROW(VstTimeInfo, timeSigDenominator, 68, 68),
    FIELD_ROW(VstTimeInfo, smpteOffset, 72, 72),
    FIELD_ROW(VstTimeInfo, smpteFrameRate, 76, 76),
    FIELD_ROW(VstTimeInfo, samplesToNextClock, 80, 80),
    FIELD_ROW(VstTimeInfo, flags, 84, 84),

    SIZE_ROW(VstEvent, 32, 32),
    FIELD_ROW(VstEvent, type, 0, 0),
    FIELD_ROW(VstEvent, byteSize, 4, 4),
    FIELD_ROW(VstEvent, deltaFrames, 8, 8),
    FIELD_ROW(VstEvent, flags, 12, 12),
    FIELD_ROW(VstEvent, data, 16, 16),

    SIZE_ROW(VstMidiEvent, 32, 32),
    FIELD_ROW(VstMidiEvent, deltaFrames, 8, 8),
    FIELD_ROW(VstMidiEvent, flags, 12, 12),
    FIELD_ROW(VstMidiEvent, noteLength, 16, 16),
    FIELD_ROW(VstMidiEvent, noteOffset, 20, 20),
    FIELD_ROW(VstMidiEvent, midiData, 24, 24),
    FIELD_ROW(VstMidiEvent, detune, 28, 28),
    FIELD_ROW(VstMidiEvent, noteOffVelocity, 29, 29),
    FIELD_ROW(VstMidiEvent, reserved1, 30, 30),
    FIELD_ROW(VstMidiEvent, reserved2, 31, 31),

    SIZE_ROW(VstMidiSysexEvent, 32, 48),
    FIELD_ROW(VstMidiSysexEvent, dumpBytes, 16, 16),
    FIELD_ROW(VstMidiSysexEvent, resvd1, 20, 24),
    FIELD_ROW(VstMidiSysexEvent, sysexDump, 24, 32),
    FIELD_ROW(VstMidiSysexEvent, resvd2, 28, 40),

    SIZE_ROW(VstEvents, 16, 32),
    FIELD_ROW(VstEvents, numEvents, 0, 0),
    FIELD_ROW(VstEvents, reserved, 4, 8),
    FIELD_ROW(VstEvents, events, 8, 16),

    SIZE_ROW(VstPinProperties, 128, 128),
    FIELD_ROW(VstPinProperties, label, 0, 0),
    FIELD_ROW(VstPinProperties, flags, 64, 64),
    FIELD_ROW(VstPinProperties, arrangementType, 68, 68),
    FIELD_ROW(VstPinProperties, shortLabel, 72, 72),
    FIELD_ROW(VstPinProperties, future, 80, 80),

    SIZE_ROW(VstSpeakerProperties, 112, 112),
    FIELD_ROW(VstSpeakerProperties, azimuth, 0, 0),
    FIELD_ROW(VstSpeakerProperties, elevation, 4, 4),
    FIELD_ROW(VstSpeakerProperties, radius, 8, 8),
    FIELD_ROW(VstSpeakerProperties, reserved, 12, 12),
    FIELD_ROW(VstSpeakerProperties, name, 16, 16),
    FIELD_ROW(VstSpeakerProperties, type, 80, 80),
    FIELD_ROW(VstSpeakerProperties, future, 84, 84),

    SIZE_ROW(VstSpeakerArrangement, 904, 904),
    FIELD_ROW(VstSpeakerArrangement, type, 0, 0),
    FIELD_ROW(VstSpeakerArrangement, numChannels, 4, 4),
    FIELD_ROW(VstSpeakerArrangement, speakers, 8, 8),

    SIZE_ROW(VstParameterProperties, 152, 152),
    FIELD_ROW(VstParameterProperties, stepFloat, 0, 0),
    FIELD_ROW(VstParameterProperties, smallStepFloat, 4, 4),
    FIELD_ROW(VstParameterProperties, largeStepFloat, 8, 8),
    FIELD_ROW(VstParameterProperties, label, 12, 12),
    FIELD_ROW(VstParameterProperties, flags, 76, 76),
    FIELD_ROW(VstParameterProperties, minInteger, 80, 80),
    FIELD_ROW(VstParameterProperties, maxInteger, 84, 84),
    FIELD_ROW(VstParameterProperties, stepInteger, 88, 88),
    FIELD_ROW(VstParameterProperties, largeStepInteger, 92, 92),
    FIELD_ROW(VstParameterProperties, shortLabel, 96, 96),
    FIELD_ROW(VstParameterProperties, displayIndex, 104, 104),
    FIELD_ROW(VstParameterProperties, category, 106, 106),
    FIELD_ROW(VstParameterProperties, numParametersInCategory, 108, 108),
    FIELD_ROW(VstParameterProperties, reserved, 110, 110),
    FIELD_ROW(VstParameterProperties, categoryLabel, 112, 112),
    FIELD_ROW(VstParameterProperties, future, 136, 136),

    SIZE_ROW(MidiProgramName, 80, 80),
    FIELD_ROW(MidiProgramName, name, 4, 4),
    FIELD_ROW(MidiProgramName, midiProgram, 68, 68),
    FIELD_ROW(MidiProgramName, parentCategoryIndex, 72, 72),
    FIELD_ROW(MidiProgramName, flags, 76, 76),
    SIZE_ROW(MidiProgramCategory, 76, 76),
    FIELD_ROW(MidiProgramCategory, parentCategoryIndex, 68, 68),
    SIZE_ROW(MidiKeyName, 80, 80),
    FIELD_ROW(MidiKeyName, thisKeyNumber, 4, 4),
    FIELD_ROW(MidiKeyName, keyName, 8, 8),
    FIELD_ROW(MidiKeyName, reserved, 72, 72),
    FIELD_ROW(MidiKeyName, flags, 76, 76),
    SIZE_ROW(VstKeyCode, 8, 8),
    FIELD_ROW(VstKeyCode, virt, 4, 4),
    FIELD_ROW(VstKeyCode, modifier, 5, 5),
    SIZE_ROW(VstPatchChunkInfo, 64, 64),
    FIELD_ROW(VstPatchChunkInfo, numElements, 12, 12),
};

#undef SIZE_ROW
#undef FIELD_ROW

// Runs at compile time. It returns false at the first row whose measured value is not the column
// for this build's pointer size.
constexpr bool layoutMatches()
{
    for (const Layout& row : kLayout) {
        if (row.actual != (kIs64 ? row.x64 : row.x86))
            return false;
    }
    return true;
}
static_assert(layoutMatches(), "a VST 2.4 record differs from the host layout; the Vst2Abi test names it");

// Opcode and flag values are the wire contract too: anchors through each enum
// catch an enumerator added, dropped or moved.
static_assert(kEffectMagic == 0x56737450);
// Anchors are spread through each enum, so inserting or removing an enumerator anywhere before an
// anchor moves that anchor's value.
static_assert(effClose == 1 && effGetParamName == 8 && effSetSampleRate == 10 && effMainsChanged == 12);
static_assert(effEditGetRect == 13 && effEditIdle == 19 && effIdentify == 22 && effGetChunk == 23);
static_assert(effProcessEvents == 25 && effGetProgramNameIndexed == 29 && effGetInputProperties == 33);
static_assert(effGetPlugCategory == 35 && effSetSpeakerArrangement == 42 && effSetBypass == 44);
static_assert(effGetEffectName == 45 && effGetVendorVersion == 49 && effCanDo == 51 && effGetTailSize == 52);
static_assert(effGetParameterProperties == 56 && effGetVstVersion == 58 && effEditKeyDown == 59);
static_assert(effGetMidiKeyName == 66 && effGetSpeakerArrangement == 69 && effStartProcess == 71);
static_assert(effSetProcessPrecision == 77 && effGetNumMidiOutputChannels == 79);
static_assert(audioMasterVersion == 1 && audioMasterWantMidi == 6 && audioMasterGetTime == 7);
static_assert(audioMasterProcessEvents == 8 && audioMasterIOChanged == 13 && audioMasterSizeWindow == 15);
static_assert(audioMasterGetSampleRate == 16 && audioMasterGetCurrentProcessLevel == 23);
static_assert(audioMasterGetVendorString == 32 && audioMasterVendorSpecific == 35 && audioMasterCanDo == 37);
static_assert(audioMasterGetDirectory == 41 && audioMasterUpdateDisplay == 42 && audioMasterBeginEdit == 43);
static_assert(audioMasterEndEdit == 44 && audioMasterGetInputSpeakerArrangement == 49);
// Each flag is a single bit (1, 16, 32, 256, 512, 4096), so several can be combined in the
// record's flags without clashing.
static_assert(effFlagsHasEditor == 1 && effFlagsCanReplacing == 16 && effFlagsProgramChunks == 32);
static_assert(effFlagsIsSynth == 256 && effFlagsNoSoundInStop == 512 && effFlagsCanDoubleReplacing == 4096);
static_assert(kVstTransportChanged == 1 && kVstTransportPlaying == 2 && kVstPpqPosValid == 512);
static_assert(kVstTempoValid == 1024 && kVstBarsValid == 2048 && kVstTimeSigValid == 8192);
static_assert(kVstMidiType == 1 && kVstSysExType == 6 && kVstPinIsStereo == 2 && kVstPinUseSpeaker == 4);
static_assert(kPlugCategSynth == 2 && kPlugCategGenerator == 11 && kSpeakerArrStereo == 1 &&
              kNumSpeakerArr == 29);
// The key and modifier values are the ones the editor key-down test sends through the dispatcher.
static_assert(VKEY_LEFT == 11 && VKEY_DOWN == 14 && VKEY_EQUALS == 57 && kVstProcessPrecision64 == 1);
// These lengths give the buffer sizes used by the string-copying tests; kVstVersion matches the
// 2400 the scripted host and effGetVstVersion answer.
static_assert(kVstMaxProgNameLen == 24 && kVstMaxParamStrLen == 8 && kVstMaxEffectNameLen == 32);
static_assert(kVstMaxVendorStrLen == 64 && kVstMaxProductStrLen == 64 && kVstVersion == 2400);

// Repeats the compile-time comparison at run time, with each row's name attached to any failure.
TEST(Vst2Abi, RecordLayoutMatchesHosts)
{
    for (const Layout& row : kLayout)
        EXPECT_EQ(row.actual, kIs64 ? row.x64 : row.x86) << row.what;
}

} // namespace
