// Throughput of the modulation and delay blocks as the effects drive them (a record per
// channel, the tempo laws evaluated every frame), in frames per second and as a multiple
// of real time at 48 kHz.
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/lfo.h"
#include "effects/dsp/modulated_delay.h"
#include "effects/dsp/tempo_sync.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace dsp;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

// A fixed stereo noise block.
struct Input {
    std::vector<float> left, right;
    Input() : left(kBlock), right(kBlock)
    {
        uint32_t s = 7;
        for (int n = 0; n < kBlock; ++n) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const float u = static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
            left[n] = 0.5f * u;
            right[n] = -0.4f * u;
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

// A host that answers every time query from one record, as the effects see it.
struct Host {
    VstTimeInfo record{};
    Host()
    {
        record.tempo = 128.0;
        record.timeSigDenominator = 4;
    }
    VstTimeInfo* getTimeInfo(VstInt32) { return &record; }
};

// One LFO scaling both channels, per shape (the tremolo's and auto-filter's use).
void BM_Lfo(benchmark::State& state)
{
    Lfo lfo{.shape = static_cast<LfoShape>(state.range(0))};
    lfo.increment = lfoIncrement(3.0f, kRate);
    run(state, [&](float& L, float& R) {
        const float g = lfo.next();
        L *= g;
        R *= g;
    });
}

// The per-frame tempo reading and rate law of the LFO effects, synced and free.
void BM_SyncedLfoRate(benchmark::State& state)
{
    Host host;
    Lfo lfo;
    const bool sync = state.range(0) != 0;
    run(state, [&](float& L, float& R) {
        const TempoInfo t = readTempoInfo(host);
        lfo.increment = lfoIncrement(syncedLfoRate<kAutoFilterRate>(0.37f, sync, t), kRate);
        const float g = lfo.next();
        L *= g;
        R *= g;
    });
}

// The flanger's two lines (10 ms, feedback) and the chorus's (50 ms, none) at full sweep.
void BM_ModulatedDelay(benchmark::State& state)
{
    const bool chorus = state.range(0) != 0;
    ModulatedDelay l, r;
    for (ModulatedDelay* d : {&l, &r}) {
        d->init(kRate, chorus ? 50.0f : 10.0f);
        d->baseDelay = (chorus ? 25.0f : 5.0f) * 0.001f * kRate;
        d->range = 1.0f;
        d->feedback = chorus ? 0.0f : 0.8f;
    }
    l.lfo.increment = lfoIncrement(0.707f * 0.5f, kRate);
    r.lfo.increment = lfoIncrement(0.5f, kRate);
    run(state, [&](float& L, float& R) {
        L = l.process(L);
        R = r.process(R);
    });
}

// The stereo delay's two 6 s lines at a steady length, its per-frame length requests
// included (no change, so no clearing).
void BM_FeedbackDelayLine(benchmark::State& state)
{
    Host host;
    FeedbackDelayLine l, r;
    for (FeedbackDelayLine* d : {&l, &r}) {
        d->init(kRate, 6000.0f);
        d->feedback = 0.6f;
    }
    run(state, [&](float& L, float& R) {
        const TempoInfo t = readTempoInfo(host);
        l.setLengthMs(syncedDelayTime(0.6f, true, t));
        r.setLengthMs(syncedDelayTime(0.4f, false, t));
        L = l.process(L);
        R = r.process(R);
    });
}

} // namespace

BENCHMARK(BM_Lfo)->DenseRange(0, 5)->ArgName("shape");
BENCHMARK(BM_SyncedLfoRate)->Arg(0)->Arg(1)->ArgName("sync");
BENCHMARK(BM_ModulatedDelay)->Arg(0)->Arg(1)->ArgName("chorus");
BENCHMARK(BM_FeedbackDelayLine);

BENCHMARK_MAIN();
