// Throughput of the stereo delay, the mono delay and the reverb through their effect
// records, at their defaults and with every section working, in frames per second and
// as a multiple of real time at 48 kHz.
#include "effect_bench.h"
#include "effects/echoline/plugin.h"
#include "effects/hallway/plugin.h"
#include "effects/slapback/plugin.h"

#include <benchmark/benchmark.h>

namespace {

using fxbench::run;

// The synced settings read the tempo from a host that plays at 120 BPM.
constexpr fxbench::Rig kSyncedHost{.host = &fxbench::clockedHost<120>};

void BM_EcholineDefault(benchmark::State& state)
{
    run<echoline::Plugin>(state, {});
}

// Long synced times (the tempo read at every frame), feedback, both filters inside the
// band, and width and mix gliding toward new values.
void BM_EcholineHeavy(benchmark::State& state)
{
    using namespace echoline;
    run<Plugin>(state,
                {{kSync, 1.0f},
                 {kLTime, 0.6f},
                 {kLFBack, 0.7f},
                 {kRTime, 0.5f},
                 {kRFBack, 0.6f},
                 {kCutHP, 0.3f},
                 {kCutLP, 0.7f},
                 {kWidth, 0.4f},
                 {kMix, 0.6f}},
                kSyncedHost);
}

void BM_SlapbackDefault(benchmark::State& state)
{
    run<slapback::Plugin>(state, {});
}

void BM_SlapbackHeavy(benchmark::State& state)
{
    using namespace slapback;
    run<Plugin>(state,
                {{kSync, 1.0f},
                 {kTime, 0.5f},
                 {kFeedback, 0.8f},
                 {kCutHP, 0.3f},
                 {kCutLP, 0.7f},
                 {kWidth, 0.9f},
                 {kMix, 0.6f}},
                kSyncedHost);
}

void BM_HallwayDefault(benchmark::State& state)
{
    run<hallway::Plugin>(state, {});
}

// The largest room with a long predelay and little damping.
void BM_HallwayHeavy(benchmark::State& state)
{
    using namespace hallway;
    run<Plugin>(state, {{kPredelay, 0.5f},
                        {kLowCut, 0.3f},
                        {kHighCut, 0.7f},
                        {kRoomsize, 1.0f},
                        {kDamping, 0.1f},
                        {kWidth, 0.7f},
                        {kMix, 0.6f},
                        {kDensity, 0.8f}});
}

BENCHMARK(BM_EcholineDefault);
BENCHMARK(BM_EcholineHeavy);
BENCHMARK(BM_SlapbackDefault);
BENCHMARK(BM_SlapbackHeavy);
BENCHMARK(BM_HallwayDefault);
BENCHMARK(BM_HallwayHeavy);

} // namespace

BENCHMARK_MAIN();
