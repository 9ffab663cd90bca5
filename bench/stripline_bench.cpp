// Throughput of the channel strip plug-in through its effect record, at its defaults
// and with every section working, in frames per second and as a multiple of real time
// at 48 kHz.
#include "effect_bench.h"
#include "effects/stripline/plugin.h"

#include <benchmark/benchmark.h>

namespace {

using fxbench::run;

void BM_StriplineDefault(benchmark::State& state)
{
    run<stripline::Plugin>(state, {});
}

// Every section on and away from neutral: both filters, gate with hold, compressor
// with make-up and parallel mix, all four bands, limiter below the peaks.
void BM_StriplineHeavy(benchmark::State& state)
{
    using namespace stripline;
    run<Plugin>(state,
                {{kInput, 0.6f},       {kHpfOn, 1.0f},        {kHpfCut, 0.3f},      {kLpfOn, 1.0f},
                 {kLpfCut, 0.7f},      {kEqOn, 1.0f},         {kLfGain, 0.7f},      {kLfQ, 0.3f},
                 {kLmfGain, 0.3f},     {kLmfQ, 0.5f},         {kHmfGain, 0.65f},    {kHmfQ, 0.2f},
                 {kHfGain, 0.6f},      {kHfQ, 0.4f},          {kGateOn, 1.0f},      {kGateThresh, 0.3f},
                 {kGateAttack, 0.1f},  {kGateHold, 0.2f},     {kGateRelease, 0.3f}, {kCompOn, 1.0f},
                 {kCompThresh, 0.6f},  {kCompRatio, 0.5f},    {kCompAttack, 0.2f},  {kCompRelease, 0.3f},
                 {kCompMakeup, 0.2f},  {kCompMix, 0.8f},      {kOutput, 0.55f},     {kLimitOn, 1.0f},
                 {kLimitThresh, 0.9f}, {kLimitRelease, 0.2f}, {kLimitClip, 0.45f},  {kGceOrder, 0.5f}});
}

BENCHMARK(BM_StriplineDefault);
BENCHMARK(BM_StriplineHeavy);

} // namespace

BENCHMARK_MAIN();
