// Throughput of the dynamics effects (limiter, compressor, expander, gate) through their
// effect records, at their defaults and with every section working, in frames per
// second and as a multiple of real time at 48 kHz.
#include "effects/ceiling/plugin.h"
#include "effects/floorlift/plugin.h"
#include "effects/portcullis/plugin.h"
#include "effects/squeezer/plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Noise with a slow level swing, so the detectors cross their thresholds and the
// followers attack, hold and release; the sidechain pair is quieter noise of its own.
struct Input {
    std::vector<float> left, right, sideLeft, sideRight;
    Input() : left(kBlock * 16), right(kBlock * 16), sideLeft(kBlock * 16), sideRight(kBlock * 16)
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
            sideLeft[n] = 0.3f * next() * (1.0f - swing);
            sideRight[n] = sideLeft[n];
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
        float* ins[4] = {
            const_cast<float*>(input.left.data() + at), const_cast<float*>(input.right.data() + at),
            const_cast<float*>(input.sideLeft.data() + at), const_cast<float*>(input.sideRight.data() + at)};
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

void BM_CeilingDefault(benchmark::State& state)
{
    run<ceiling::Plugin>(state, {});
}

// Driven 8 dB into a -6 dB threshold under a -4 dB clip.
void BM_CeilingHeavy(benchmark::State& state)
{
    using namespace ceiling;
    run<Plugin>(state, {{kInput, 0.7f}, {kThresh, 0.85f}, {kClip, 0.45f}, {kRelease, 0.3f}});
}

void BM_SqueezerDefault(benchmark::State& state)
{
    run<squeezer::Plugin>(state, {});
}

// Every smoother moving, the detector low cut raised, make-up and a parallel mix.
void BM_SqueezerHeavy(benchmark::State& state)
{
    using namespace squeezer;
    run<Plugin>(state, {{kInput, 0.6f},
                        {kTrim, 0.6f},
                        {kLowCut, 0.3f},
                        {kThresh, 0.55f},
                        {kRatio, 0.6f},
                        {kAttack, 0.2f},
                        {kRelease, 0.4f},
                        {kMakeup, 0.15f},
                        {kMix, 0.8f}});
}

void BM_FloorliftDefault(benchmark::State& state)
{
    run<floorlift::Plugin>(state, {});
}

// The sidechain opening and closing the expander towards a deep floor.
void BM_FloorliftHeavy(benchmark::State& state)
{
    using namespace floorlift;
    run<Plugin>(state, {{kExternal, 1.0f},
                        {kInput, 0.6f},
                        {kTrim, 0.6f},
                        {kLowCut, 0.2f},
                        {kThresh, 0.6f},
                        {kRatio, 0.8f},
                        {kAttack, 0.2f},
                        {kRelease, 0.3f}});
}

void BM_PortcullisDefault(benchmark::State& state)
{
    run<portcullis::Plugin>(state, {});
}

// The gate opening, holding and closing on the main signal's swing.
void BM_PortcullisHeavy(benchmark::State& state)
{
    using namespace portcullis;
    run<Plugin>(state, {{kInput, 0.6f},
                        {kTrim, 0.6f},
                        {kLowCut, 0.2f},
                        {kThresh, 0.6f},
                        {kAttack, 0.2f},
                        {kHold, 0.2f},
                        {kRelease, 0.3f}});
}

BENCHMARK(BM_CeilingDefault);
BENCHMARK(BM_CeilingHeavy);
BENCHMARK(BM_SqueezerDefault);
BENCHMARK(BM_SqueezerHeavy);
BENCHMARK(BM_FloorliftDefault);
BENCHMARK(BM_FloorliftHeavy);
BENCHMARK(BM_PortcullisDefault);
BENCHMARK(BM_PortcullisHeavy);

} // namespace

BENCHMARK_MAIN();
