// Throughput of the equalisers and filters (Tonebank, Deckbank, Sieve, Twinsieve, Seesaw)
// through their effect records, each at its defaults and with everything working, in
// frames per second and as a multiple of real time at 48 kHz.
#include "effect_bench.h"
#include "effects/deckbank/plugin.h"
#include "effects/seesaw/plugin.h"
#include "effects/sieve/plugin.h"
#include "effects/tonebank/plugin.h"
#include "effects/twinsieve/plugin.h"

#include <benchmark/benchmark.h>

namespace {

using fxbench::run;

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
