// A host with a tempo, a time signature and a transport that starts when a test says,
// for the effects that follow the host's tempo or restart at a transport start.
#pragma once

#include "effect_rig.h"

namespace fxrig {

// The one clock every plug-in made with makeClockedPlugin reads (tests run one at a time).
struct HostClock {
    double tempo = 120.0;
    int denominator = 4;
    bool starting = false; // the next blocks report "transport changed and playing"
};

inline HostClock& hostClock()
{
    static HostClock clock;
    return clock;
}

inline VstIntPtr VST_CALLBACK clockHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode != audioMasterGetTime)
        return 0;
    static VstTimeInfo info;
    info = VstTimeInfo{};
    info.sampleRate = 44100.0;
    info.tempo = hostClock().tempo;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = hostClock().denominator;
    info.flags = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying;
    if (hostClock().starting)
        info.flags |= kVstTransportChanged;
    return reinterpret_cast<VstIntPtr>(&info);
}

// makePlugin with the clock as its host; the clock starts at 120 BPM in 4/4, playing.
template <class P> std::unique_ptr<P> makeClockedPlugin(float rate = 44100.0f, const Settings& settings = {})
{
    hostClock() = HostClock{};
    isolateSettings();
    auto plugin = std::make_unique<P>(&clockHost);
    plugin->setSampleRate(rate);
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->resume();
    return plugin;
}

// One block in which the host's transport starts at the first frame.
inline Stereo renderStartingTransport(fx::PluginBase& plugin, const Stereo& input)
{
    hostClock().starting = true;
    Stereo out = render(plugin, input);
    hostClock().starting = false;
    return out;
}

} // namespace fxrig
