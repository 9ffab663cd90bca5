// Throughput of the second channel strip, the de-esser, the utility and the overdrive
// through their effect records, at their defaults and at a heavy setting, in frames
// per second and as a multiple of real time at 48 kHz.
#include "effect_bench.h"
#include "effects/scorcher/plugin.h"
#include "effects/sibilo/plugin.h"
#include "effects/stripline2/plugin.h"
#include "effects/toolbelt/plugin.h"

#include <benchmark/benchmark.h>

namespace {

using fxbench::run;

void BM_Stripline2Default(benchmark::State& state)
{
    run<stripline2::Plugin>(state, {});
}

// Every stage on and away from neutral, with inversion and mono routing.
void BM_Stripline2Heavy(benchmark::State& state)
{
    using namespace stripline2;
    run<Plugin>(state, {{kInput, 0.6f},      {kHpfOn, 1.0f},     {kHpfCut, 0.3f},      {kLpfOn, 1.0f},
                        {kLpfCut, 0.7f},     {kEqOn, 1.0f},      {kLfGain, 0.7f},      {kLfQ, 0.3f},
                        {kLmfGain, 0.3f},    {kLmfQ, 0.5f},      {kHmfGain, 0.65f},    {kHmfQ, 0.2f},
                        {kHfGain, 0.6f},     {kHfQ, 0.4f},       {kGateOn, 1.0f},      {kGateThresh, 0.3f},
                        {kGateAttack, 0.1f}, {kGateHold, 0.2f},  {kGateRelease, 0.3f}, {kCompOn, 1.0f},
                        {kCompThresh, 0.6f}, {kCompRatio, 0.5f}, {kCompAttack, 0.2f},  {kCompRelease, 0.3f},
                        {kCompMakeup, 0.2f}, {kCompMix, 0.8f},   {kOutput, 0.55f},     {kGceOrder, 0.5f},
                        {kInMode, 1.0f},     {kInvertL, 1.0f}});
}

void BM_SibiloDefault(benchmark::State& state)
{
    run<sibilo::Plugin>(state, {});
}

// Deep reduction over a wide mid band, listening.
void BM_SibiloHeavy(benchmark::State& state)
{
    using namespace sibilo;
    run<Plugin>(state, {{kInput, 0.7f},
                        {kFreqLo, 0.2f},
                        {kFreqHi, 0.95f},
                        {kThresh, 0.4f},
                        {kAmount, 1.0f},
                        {kAttack, 0.2f},
                        {kRelease, 0.4f},
                        {kListen, 1.0f}});
}

void BM_ToolbeltDefault(benchmark::State& state)
{
    run<toolbelt::Plugin>(state, {});
}

// Mid/side in and out, inversion, trim, the SSL45 law off centre, level and the clip.
void BM_ToolbeltHeavy(benchmark::State& state)
{
    using namespace toolbelt;
    run<Plugin>(state, {{kTrim, 0.65f},
                        {kPan, 0.3f},
                        {kLevel, 0.9f},
                        {kInMode, 1.0f},
                        {kInvertR, 1.0f},
                        {kPanLaw, 0.6f},
                        {kMidSide, 1.0f},
                        {kHardClip, 1.0f}});
}

void BM_ScorcherDefault(benchmark::State& state)
{
    run<scorcher::Plugin>(state, {});
}

void BM_ScorcherHeavy(benchmark::State& state)
{
    using namespace scorcher;
    run<Plugin>(state, {{kDrive, 1.0f}, {kLevel, 0.7f}});
}

BENCHMARK(BM_Stripline2Default);
BENCHMARK(BM_Stripline2Heavy);
BENCHMARK(BM_SibiloDefault);
BENCHMARK(BM_SibiloHeavy);
BENCHMARK(BM_ToolbeltDefault);
BENCHMARK(BM_ToolbeltHeavy);
BENCHMARK(BM_ScorcherDefault);
BENCHMARK(BM_ScorcherHeavy);

} // namespace

BENCHMARK_MAIN();
