// Throughput of the modulation effects (phaser, auto-filter, flanger, chorus) through
// their effect records, at their defaults and with every part working, in frames per
// second and as a multiple of real time at 48 kHz. The host answers time queries with
// a tempo, as a sequencer does (the synced effects ask at every frame).
#include "effects/ensemble/plugin.h"
#include "effects/jetstream/plugin.h"
#include "effects/sweepstage/plugin.h"
#include "effects/wobblebox/plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int kBlock = 512;

VstTimeInfo timeInfo()
{
    VstTimeInfo t{};
    t.sampleRate = kSampleRate;
    t.tempo = 124.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
    return t;
}

VstIntPtr VST_CALLBACK clockedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    static VstTimeInfo info = timeInfo();
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&info);
    return 0;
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
    AEffect* e = (new P(&clockedHost))->getAeffect();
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

void BM_SweepstageDefault(benchmark::State& state)
{
    run<sweepstage::Plugin>(state, {});
}

// Twelve stages, deep feedback, a fast synced sweep.
void BM_SweepstageHeavy(benchmark::State& state)
{
    using namespace sweepstage;
    run<Plugin>(
        state,
        {{kSync, 1.0f}, {kRate, 0.8f}, {kRange, 1.0f}, {kStages, 1.0f}, {kFeedback, 0.9f}, {kDepth, 0.7f}});
}

void BM_WobbleboxDefault(benchmark::State& state)
{
    run<wobblebox::Plugin>(state, {});
}

// A synced square pulling a resonant cutoff far down.
void BM_WobbleboxHeavy(benchmark::State& state)
{
    using namespace wobblebox;
    run<Plugin>(state,
                {{kSync, 1.0f}, {kShape, 0.5f}, {kRate, 0.7f}, {kDepth, 1.0f}, {kCut, 0.7f}, {kRes, 0.8f}});
}

void BM_JetstreamDefault(benchmark::State& state)
{
    run<jetstream::Plugin>(state, {});
}

// The longest delay at full range and feedback, a fast synced sweep.
void BM_JetstreamHeavy(benchmark::State& state)
{
    using namespace jetstream;
    run<Plugin>(
        state,
        {{kSync, 1.0f}, {kRate, 0.8f}, {kDelay, 1.0f}, {kRange, 1.0f}, {kFeedback, 1.0f}, {kDepth, 0.7f}});
}

void BM_EnsembleDefault(benchmark::State& state)
{
    run<ensemble::Plugin>(state, {});
}

// The longest delay at full range, a fast synced sweep.
void BM_EnsembleHeavy(benchmark::State& state)
{
    using namespace ensemble;
    run<Plugin>(state, {{kSync, 1.0f}, {kRate, 0.8f}, {kDelay, 1.0f}, {kRange, 1.0f}, {kDepth, 0.8f}});
}

BENCHMARK(BM_SweepstageDefault);
BENCHMARK(BM_SweepstageHeavy);
BENCHMARK(BM_WobbleboxDefault);
BENCHMARK(BM_WobbleboxHeavy);
BENCHMARK(BM_JetstreamDefault);
BENCHMARK(BM_JetstreamHeavy);
BENCHMARK(BM_EnsembleDefault);
BENCHMARK(BM_EnsembleHeavy);

} // namespace

BENCHMARK_MAIN();
