// Renders fixed voice set-ups (every oscillator shape, filter modes, envelopes, noise,
// LFO, glide, repeat, drive and bands, three sample rates) in double and single
// precision and writes the samples as raw bytes. The Linux and Windows builds must
// write identical files.
#include "engine_rig.h"
#include "render_dump.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace synth;
using synthtest::EngineRig;

// Samples rendered per setup and per precision; Render trims its last block with min(kFrames - at,
// 37), so the output is exactly this long.
constexpr int32_t kFrames = 8192;

// One fixed render case. The name labels the dump entry, the rate builds the rig, patch runs once
// before any sample, and atTick runs at each tick start with a counter from 0.
struct Setup {
    std::string name;
    double rate;
    std::function<void(EngineRig&)> patch;
    std::function<void(EngineRig&, int32_t tick)> atTick; // note script, at tick starts
};

// Plays the keys on voices numbered in their order, so with {45, 52} voice 0 takes key 45 and
// voice 1 takes key 52. At tick 120 the same voice indices are released, and every other tick does
// nothing.
void Notes(EngineRig& r, int32_t tick, std::initializer_list<int32_t> keys)
{
    if (tick == 2) {
        int32_t v = 0;
        for (int32_t key : keys)
            r.NoteOn(v++, key);
    }
    if (tick == 120) {
        for (int32_t v = 0; v < static_cast<int32_t>(keys.size()); ++v)
            r.NoteOff(v);
    }
}

// Formats into an 80-byte buffer, so snprintf cuts any longer name to 79 characters. The format
// and arguments must match as they would for printf.
template <typename... Args> std::string Name(const char* format, Args... args)
{
    char text[80];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Builds 5 × kFootages oscillator cases, 24 filter cases (2 modes × 4 poles × 3 resonances), seven
// single cases and one case for each of the three rates.
std::vector<Setup> Setups()
{
    std::vector<Setup> s;
    const char* shapes[] = {"square", "pulse", "interval", "multi square", "multi pulse"};
    // Shapes 3 and 4 reuse the square and pulse buttons and also switch on the multi button at the
    // same footage.
    for (int32_t shape = 0; shape < 5; ++shape) {
        for (int32_t footage = 0; footage < kFootages; ++footage) {
            s.push_back({Name("%s footage %d", shapes[shape], footage), 44100.0,
                         [shape, footage](EngineRig& r) {
                             // Square footage 1 is cleared before the chosen button is set, so the
                             // "square footage 1" case still switches it back on with the later
                             // Set.
                             r.Set(kParamSquare16 + 1, 0);
                             r.Set(kParamDetune, 17);
                             r.Set(kParamIntervalTune, -500);
                             r.Set(kParamFilterFreq, 1.0);
                             // Button base by shape: 0 and 3 take square, 1 and 4 take pulse, and
                             // 2 takes interval. The footage index is then added as an offset.
                             const int32_t button = shape == 0 || shape == 3   ? kParamSquare16
                                                    : shape == 1 || shape == 4 ? kParamPulse16
                                                                               : kParamInterval16;
                             r.Set(button + footage, 1);
                             if (shape >= 3)
                                 r.Set(kParamMulti16 + footage, 1);
                             r.Set(kParamVoices, 2);
                         },
                         [](EngineRig& r, int32_t t) {
                             Notes(r, t, {0, 33, 69, 127});
                         }});
        }
    }
    for (int32_t mode = 0; mode < 2; ++mode) {
        for (int32_t poles = 0; poles < 4; ++poles) {
            for (double resonance : {0.0, 0.7, 1.0}) {
                // The loop variables are captured by value because the patch runs later inside
                // Render, after these loops have ended. The %.1f format keeps the three resonance
                // names distinct.
                s.push_back({Name("filter mode %d poles %d resonance %.1f", mode, poles, resonance), 44100.0,
                             [=](EngineRig& r) {
                                 r.Set(kParamPulse16, 1);
                                 r.Set(kParamNoiseMix, 0.05);
                                 r.Set(kParamFilterMode, mode);
                                 r.Set(kParamFilterPoles, poles);
                                 r.Set(kParamFilterReso, resonance);
                                 r.Set(kParamFilterFreq, 0.55);
                                 // The sign of the envelope amount follows the mode: -5000 for
                                 // mode 0 and 6000 for mode 1.
                                 r.Set(kParamFilterEnv, mode == 0 ? -5000 : 6000);
                                 r.Set(kParamFilterLfo, 1500);
                                 r.Set(kParamLfoFreq, 7.0);
                                 r.Set(kParamFilterEnvMode + kEnvAttack, 0.2);
                                 r.Set(kParamFilterEnvMode + kEnvDecay, 0.4);
                                 r.Set(kParamFilterEnvMode + kEnvSustain, 0.3);
                                 r.Set(kParamMwToCutoff, 2);
                                 // The mod wheel is a rig field rather than a parameter, and it is
                                 // set here so that kParamMwToCutoff has an input from the first
                                 // sample.
                                 r.modWheel = 0.4;
                             },
                             [](EngineRig& r, int32_t t) { Notes(r, t, {36}); }});
            }
        }
    }
    s.push_back({"envelopes adsr", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamAmpEnvMode + kEnvAttack, 0.3);
                     r.Set(kParamAmpEnvMode + kEnvDecay, 0.35);
                     r.Set(kParamAmpEnvMode + kEnvSustain, 0.5);
                     r.Set(kParamAmpEnvMode + kEnvRelease, 0.25);
                 },
                 [](EngineRig& r, int32_t t) { Notes(r, t, {57}); }});
    s.push_back({"envelopes ad", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamAmpEnvMode, 1);
                     r.Set(kParamAmpEnvMode + kEnvDecay, 0.2);
                     r.Set(kParamFilterEnvMode, 1);
                     r.Set(kParamFilterEnvMode + kEnvDecay, 0.1);
                     r.Set(kParamFilterEnv, 7000);
                     r.Set(kParamFilterFreq, 0.3);
                 },
                 [](EngineRig& r, int32_t t) {
                     Notes(r, t, {45, 52});
                 }});
    s.push_back({"noise", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamNoiseMix, 0.6);
                     r.Set(kParamVoices, 1);
                 },
                 [](EngineRig& r, int32_t t) {
                     Notes(r, t, {40, 64});
                 }});
    s.push_back({"lfo pitch and delay", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamFmAmount, 900);
                     r.Set(kParamLfoFreq, 30.0);
                     r.Set(kParamLfoDelay, 0.02);
                     r.Set(kParamMwToFm, 1);
                     r.Set(kParamSquare16 + 2, 1);
                     r.modWheel = 0.8;
                 },
                 [](EngineRig& r, int32_t t) { Notes(r, t, {60}); }});
    s.push_back({"glide and bend", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamPortamento, 0.04);
                     r.Set(kParamBendRange, 3);
                     r.pitchBend = -0.3;
                 },
                 [](EngineRig& r, int32_t t) {
                     // Both NoteOn calls go to voice 0 with no NoteOff between them or after them,
                     // so the second key at tick 60 arrives while the first is still held.
                     if (t == 2)
                         r.NoteOn(0, 50);
                     if (t == 60)
                         r.NoteOn(0, 62);
                 }});
    s.push_back({"repeat", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamRepeat, 1);
                     r.Set(kParamLfoFreq, 40.0);
                     r.Set(kParamGateLength, 0.4);
                     r.Set(kParamEnvRetrigger, 1);
                 },
                 [](EngineRig& r, int32_t t) { Notes(r, t, {55}); }});
    s.push_back({"drive and bands", 44100.0,
                 [](EngineRig& r) {
                     r.Set(kParamDrive, 0.8);
                     // Band gains alternate, giving +9 for even band indices and -12 for odd ones.
                     for (int32_t b = 0; b < kEqBandCount; ++b)
                         r.Set(kParamEq100 + b, b % 2 == 0 ? 9.0 : -12.0);
                 },
                 [](EngineRig& r, int32_t t) {
                     Notes(r, t, {38, 50});
                 }});
    // The patch and the notes are the same for every rate, so these three cases differ only in the
    // rate the rig is built with.
    for (double rate : {22050.0, 48000.0, 96000.0}) {
        s.push_back({Name("rate %.0f", rate), rate,
                     [](EngineRig& r) {
                         r.Set(kParamSquare16, 1);
                         r.Set(kParamPulse16 + 3, 1);
                         r.Set(kParamInterval16 + 2, 1);
                         r.Set(kParamFilterReso, 0.5);
                         r.Set(kParamEq100 + 6, 6.0);
                     },
                     [](EngineRig& r, int32_t t) {
                         Notes(r, t, {30, 96});
                     }});
    }
    return s;
}

