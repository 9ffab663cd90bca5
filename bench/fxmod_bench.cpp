// Throughput of the modulation effects (phaser, auto-filter, flanger, chorus) through
// their effect records, at their defaults and with every part working, in frames per
// second and as a multiple of real time at 48 kHz. The host answers time queries with
// a tempo, as a sequencer does (the synced effects ask at every frame).
#include "effect_bench.h"
#include "effects/ensemble/plugin.h"
#include "effects/jetstream/plugin.h"
#include "effects/sweepstage/plugin.h"
#include "effects/wobblebox/plugin.h"

#include <benchmark/benchmark.h>

namespace {

// A sequencer's clock at 124 BPM.
template <class P> void run(benchmark::State& state, fxbench::Settings settings)
{
    fxbench::run<P>(state, settings, {.host = &fxbench::clockedHost<124>});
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
