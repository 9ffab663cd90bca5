// The rig every effect benchmark shares: an effect opened through its effect record at
// 48 kHz in 512-frame blocks, fed looping noise and timed block by block, reported in
// frames per second and as a multiple of real time (the x_realtime that scripts/bench
// reads); and the same for an effect's bare arithmetic, checked against the effect.
#pragma once

#include "platform/vst2/vst2_abi.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace fxbench {

constexpr float kSampleRate = 48000.0f;
constexpr int kBlockSize = 512;

// A host that only tells its version.
inline VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A host playing in 4/4 at a fixed tempo that answers time queries as a sequencer does
// (the synced effects ask at every frame).
template <int Bpm>
VstIntPtr VST_CALLBACK clockedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    static VstTimeInfo info = [] {
        VstTimeInfo t{};
        t.sampleRate = kSampleRate;
        t.tempo = Bpm;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
        return t;
    }();
    if (opcode == audioMasterVersion)
        return 2400;
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&info) : 0;
}

// Sixteen blocks of noise with a slow level swing, so detectors cross their thresholds
// and followers attack, hold and release; the right channel is the left inverted and
// lower. With a sidechain, each frame draws a second value for a quieter mono pair that
// swells as the main signal falls.
struct Input {
    std::vector<float> left, right, sideLeft, sideRight;

    explicit Input(bool sidechain)
        : left(kBlockSize * 16), right(kBlockSize * 16), sideLeft(sidechain ? left.size() : 0),
          sideRight(sidechain ? left.size() : 0)
    {
        std::uint32_t s = 1;
        auto next = [&s] {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
        };
        for (std::size_t n = 0; n < left.size(); ++n) {
            const float swing = 0.5f + 0.5f * static_cast<float>(std::sin(static_cast<double>(n) * 0.0013));
            const float u = next();
            left[n] = u * swing;
            right[n] = -0.7f * u * swing;
            if (sidechain) {
                sideLeft[n] = 0.3f * next() * (1.0f - swing);
                sideRight[n] = sideLeft[n];
            }
        }
    }

    // Built once per kind, outside the timed loop.
    static const Input& get(bool sidechain)
    {
        if (sidechain) {
            static const Input withSide(true);
            return withSide;
        }
        static const Input plain(false);
        return plain;
    }
};

// What differs between the benches beyond the effect and its settings.
struct Rig {
    audioMasterCallback host = &quietHost;
    bool sidechain = false; // feed a second input pair
};

using Settings = std::initializer_list<std::pair<int, float>>;

// Frames per second and the multiple of real time of the blocks the state timed.
inline void report(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations()) * kBlockSize;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

// Effect P opened through its effect record at the benches' rate and block size, with
// `settings` (parameter index, normalised value) written after it is switched on. The
// host's close (effClose), when this goes, deletes it.
template <class P> class OpenEffect
{
public:
    OpenEffect(audioMasterCallback host, Settings settings) : e((new P(host))->getAeffect())
    {
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kSampleRate);
        e->dispatcher(e, effSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        for (const auto& [index, value] : settings)
            e->setParameter(e, index, value);
    }
    ~OpenEffect() { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); }
    OpenEffect(const OpenEffect&) = delete;
    OpenEffect& operator=(const OpenEffect&) = delete;

    // The block of the input that starts at `frame`, into outL and outR.
    void process(const Input& input, std::size_t frame, float* outL, float* outR)
    {
        auto at = [frame](const std::vector<float>& channel) {
            return channel.empty() ? nullptr : const_cast<float*>(channel.data() + frame);
        };
        float* ins[4] = {at(input.left), at(input.right), at(input.sideLeft), at(input.sideRight)};
        float* outs[2] = {outL, outR};
        e->processReplacing(e, ins, outs, kBlockSize);
    }

private:
    AEffect* e;
};

