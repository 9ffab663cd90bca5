// Throughput of the synthesizer's voice engine at 44.1 kHz: one voice, and all 64
// voices sounding through the 24 dB/oct filter, as frames per second and as a
// multiple of real time on one core.
#include "tests/synth/engine_rig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace synth;
using synthtest::EngineRig;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;

enum class Patch { Plain, Heavy };

std::unique_ptr<EngineRig> MakeRig(int32_t voices, Patch patch)
{
    auto rig = EngineRig::Make(kRate);
    int32_t choice = 0;
    while ((1 << choice) < voices)
        ++choice;
    rig->Set(kParamVoices, choice);
    rig->Set(kParamFilterPoles, 3); // 24 dB/oct
    rig->Set(kParamFilterReso, 0.5);
    if (patch == Patch::Heavy) {
        // Every button, three-oscillator footages, noise, and a cutoff that moves every
        // sample (filter envelope plus LFO), so coefficients are recomputed constantly.
        for (int32_t b = kParamSquare16; b < kParamNoiseMix; ++b)
            rig->Set(b, 1);
        rig->Set(kParamNoiseMix, 0.2);
        rig->Set(kParamFilterEnv, 5000);
        rig->Set(kParamFilterEnvMode + kEnvDecay, 0.6);
        rig->Set(kParamFilterEnvMode + kEnvSustain, 0.2);
        rig->Set(kParamFilterLfo, 2000);
        rig->Set(kParamFmAmount, 100);
        rig->Set(kParamDrive, 0.5);
        rig->Set(kParamEq100 + 2, 4.0);
    }
    for (int32_t v = 0; v < voices; ++v)
        rig->NoteOn(v, 36 + v);
    return rig;
}

void Run(benchmark::State& state, int32_t voices, Patch patch)
{
    auto rig = MakeRig(voices, patch);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        rig->Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_SynthOneVoice(benchmark::State& state)
{
    Run(state, 1, Patch::Plain);
}
void BM_Synth64Voices(benchmark::State& state)
{
    Run(state, 64, Patch::Plain);
}
void BM_Synth64VoicesHeavy(benchmark::State& state)
{
    Run(state, 64, Patch::Heavy);
}

BENCHMARK(BM_SynthOneVoice);
BENCHMARK(BM_Synth64Voices);
BENCHMARK(BM_Synth64VoicesHeavy);

} // namespace

int main(int argc, char** argv)
{
    // The wavetables are built once per process, by the first voice: time that here.
    const auto start = std::chrono::steady_clock::now();
    WavetableSet::Build();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("wavetable build: %.0f ms (once per process)\n", took.count());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
