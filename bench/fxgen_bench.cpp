// Throughput of the tremolo, auto-pan, signal generator, ring modulator and bit
// crusher plug-ins through their effect records, each at its defaults and at a heavy
// setting, in frames per second and as a multiple of real time at 48 kHz.
#include "effects/belltone/plugin.h"
#include "effects/grinder/plugin.h"
#include "effects/pulsator/plugin.h"
#include "effects/swayer/plugin.h"
#include "effects/tonesource/plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int kBlock = 512;

// A host that answers the tempo queries of the synced effects as a real one would.
VstIntPtr VST_CALLBACK clockHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    static VstTimeInfo info = [] {
        VstTimeInfo t{};
        t.sampleRate = kSampleRate;
        t.tempo = 128.0;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying;
        return t;
    }();
    if (opcode == audioMasterVersion)
        return 2400;
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&info) : 0;
}

// Noise with a slow level swing.
struct Input {
    std::vector<float> left, right;
    Input() : left(kBlock * 16), right(kBlock * 16)
    {
        std::uint32_t s = 1;
        for (std::size_t n = 0; n < left.size(); ++n) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const float u = static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
            const float swing = 0.5f + 0.5f * static_cast<float>(std::sin(static_cast<double>(n) * 0.0013));
            left[n] = u * swing;
            right[n] = -0.7f * u * swing;
        }
    }
};

template <class P> void run(benchmark::State& state, std::initializer_list<std::pair<int, float>> settings)
{
    static const Input input;
    // The host's close (effClose) deletes the plug-in.
    AEffect* e = (new P(&clockHost))->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kSampleRate);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (const auto& [index, value] : settings)
        e->setParameter(e, index, value);

    std::vector<float> outL(kBlock), outR(kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        float* ins[2] = {const_cast<float*>(input.left.data() + at),
                         const_cast<float*>(input.right.data() + at)};
        float* outs[2] = {outL.data(), outR.data()};
        e->processReplacing(e, ins, outs, kBlock);
        at = (at + kBlock) % input.left.size();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

void BM_PulsatorDefault(benchmark::State& state)
{
    run<pulsator::Plugin>(state, {});
}

// Synced square wave at nearly full depth: the wave smoother works too.
void BM_PulsatorHeavy(benchmark::State& state)
{
    using namespace pulsator;
    run<Plugin>(state, {{kSync, 1.0f}, {kShape, 0.45f}, {kRate, 0.7f}, {kDepth, 0.9f}});
}

void BM_SwayerDefault(benchmark::State& state)
{
    run<swayer::Plugin>(state, {});
}

void BM_SwayerHeavy(benchmark::State& state)
{
    using namespace swayer;
    run<Plugin>(state, {{kSync, 1.0f}, {kRate, 0.9f}, {kWidth, 0.9f}});
}

void BM_TonesourceDefault(benchmark::State& state)
{
    run<tonesource::Plugin>(state, {});
}

// Pink noise, the generator's costliest source.
void BM_TonesourceHeavy(benchmark::State& state)
{
    using namespace tonesource;
    run<Plugin>(state, {{kLevel, 0.7f}, {kFunction, 0.45f}});
}

void BM_BelltoneDefault(benchmark::State& state)
{
    run<belltone::Plugin>(state, {});
}

void BM_BelltoneHeavy(benchmark::State& state)
{
    using namespace belltone;
    run<Plugin>(state, {{kRate, 0.9f}, {kMix, 0.6f}});
}

void BM_GrinderDefault(benchmark::State& state)
{
    run<grinder::Plugin>(state, {});
}

void BM_GrinderHeavy(benchmark::State& state)
{
    using namespace grinder;
    run<Plugin>(state, {{kCrush, 0.7f}, {kDecimate, 0.4f}});
}

BENCHMARK(BM_PulsatorDefault);
BENCHMARK(BM_PulsatorHeavy);
BENCHMARK(BM_SwayerDefault);
BENCHMARK(BM_SwayerHeavy);
BENCHMARK(BM_TonesourceDefault);
BENCHMARK(BM_TonesourceHeavy);
BENCHMARK(BM_BelltoneDefault);
BENCHMARK(BM_BelltoneHeavy);
BENCHMARK(BM_GrinderDefault);
BENCHMARK(BM_GrinderHeavy);

} // namespace

BENCHMARK_MAIN();
