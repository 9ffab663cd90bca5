// The synthesizer built in process for its fuzz targets: a host with or without the
// vendor callbacks, a snapshot of everything a refused input must leave alone, and a
// short render that meets the engine with whatever values an accepted input brought.
#pragma once

#include "fuzz_support.h"
#include "synth/halvorik.h"
#include "vst2_abi.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

inline VstIntPtr VST_CALLBACK PlainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline VstIntPtr VST_CALLBACK VendorHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterCanDo && ptr != nullptr)
        return std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0 ? 1 : 0;
    return 0;
}

// Built as the library's entry builds it, then opened and started as a host does.
inline synth::Halvorik* MakeSynth(bool vendorHost)
{
    auto* plug = new synth::Halvorik(vendorHost ? &VendorHost : &PlainHost);
    plug->iniPath = (Scratch() / (vendorHost ? "vendor.ini" : "plain.ini")).string();
    for (int i = 0; i < plug->NumPrograms(); ++i) {
        iplug::StoredProgram& program = *plug->GetProgram(i);
        if (program.initialised)
            continue;
        program.initialised = true;
        program.name = "Empty";
        program.state.Clear();
        plug->SerializeParams(program.state);
    }
    AEffect* e = plug->GetAEffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    return plug;
}

// Names, flags and states of every program, the current index and the live values.
struct SynthSnapshot {
    std::vector<std::string> names;
    std::vector<bool> initialised;
    std::vector<std::vector<uint8_t>> states;
    int current = -1;
    std::vector<uint8_t> live;

    bool operator==(const SynthSnapshot&) const = default;
};

inline SynthSnapshot Snapshot(synth::Halvorik& plug)
{
    SynthSnapshot s;
    for (int i = 0; i < plug.NumPrograms(); ++i) {
        const iplug::StoredProgram& p = *plug.GetProgram(i);
        s.names.push_back(p.name);
        s.initialised.push_back(p.initialised);
        s.states.emplace_back(p.state.Data(), p.state.Data() + p.state.Size());
    }
    s.current = plug.CurrentProgram();
    iplug::ByteBuffer live;
    plug.SerializeParams(live);
    s.live.assign(live.Data(), live.Data() + live.Size());
    return s;
}

// Every stored name within 255 characters and every live value inside its range.
inline void RequireSaneStore(synth::Halvorik& plug)
{
    for (int i = 0; i < plug.NumPrograms(); ++i)
        Require(plug.GetProgram(i)->name.size() <= 255, "a program name longer than 255 characters");
    for (int i = 0; i < plug.NumParams(); ++i) {
        const iplug::Parameter& p = *plug.GetParam(i);
        const double n = p.GetNormalized();
        Require(n >= 0.0 && n <= 1.0, "a parameter outside its range");
    }
}

// A note played for one block and the output checked: no NaN or infinity.
inline void RenderNote(synth::Halvorik& plug, const std::vector<std::pair<int, int>>& controllers = {})
{
    AEffect* e = plug.GetAEffect();
    std::vector<VstMidiEvent> midi;
    auto add = [&](uint8_t status, int d1, int d2) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.midiData[0] = static_cast<char>(status);
        m.midiData[1] = static_cast<char>(d1);
        m.midiData[2] = static_cast<char>(d2);
        midi.push_back(m);
    };
    for (const auto& [cc, value] : controllers)
        add(0xB0, cc, value);
    add(0x90, 60, 100);
    std::vector<char> block(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(block.data());
    events->numEvents = static_cast<VstInt32>(midi.size());
    // The host's array runs past the two declared slots.
    auto** slots = reinterpret_cast<VstEvent**>(block.data() + offsetof(VstEvents, events));
    for (size_t i = 0; i < midi.size(); ++i)
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    e->dispatcher(e, effProcessEvents, 0, 0, events, 0.0f);

    float left[64] = {}, right[64] = {};
    float* outputs[2] = {left, right};
    float* inputs[2] = {left, right};
    e->processReplacing(e, inputs, outputs, 64);
    for (int i = 0; i < 64; ++i)
        Require(std::isfinite(left[i]) && std::isfinite(right[i]), "output not finite");

    VstMidiEvent off{};
    off.type = kVstMidiType;
    off.byteSize = sizeof off;
    off.midiData[0] = static_cast<char>(0x80);
    off.midiData[1] = 60;
    VstEvents one{};
    one.numEvents = 1;
    one.events[0] = reinterpret_cast<VstEvent*>(&off);
    e->dispatcher(e, effProcessEvents, 0, 0, &one, 0.0f);
}

} // namespace fuzz
