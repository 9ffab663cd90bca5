// Throughput of the whole synthesizer plug-in through its effect-record entries: a
// dense 64-voice MIDI passage (notes restarting in every block, the mod wheel and the
// bend moving) at 44.1 kHz, as frames per second and as a multiple of real time.
#include "synth/halvorik.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Drives the synthesizer only through its AEffect entry points, as a host would. A Passage opens
// the plug-in, sets rate and block size, switches it on, applies a patch and sends 64 note-ons
// before any timing. Each timed iteration first delivers one block's MIDI through
// effProcessEvents, then renders one block into two output buffers with no inputs. Events are held
// in the fixed 64-slot midi vector and pointed to from the byte buffer laid out as a VstEvents
// list, so each Send carries at most 64 events.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// Answers only the version query, with 2400; every other host call gets 0.
VstIntPtr VST_CALLBACK QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct Passage {
    std::unique_ptr<synth::Halvorik> plug = std::make_unique<synth::Halvorik>(&QuietHost);
    AEffect* effect = plug->GetAEffect();
    std::vector<VstMidiEvent> midi = std::vector<VstMidiEvent>(64);
    // Room for the VstEvents header plus 64 event pointers, one per slot of midi.
    std::vector<char> list = std::vector<char>(sizeof(VstEvents) + 64 * sizeof(VstEvent*));
    int step = 0;

    explicit Passage(bool heavy)
    {
        Dispatch(effOpen);
        Dispatch(effSetSampleRate, 0, 0, static_cast<float>(kRate));
        Dispatch(effSetBlockSize, kBlock);
        Dispatch(effMainsChanged, 1);
        Set(synth::kParamVoices, 1.0f);     // 64
        Set(synth::kParamFilterReso, 0.5f); // 24 dB/oct by default
        Set(synth::kParamFilterEnv, 0.7f);
        Set(synth::kParamFilterEnvMode + synth::kEnvDecay, 0.4f);
        Set(synth::kParamAmpEnvMode + synth::kEnvRelease, 0.4f);
        Set(synth::kParamFmAmount, 0.2f);
        Set(synth::kParamMwToFm, 1.0f);
        if (heavy) {
            // Every parameter index from kParamSquare16 up to, but not including, kParamNoiseMix
            // goes to full; noise mix is then set on its own.
            for (int b = synth::kParamSquare16; b < synth::kParamNoiseMix; ++b)
                Set(b, 1.0f);
            Set(synth::kParamNoiseMix, 0.1f);
            Set(synth::kParamDrive, 0.4f);
            // The seven EQ bands alternate: j = 0 gets 0.6, j = 1 gets 0.4, and so on.
            for (int j = 0; j < 7; ++j)
                Set(synth::kParamEq100 + j, j % 2 == 0 ? 0.6f : 0.4f);
        }
        // Fill all 64 voices before timing.
        for (int key = 30; key < 94; ++key)
            Queue(0x90, key, 100);
        Send();
    }

    VstIntPtr Dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }
    void Set(int index, float value) { effect->setParameter(effect, index, value); }

    int queued = 0;
    void Queue(int status, int data1, int data2, int offset = 0)
    {
        // Once all 64 slots are used, further events are dropped silently. The constructor's keys
        // 30 to 93 fill exactly 64, and a block queues 18.
        if (queued == static_cast<int>(midi.size()))
            return;
        VstMidiEvent& e = midi[static_cast<size_t>(queued)];
        e = {};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = offset;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        reinterpret_cast<VstEvents*>(list.data())->events[queued++] = reinterpret_cast<VstEvent*>(&e);
    }
    void Send()
    {
        reinterpret_cast<VstEvents*>(list.data())->numEvents = queued;
        Dispatch(effProcessEvents, 0, list.data());
        // Resetting the count makes the next block rewrite the slots from 0.
        queued = 0;
    }

    // Each block: eight keys restart (off, then on a little later), the wheel and the
    // bend move.
    void NextBlockEvents()
    {
        for (int i = 0; i < 8; ++i) {
            // Step 0 restarts keys 30 to 37 and step 1 restarts keys 38 to 45; after eight steps
            // the modulo wraps back to 30.
            const int key = 30 + (step * 8 + i) % 64;
            // For i = 7 the note-off lands at frame 350 and the note-on at 370, both inside the
            // 512-frame block.
            Queue(0x80, key, 0, i * 50);
            Queue(0x90, key, 90, i * 50 + 20);
        }
        Queue(0xB0, 1, step % 128, 100);
        // The bend's high byte sweeps 48 to 79 around the centre of 64, with a low byte of 0.
        Queue(0xE0, 0, 64 + (step % 32) - 16, 300);
        Send();
        ++step;
    }
};

template <typename Sample> void Run(benchmark::State& state, bool heavy)
{
    Passage passage(heavy);
    std::vector<Sample> left(kBlock), right(kBlock);
    Sample* outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        passage.NextBlockEvents();
        if constexpr (sizeof(Sample) == sizeof(double))
            passage.effect->processDoubleReplacing(passage.effect, nullptr, outputs, kBlock);
        else
            passage.effect->processReplacing(passage.effect, nullptr, outputs, kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    // Each iteration renders 512 frames. At 44100 frames per second, x_realtime reads 1.0.
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_Halvorik64VoicePassage(benchmark::State& state)
{
    Run<float>(state, false);
}
void BM_Halvorik64VoicePassageDouble(benchmark::State& state)
{
    Run<double>(state, false);
}
void BM_Halvorik64VoicePassageHeavy(benchmark::State& state)
{
    Run<float>(state, true);
}

BENCHMARK(BM_Halvorik64VoicePassage);
BENCHMARK(BM_Halvorik64VoicePassageDouble);
BENCHMARK(BM_Halvorik64VoicePassageHeavy);

} // namespace

BENCHMARK_MAIN();
