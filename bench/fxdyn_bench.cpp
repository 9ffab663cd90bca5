// Throughput of the dynamics effects (limiter, compressor, expander, gate) through their
// effect records, at their defaults and with every section working, in frames per
// second and as a multiple of real time at 48 kHz.
#include "effect_bench.h"
#include "effects/ceiling/plugin.h"
#include "effects/floorlift/plugin.h"
#include "effects/portcullis/plugin.h"
#include "effects/squeezer/plugin.h"

#include <benchmark/benchmark.h>

namespace {

// Every dynamics effect here takes a sidechain pair; it gets quieter noise of its own.
template <class P> void run(benchmark::State& state, fxbench::Settings settings)
{
    fxbench::run<P>(state, settings, {.sidechain = true});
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