// Times effect P processing one block per iteration after `settings` are written.
template <class P> void run(benchmark::State& state, Settings settings, Rig rig = {})
{
    const Input& input = Input::get(rig.sidechain);
    OpenEffect<P> effect(rig.host, settings);
    std::vector<float> outL(kBlockSize), outR(kBlockSize);
    std::size_t frame = 0;
    for (auto _ : state) {
        effect.process(input, frame, outL.data(), outR.data());
        frame = (frame + kBlockSize) % input.left.size();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// One block of an effect's bare arithmetic on the main pair of the input from `at` on:
// `begin()` (what the effect forms once per block), then `frame(L, R)` in place on
// every stereo frame.
template <class Begin, class Frame>
void bareBlock(const Input& input, std::size_t at, Begin& begin, Frame& frame, float* outL, float* outR)
{
    begin();
    const float* inL = input.left.data() + at;
    const float* inR = input.right.data() + at;
    for (int n = 0; n < kBlockSize; ++n) {
        float L = inL[n], R = inR[n];
        frame(L, R);
        outL[n] = L;
        outR[n] = R;
    }
}

// Whether the bare arithmetic gives effect P's samples at its defaults over the whole
// input, bit for bit, but where the framework's hard clip at +3 dBFS (1.41254) holds
// the effect's sample and the bare one lies at or beyond it.
template <class P, class Begin, class Frame>
bool givesTheEffectsSamples(const Input& input, Begin& begin, Frame& frame)
{
    constexpr float kHardClip = 1.41254f;
    const auto same = [](float bare, float effect) {
        return bare == effect || (std::fabs(effect) == kHardClip && std::fabs(bare) >= kHardClip &&
                                  std::signbit(bare) == std::signbit(effect));
    };
    OpenEffect<P> effect(&quietHost, {});
    std::vector<float> effectL(kBlockSize), effectR(kBlockSize), bareL(kBlockSize), bareR(kBlockSize);
    for (std::size_t at = 0; at < input.left.size(); at += kBlockSize) {
        effect.process(input, at, effectL.data(), effectR.data());
        bareBlock(input, at, begin, frame, bareL.data(), bareR.data());
        for (std::size_t n = 0; n < static_cast<std::size_t>(kBlockSize); ++n)
            if (!same(bareL[n], effectL[n]) || !same(bareR[n], effectR[n]))
                return false;
    }
    return true;
}

// Times the bare arithmetic of effect P, one block per iteration, on the input its own
// bench gets (with a sidechain pair or without). First it must give the effect's samples
// over the whole input, so that it stays the effect's own arithmetic as the effect
// changes; the timing runs on from there.
template <class P, class Begin, class Frame>
void runBare(benchmark::State& state, bool sidechain, Begin&& begin, Frame&& frame)
{
    const Input& input = Input::get(sidechain);
    if (!givesTheEffectsSamples<P>(input, begin, frame)) {
        state.SkipWithError("the bare arithmetic does not give the effect's samples at its defaults");
        return;
    }
    std::vector<float> outL(kBlockSize), outR(kBlockSize);
    std::size_t at = 0;
    for (auto _ : state) {
        bareBlock(input, at, begin, frame, outL.data(), outR.data());
        at = (at + kBlockSize) % input.left.size();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class P, class Frame> void runBare(benchmark::State& state, Frame&& frame)
{
    runBare<P>(
        state, false, [] {}, frame);
}

// runBare for arithmetic worked out a block at a time, as the effect's whole calls run it:
// block(inL, inR, outL, outR) makes the block's frames from the input at the block's
// place (no sidechain), and the frames hand them out.
template <class P, class Block> void runBareBlocks(benchmark::State& state, Block&& block)
{
    const Input& input = Input::get(false);
    alignas(16) std::array<float, kBlockSize> outL, outR;
    std::size_t at = 0, n = 0;
    runBare<P>(
        state, false,
        [&] {
            block(input.left.data() + at, input.right.data() + at, outL.data(), outR.data());
            at = (at + kBlockSize) % input.left.size();
            n = 0;
        },
        [&](float& L, float& R) {
            L = outL[n];
            R = outR[n];
            ++n;
        });
}

} // namespace fxbench
