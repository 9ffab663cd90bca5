// The rig every effect benchmark shares: an effect opened through its effect record at
// 48 kHz in 512-frame blocks, fed looping noise and timed block by block, reported in
// frames per second and as a multiple of real time (the x_realtime that scripts/bench reads).
#pragma once

#include "platform/vst2/vst2_abi.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace fxbench {

constexpr float kSampleRate = 48000.0f;
constexpr int kBlockSize = 512;

// A host that only tells its version.
inline VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A host playing in 4/4 at a fixed tempo that answers time queries as a sequencer does
// (the synced effects ask at every frame).
template <int Bpm>
VstIntPtr VST_CALLBACK clockedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    static VstTimeInfo info = [] {
        VstTimeInfo t{};
        t.sampleRate = kSampleRate;
        t.tempo = Bpm;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
        return t;
    }();
    if (opcode == audioMasterVersion)
        return 2400;
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&info) : 0;
}

// Sixteen blocks of noise with a slow level swing, so detectors cross their thresholds
// and followers attack, hold and release; the right channel is the left inverted and
// lower. With a sidechain, each frame draws a second value for a quieter mono pair that
// swells as the main signal falls.
struct Input {
    std::vector<float> left, right, sideLeft, sideRight;

    explicit Input(bool sidechain)
        : left(kBlockSize * 16), right(kBlockSize * 16), sideLeft(sidechain ? left.size() : 0),
          sideRight(sidechain ? left.size() : 0)
    {
        std::uint32_t s = 1;
        auto next = [&s] {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
        };
        for (std::size_t n = 0; n < left.size(); ++n) {
            const float swing = 0.5f + 0.5f * static_cast<float>(std::sin(static_cast<double>(n) * 0.0013));
            const float u = next();
            left[n] = u * swing;
            right[n] = -0.7f * u * swing;
            if (sidechain) {
                sideLeft[n] = 0.3f * next() * (1.0f - swing);
                sideRight[n] = sideLeft[n];
            }
        }
    }

    // Built once per kind, outside the timed loop.
    static const Input& get(bool sidechain)
    {
        if (sidechain) {
            static const Input withSide(true);
            return withSide;
        }
        static const Input plain(false);
        return plain;
    }
};

// What differs between the benches beyond the effect and its settings.
struct Rig {
    audioMasterCallback host = &quietHost;
    bool sidechain = false; // feed a second input pair
};

using Settings = std::initializer_list<std::pair<int, float>>;

// Times effect P processing one block per iteration after `settings` (parameter index,
// normalised value) are written.
template <class P> void run(benchmark::State& state, Settings settings, Rig rig = {})
{
    const Input& input = Input::get(rig.sidechain);
    // The host's close (effClose) deletes the plug-in.
    AEffect* e = (new P(rig.host))->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kSampleRate);
    e->dispatcher(e, effSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (const auto& [index, value] : settings)
        e->setParameter(e, index, value);

    auto at = [](const std::vector<float>& channel, std::size_t frame) {
        return channel.empty() ? nullptr : const_cast<float*>(channel.data() + frame);
    };
    std::vector<float> outL(kBlockSize), outR(kBlockSize);
    std::size_t frame = 0;
    for (auto _ : state) {
        float* ins[4] = {at(input.left, frame), at(input.right, frame), at(input.sideLeft, frame),
                         at(input.sideRight, frame)};
        float* outs[2] = {outL.data(), outR.data()};
        e->processReplacing(e, ins, outs, kBlockSize);
        frame = (frame + kBlockSize) % input.left.size();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    const double frames = static_cast<double>(state.iterations()) * kBlockSize;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

} // namespace fxbench
