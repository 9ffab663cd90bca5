// Throughput of the effects' shared blocks, each run on stereo frames as the effects
// run them (a record per channel where a block serves one channel), in frames per
// second and as a multiple of real time at 48 kHz.
#include "effects/dsp/biquad.h"
#include "effects/dsp/crossover.h"
#include "effects/dsp/dynamics.h"
#include "effects/dsp/eq_bands.h"
#include "effects/dsp/limiter.h"
#include "effects/dsp/meter_bank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace dsp;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

// A fixed, busy stereo signal: noise with a slow level swing, so the dynamics blocks
// cross their thresholds.
struct Input {
    std::vector<float> left, right;
    Input() : left(kBlock), right(kBlock)
    {
        uint32_t s = 1;
        for (int n = 0; n < kBlock; ++n) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const float u = static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
            const float swing = 0.5f + 0.5f * static_cast<float>(std::sin(n * 0.0123));
            left[n] = u * swing;
            right[n] = -0.7f * u * swing;
        }
    }
};

// Runs frame(L, R) over the block for as long as the benchmark asks and reports the rates.
template <typename Frame> void run(benchmark::State& state, Frame&& frame)
{
    static const Input input;
    std::vector<float> outL(kBlock), outR(kBlock);
    for (auto _ : state) {
        for (int n = 0; n < kBlock; ++n) {
            float L = input.left[n], R = input.right[n];
            frame(L, R);
            outL[n] = L;
            outR[n] = R;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_BiquadHighPass(benchmark::State& state)
{
    BiquadHighPass l, r;
    const float K = frequencyTerm(0.01f);
    run(state, [&](float& L, float& R) {
        l.c = r.c = K;
        L = l.process(L);
        R = r.process(R);
    });
}

void BM_BiquadLowPass(benchmark::State& state)
{
    BiquadLowPass l, r;
    const float c = 1.0f / frequencyTerm(0.5f);
    run(state, [&](float& L, float& R) {
        l.c = r.c = c;
        L = l.process(L);
        R = r.process(R);
    });
}

void BM_BandSplit(benchmark::State& state)
{
    BandSplit l, r;
    const float K = frequencyTerm(0.1f);
    run(state, [&](float& L, float& R) {
        L = l.process(L, K);
        R = r.process(R, K);
    });
}

template <typename Band> void BM_Band(benchmark::State& state)
{
    Band l, r;
    run(state, [&](float& L, float& R) {
        L = l.process(L, 0.05f, 0.3f, 0.8f);
        R = r.process(R, 0.05f, 0.3f, 0.8f);
    });
}

void BM_GateEnvelope(benchmark::State& state)
{
    GateEnvelope gate;
    gate.attack = timeCoefficient(1.0f, kRate);
    gate.holdSamples = holdLength(10.0f, kRate);
    gate.release = timeCoefficient(50.0f, kRate);
    const float threshold = dbToLinear(-12.0f);
    run(state, [&](float& L, float& R) {
        const float level = std::fmax(std::fabs(L), std::fabs(R));
        gate.process(L, R, threshold, 0.0f, level);
    });
}

void BM_CompressorGain(benchmark::State& state)
{
    CompressorGain comp;
    comp.attack = timeCoefficient(1.0f, kRate);
    comp.release = timeCoefficient(50.0f, kRate);
    run(state, [&](float& L, float& R) {
        const float level = std::fmax(std::fabs(L), std::fabs(R));
        comp.process(L, R, -18.0f, 0.25f, level);
    });
}

void BM_LookaheadLimiter(benchmark::State& state)
{
    auto limiter = std::make_unique<LookaheadLimiter>();
    limiter->setSampleRate(kRate);
    limiter->release = limiterCoefficient(100.0f, kRate);
    run(state, [&](float& L, float& R) { limiter->process(L, R, 0.3f, 0.9f, false); });
}

void BM_ThreeBandCrossover(benchmark::State& state)
{
    // As its owners run it: the frequencies written every frame, the bands summed again.
    ThreeBandCrossover crossover;
    run(state, [&](float& L, float& R) {
        crossover.setFrequencies(250.0f / 24000.0f, 2500.0f / 24000.0f);
        CrossoverBands b;
        b.lowL = L;
        b.lowR = R;
        crossover.process(b);
        L = b.lowL + b.midL + b.highL;
        R = b.lowR + b.midR + b.highR;
    });
}

void BM_MeterBank(benchmark::State& state)
{
    // Four peaks and two gains a frame, one block cycle per 512 frames.
    MeterBank meters({0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f});
    int frame = 0;
    run(state, [&](float& L, float& R) {
        if (frame == 0)
            meters.beginBlock();
        meters.raisePeak(0, L);
        meters.raisePeak(1, R);
        meters.lowerGain(2, 0.9f);
        meters.lowerGain(3, 0.8f);
        meters.raisePeak(4, L);
        meters.raisePeak(5, R);
        if (++frame == kBlock) {
            meters.endBlock();
            frame = 0;
        }
    });
}

BENCHMARK(BM_BiquadHighPass);
BENCHMARK(BM_BiquadLowPass);
BENCHMARK(BM_BandSplit);
BENCHMARK(BM_Band<PeakingBand>)->Name("BM_PeakingBand");
BENCHMARK(BM_Band<LowShelf>)->Name("BM_LowShelf");
BENCHMARK(BM_Band<HighShelf>)->Name("BM_HighShelf");
BENCHMARK(BM_GateEnvelope);
BENCHMARK(BM_CompressorGain);
BENCHMARK(BM_LookaheadLimiter);
BENCHMARK(BM_ThreeBandCrossover);
BENCHMARK(BM_MeterBank);

} // namespace

BENCHMARK_MAIN();
