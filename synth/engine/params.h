// Indices of the synthesizer's 60 parameters, in the order hosts, programs and
// banks store them. The voice engine and the plug-in class both switch on these.
#pragma once

#include <cstdint>

namespace synth {

enum ParamId : int32_t {
    kParamVoices = 0,
    kParamPortamento = 1,
    kParamPortaLegato = 2,
    kParamBendRange = 3,
    kParamVolume = 4,
    kParamMasterTune = 5,
    kParamDetune = 6,
    kParamIntervalTune = 7,
    kParamFmAmount = 8,
    kParamSquare16 = 9,    // Square 16', 8', 4', 2' follow in footage order
    kParamPulse16 = 13,    // Pulse 16' .. 2'
    kParamInterval16 = 17, // Intvl 16' .. 2'
    kParamMulti16 = 21,    // Multi 16' .. 2'
    kParamNoiseMix = 25,
    kParamFilterMode = 26,
    kParamFilterPoles = 27,
    kParamFilterFreq = 28,
    kParamFilterReso = 29,
    kParamFilterEnv = 30,
    kParamFilterLfo = 31,
    kParamFilterKeyb = 32,
    kParamLfoFreq = 33,
    kParamLfoDelay = 34,
    kParamRepeat = 35,
    kParamGateLength = 36,
    kParamEnvRetrigger = 37,
    kParamFilterEnvMode = 38, // then attack, decay, sustain, release
    kParamAmpEnvMode = 43,    // then attack, decay, sustain, release
    kParamDrive = 48,
    kParamEq100 = 49, // seven bands up to kParamEq100 + 6 (12 kHz)
    kParamSyncRate = 56,
    kParamMwToFm = 57,
    kParamMwToFilterLfo = 58,
    kParamMwToCutoff = 59,
    kParamCount = 60
};

// Offsets inside the two five-parameter envelope groups.
constexpr int32_t kEnvMode = 0;
constexpr int32_t kEnvAttack = 1;
constexpr int32_t kEnvDecay = 2;
constexpr int32_t kEnvSustain = 3;
constexpr int32_t kEnvRelease = 4;

// "Repeat" choices.
enum RepeatMode : int32_t { kRepeatNormal = 0, kRepeatFree = 1, kRepeatHost = 2 };

} // namespace synth
