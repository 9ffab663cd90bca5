// Throughput of the equalisers and filters (Tonebank, Deckbank, Sieve, Twinsieve, Seesaw)
// through their effect records, each at its defaults and with everything working, in
// frames per second and as a multiple of real time at 48 kHz.
#include "effects/deckbank/plugin.h"
#include "effects/seesaw/plugin.h"
#include "effects/sieve/plugin.h"
#include "effects/tonebank/plugin.h"
#include "effects/twinsieve/plugin.h"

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

// Defaults: every band centred, so no band runs.
void BM_TonebankDefault(benchmark::State& state)
{
    run<tonebank::Plugin>(state, {});
}

// All four bands running, both outer ones as bells.
void BM_TonebankHeavy(benchmark::State& state)
{
    using namespace tonebank;
    run<Plugin>(state, {{kInput, 0.6f},
                        {kLfPeakOn, 1.0f},
                        {kLfGain, 0.8f},
                        {kLfQ, 0.4f},
                        {kLmfGain, 0.25f},
                        {kLmfQ, 0.7f},
                        {kHmfGain, 0.7f},
                        {kHfPeakOn, 1.0f},
                        {kHfGain, 0.35f},
                        {kHfQ, 0.5f}});
}

void BM_DeckbankDefault(benchmark::State& state)
{
    run<deckbank::Plugin>(state, {});
}

// Every gain away from the centre, new crossovers, a kill on.
void BM_DeckbankHeavy(benchmark::State& state)
{
    using namespace deckbank;
    run<Plugin>(state, {{kInput, 0.6f},
                        {kFreqLo, 0.3f},
                        {kFreqHi, 0.6f},
                        {kGainLo, 0.8f},
                        {kGainMid, 0.3f},
                        {kGainHi, 0.9f},
                        {kKillHi, 1.0f}});
}

// One low-pass section per channel.
void BM_SieveDefault(benchmark::State& state)
{
    run<sieve::Plugin>(state, {});
}

// Four band-pass sections per channel.
void BM_SieveHeavy(benchmark::State& state)
{
    using namespace sieve;
    run<Plugin>(state, {{kMode, 0.6f}, {kSlope, 1.0f}, {kCut, 0.4f}});
}

void BM_TwinsieveDefault(benchmark::State& state)
{
    run<twinsieve::Plugin>(state, {});
}

// Both filters resonant around a narrow band.
void BM_TwinsieveHeavy(benchmark::State& state)
{
    using namespace twinsieve;
    run<Plugin>(state, {{kHpfCut, 0.3f}, {kHpfRes, 0.7f}, {kLpfCut, 0.6f}, {kLpfRes, 0.5f}});
}

void BM_SeesawDefault(benchmark::State& state)
{
    run<seesaw::Plugin>(state, {});
}

// Tilted nearly fully, a lower split, the input raised.
void BM_SeesawHeavy(benchmark::State& state)
{
    using namespace seesaw;
    run<Plugin>(state, {{kInput, 0.6f}, {kFreq, 0.3f}, {kGain, 0.9f}});
}

BENCHMARK(BM_TonebankDefault);
BENCHMARK(BM_TonebankHeavy);
BENCHMARK(BM_DeckbankDefault);
BENCHMARK(BM_DeckbankHeavy);
BENCHMARK(BM_SieveDefault);
BENCHMARK(BM_SieveHeavy);
BENCHMARK(BM_TwinsieveDefault);
BENCHMARK(BM_TwinsieveHeavy);
BENCHMARK(BM_SeesawDefault);
BENCHMARK(BM_SeesawHeavy);

} // namespace

BENCHMARK_MAIN();
