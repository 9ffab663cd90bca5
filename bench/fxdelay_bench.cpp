// Throughput of the stereo delay, the mono delay and the reverb through their effect
// records, at their defaults and with every section working, in frames per second and
// as a multiple of real time at 48 kHz.
#include "effects/echoline/plugin.h"
#include "effects/hallway/plugin.h"
#include "effects/slapback/plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Noise with a slow level swing, different on the two channels.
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
    AEffect* e = (new P(&quietHost))->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kRate);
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
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_EcholineDefault(benchmark::State& state)
{
    run<echoline::Plugin>(state, {});
}

// Long synced times (the tempo read at every frame), feedback, both filters inside the
// band, and width and mix gliding toward new values.
void BM_EcholineHeavy(benchmark::State& state)
{
    using namespace echoline;
    run<Plugin>(state, {{kSync, 1.0f},
                        {kLTime, 0.6f},
                        {kLFBack, 0.7f},
                        {kRTime, 0.5f},
                        {kRFBack, 0.6f},
                        {kCutHP, 0.3f},
                        {kCutLP, 0.7f},
                        {kWidth, 0.4f},
                        {kMix, 0.6f}});
}

void BM_SlapbackDefault(benchmark::State& state)
{
    run<slapback::Plugin>(state, {});
}

void BM_SlapbackHeavy(benchmark::State& state)
{
    using namespace slapback;
    run<Plugin>(state, {{kSync, 1.0f},
                        {kTime, 0.5f},
                        {kFeedback, 0.8f},
                        {kCutHP, 0.3f},
                        {kCutLP, 0.7f},
                        {kWidth, 0.9f},
                        {kMix, 0.6f}});
}

void BM_HallwayDefault(benchmark::State& state)
{
    run<hallway::Plugin>(state, {});
}

// The largest room with a long predelay and little damping.
void BM_HallwayHeavy(benchmark::State& state)
{
    using namespace hallway;
    run<Plugin>(state, {{kPredelay, 0.5f},
                        {kLowCut, 0.3f},
                        {kHighCut, 0.7f},
                        {kRoomsize, 1.0f},
                        {kDamping, 0.1f},
                        {kWidth, 0.7f},
                        {kMix, 0.6f},
                        {kDensity, 0.8f}});
}

BENCHMARK(BM_EcholineDefault);
BENCHMARK(BM_EcholineHeavy);
BENCHMARK(BM_SlapbackDefault);
BENCHMARK(BM_SlapbackHeavy);
BENCHMARK(BM_HallwayDefault);
BENCHMARK(BM_HallwayHeavy);

} // namespace

BENCHMARK_MAIN();
