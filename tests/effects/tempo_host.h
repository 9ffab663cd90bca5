// A host with a clock for the tempo-synced effects' tests: it answers time queries
// with the tempo and time-signature denominator the test sets, or with nothing, and
// reports a transport start to the next block that asks for the transport.
#pragma once

#include "effect_rig.h"

#include <memory>

namespace fxrig {

struct HostClock {
    bool answers = true; // false: every time query gets no record
    double tempo = 120.0;
    int denominator = 4;
    bool startPending = false; // the next transport query sees the transport start
    int queries = 0;           // time queries since the last reset
    VstTimeInfo info{};
};

inline HostClock& hostClock()
{
    static HostClock clock;
    return clock;
}

inline VstIntPtr VST_CALLBACK clockedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr value, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode != audioMasterGetTime)
        return 0;
    HostClock& c = hostClock();
    ++c.queries;
    if (!c.answers)
        return 0;
    c.info = VstTimeInfo{};
    c.info.sampleRate = 44100.0;
    c.info.tempo = c.tempo;
    c.info.timeSigNumerator = 4;
    c.info.timeSigDenominator = c.denominator;
    c.info.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
    if (c.startPending && (value & (kVstTransportChanged | kVstTransportPlaying))) {
        c.info.flags |= kVstTransportChanged;
        c.startPending = false;
    }
    return reinterpret_cast<VstIntPtr>(&c.info);
}

// makePlugin on the clocked host, whose clock starts again at 120 BPM in 4/4.
template <class P> std::unique_ptr<P> makeClockedPlugin(float rate = 44100.0f, const Settings& settings = {})
{
    hostClock() = HostClock{};
    isolateSettings();
    auto plugin = std::make_unique<P>(&clockedHost);
    plugin->setSampleRate(rate);
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->resume();
    return plugin;
}

// Silence through the plug-in with the clock at the tempo and denominator, in process
// calls of `block` frames (0: one call): the time queries it made meanwhile.
inline int timeQueriesOver(fx::PluginBase& plugin, int frames, double tempo, int denominator, int block = 0)
{
    hostClock().tempo = tempo;
    hostClock().denominator = denominator;
    hostClock().queries = 0;
    render(plugin, both(testsig::dc(frames, 0.0f)), {block});
    return hostClock().queries;
}

} // namespace fxrig
