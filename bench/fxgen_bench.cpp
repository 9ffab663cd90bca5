// Throughput of the tremolo, auto-pan, signal generator, ring modulator and bit
// crusher plug-ins through their effect records, each at its defaults and at a heavy
// setting, in frames per second and as a multiple of real time at 48 kHz.
#include "effect_bench.h"
#include "effects/belltone/plugin.h"
#include "effects/grinder/plugin.h"
#include "effects/pulsator/plugin.h"
#include "effects/swayer/plugin.h"
#include "effects/tonesource/plugin.h"

#include <benchmark/benchmark.h>

namespace {

// A sequencer's clock at 128 BPM for the synced effects.
template <class P> void run(benchmark::State& state, fxbench::Settings settings)
{
    fxbench::run<P>(state, settings, {.host = &fxbench::clockedHost<128>});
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