// Each call makes its own rig, so the double and float renders of a setup both start from a
// freshly patched engine.
template <typename Sample> std::vector<Sample> Render(const Setup& setup)
{
    auto rig = EngineRig::Make(setup.rate);
    setup.patch(*rig);
    std::vector<Sample> out(kFrames);
    int32_t tick = 0;
    for (int32_t at = 0; at < kFrames;) {
        // Blocks of 37 samples, cut where a tick ends so that the note script runs at
        // every tick start; most ticks thus straddle two host blocks.
        int32_t n = std::min(kFrames - at, 37);
        // When no samples are left in the tick, the note script runs before the block renders.
        // Otherwise the block is shortened to the tick boundary, for example from 37 to 20 when 20
        // samples are left, so the next pass sees zero and runs the script.
        if (rig->samplesLeftInTick == 0)
            setup.atTick(*rig, tick++);
        else
            n = std::min(n, rig->samplesLeftInTick);
        rig->Render(out.data() + at, n);
        at += n;
    }
    return out;
}

} // namespace

// Builds one dump case per setup, and renderDumpMain receives the command line together with those
// cases. Rendering happens only when a case's lambda is called.
int main(int argc, char** argv)
{
    std::vector<testsupport::DumpCase> cases;
    for (const Setup& setup : Setups()) {
        // Each case holds the double-precision render, then the single-precision one.
        cases.push_back({setup.name, [setup] {
                             std::vector<unsigned char> bytes;
                             // Double samples come first and float samples follow, so with 8-byte
                             // doubles and 4-byte floats a case holds 65536 bytes and then 32768
                             // bytes.
                             testsupport::appendBytes(bytes, Render<double>(setup));
                             testsupport::appendBytes(bytes, Render<float>(setup));
                             return bytes;
                         }});
    }
    return testsupport::renderDumpMain(argc, argv, cases);
}
