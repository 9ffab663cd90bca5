// Voice behaviour over time: glide, envelope steps across ticks and host blocks,
// the repeat gate, and the float path against the double path.
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace synth;
using synthtest::EngineRig;

constexpr int32_t kTick = 44; // samples per control tick at 44.1 kHz

TEST(Glide, LegatoNotesGlideOverWholeTicksAndLandOnTheKey)
{
    auto rig = EngineRig::Make();
    rig->Set(kParamPortamento, 0.1);
    rig->Set(kParamPortaLegato, 1);
    Voice& v = rig->voices[0];
    std::vector<double> out(kTick * 10);

    rig->NoteOn(0, 60); // idle voice: no glide with legato on
    EXPECT_EQ(v.glidePitch, 60 * 128);
    EXPECT_EQ(v.glideTicks, 0);
    rig->Render(out.data(), kTick * 10);

    rig->NoteOn(0, 72); // still held: glides over trunc(0.1 * 1000) ticks
    EXPECT_EQ(v.glideTicks, 100);
    for (int tick = 1; tick <= 100; ++tick) {
        rig->Render(out.data(), kTick);
        if (tick < 100) {
            ASSERT_NEAR(v.glidePitch, 60 * 128 + 12 * 128 * tick / 100.0, 1e-9) << tick;
        }
    }
    EXPECT_EQ(v.glidePitch, 72 * 128); // exactly, whatever the rounding on the way
    EXPECT_EQ(v.cachedPitch[0], 72 * 128 - 1536);

    // Without legato, a released voice glides to its next note as well.
    rig->Set(kParamPortaLegato, 0);
    rig->NoteOff(0);
    rig->Render(out.data(), kTick);
    rig->NoteOn(0, 48);
    EXPECT_EQ(v.glideTicks, 100);
    EXPECT_NEAR(v.glideStep, -24 * 128 / 100.0, 1e-12);
}

TEST(Glide, ShorterThanOneTickLandsOnTheNewNote)
{
    for (double seconds : {0.0005, 0.0015}) {
        auto rig = EngineRig::Make();
        rig->Set(kParamPortamento, seconds);
        Voice& v = rig->voices[0];
        std::vector<double> out(kTick * 3);
        rig->NoteOn(0, 60);
        rig->Render(out.data(), kTick * 3);
        rig->NoteOn(0, 67);
        rig->Render(out.data(), kTick * 3);
        EXPECT_EQ(v.glidePitch, 67 * 128) << seconds;
        EXPECT_EQ(v.cachedPitch[0], 67 * 128 - 1536) << seconds;
    }
}

// The envelopes step exactly once per output sample, whether a tick's samples come in
// one host block or in pieces.
TEST(VoiceRender, EnvelopesStepOncePerSampleAcrossTicksAndBlocks)
{
    Envelope reference;
    reference.SetSampleRate(44100.0);
    reference.GateOn();
    int32_t attackSamples = 0;
    while (reference.stage == EnvelopeStage::Attack) {
        reference.Step();
        ++attackSamples;
    }
    for (int32_t block : {1, 7, 44, 45, 1000}) {
        auto rig = EngineRig::Make();
        rig->NoteOn(0, 60);
        std::vector<double> out(static_cast<size_t>(block));
        int32_t rendered = 0;
        while (rendered < attackSamples - 1) {
            const int32_t n = std::min(block, attackSamples - 1 - rendered);
            rig->Render(out.data(), n);
            rendered += n;
        }
        EXPECT_EQ(rig->voices[0].ampEnv.stage, EnvelopeStage::Attack) << block;
        rig->Render(out.data(), 1);
        EXPECT_EQ(rig->voices[0].ampEnv.stage, EnvelopeStage::Decay) << block;
    }
}

// A busy patch played through a fixed script of notes (at tick starts) gives the same
// samples whatever the host block size. (Not with noise on several voices: they draw
// from one generator sub-block by sub-block, so which voice gets which noise sample
// depends on where the host blocks end.)
std::vector<double> RenderScript(int32_t block)
{
    auto rig = EngineRig::Make();
    rig->Set(kParamVoices, 2); // 4 voices
    rig->Set(kParamPulse16, 1);
    rig->Set(kParamMulti16 + 1, 1);
    rig->Set(kParamFmAmount, 200);
    rig->Set(kParamFilterEnv, 4000);
    rig->Set(kParamFilterReso, 0.6);
    rig->Set(kParamFilterFreq, 0.4);
    rig->Set(kParamFilterEnvMode + kEnvDecay, 0.3);
    rig->Set(kParamAmpEnvMode + kEnvRelease, 0.2);
    rig->Set(kParamPortamento, 0.05);
    rig->Set(kParamRepeat, 1);
    rig->Set(kParamLfoFreq, 12.0);
    rig->Set(kParamGateLength, 0.3);
    rig->Set(kParamDrive, 0.3);
    rig->Set(kParamEq100 + 3, 6.0);
    struct Event {
        int32_t tick;
        std::function<void(EngineRig&)> act;
    };
    const Event events[] = {
        {3, [](EngineRig& r) { r.NoteOn(0, 48); }},  {40, [](EngineRig& r) { r.NoteOn(1, 55); }},
        {90, [](EngineRig& r) { r.NoteOn(0, 50); }}, {150, [](EngineRig& r) { r.NoteOff(1); }},
        {260, [](EngineRig& r) { r.NoteOff(0); }},   {400, [](EngineRig&) {}},
    };
    std::vector<double> out(400 * kTick);
    int32_t position = 0;
    for (const Event& e : events) {
        const int32_t end = e.tick * kTick;
        while (position < end) {
            const int32_t n = std::min(block, end - position);
            rig->Render(out.data() + position, n);
            position += n;
        }
        e.act(*rig);
    }
    return out;
}

TEST(VoiceRender, SamplesDoNotDependOnTheHostBlockSize)
{
    const auto reference = RenderScript(4410);
    double level = 0.0;
    for (double x : reference)
        level = std::max(level, std::fabs(x));
    EXPECT_GT(level, 0.05);
    for (int32_t block : {1, 37, 44, 513}) {
        const auto other = RenderScript(block);
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(other[i], reference[i]) << "block " << block << " sample " << i;
    }
}

// Free repeat: the held note restarts on its first sample, P samples later, and then
// once per LFO cycle (re-armed at each cycle end to keep its own place in the period);
// each restart releases both envelopes gateLength * P samples later.
TEST(Repeat, FreeModeRetriggersAtTheLfoRateAndGatesEachRestart)
{
    auto rig = EngineRig::Make();
    rig->Set(kParamRepeat, 1);
    rig->Set(kParamLfoFreq, 10.0);
    rig->Set(kParamGateLength, 0.5);
    const double period = 4410.0;
    EXPECT_EQ(rig->voices[0].repeatPeriod, period);

    // LFO cycle in ticks: the summed increments from -1 reach 3.
    int32_t cycleTicks = 0;
    for (double phase = -1.0; phase < 3.0; phase += rig->lfo.increment)
        ++cycleTicks;
    const int32_t cycle = cycleTicks * kTick;

    std::vector<double> out(17 * kTick);
    rig->Render(out.data(), 17 * kTick); // the LFO is part-way into a cycle
    const int32_t start = 17 * kTick;
    rig->NoteOn(0, 60);
    std::vector<int32_t> attacks, releases;
    EnvelopeStage previous = rig->voices[0].ampEnv.stage;
    for (int32_t s = start; s < start + 6 * cycle; ++s) {
        if (s == start + 4 * cycle)
            rig->NoteOff(0);
        rig->Render(out.data(), 1);
        const EnvelopeStage stage = rig->voices[0].ampEnv.stage;
        const bool retriggered = rig->voices[0].ampEnv.value < 1.0 && stage == EnvelopeStage::Attack &&
                                 (previous != EnvelopeStage::Attack || s == start);
        if (retriggered)
            attacks.push_back(s);
        if (stage == EnvelopeStage::Release && previous != EnvelopeStage::Release)
            releases.push_back(s);
        previous = stage;
    }
    ASSERT_GE(attacks.size(), 4u);
    EXPECT_EQ(attacks[0], start);
    EXPECT_EQ(attacks[1], start + 4410);
    for (size_t i = 2; i < attacks.size(); ++i)
        EXPECT_EQ(attacks[i] - attacks[i - 1], cycle) << i;
    EXPECT_LT(attacks.back(), start + 4 * cycle); // released: no more restarts
    ASSERT_GE(releases.size(), attacks.size());
    for (size_t i = 0; i < attacks.size(); ++i)
        EXPECT_EQ(releases[i] - attacks[i], 2205) << i;
}

TEST(Repeat, HostModeKeepsTheNotesPlaceInTheGrid)
{
    VoiceContext context;
    Voice v;
    v.Connect(&context, nullptr, nullptr, nullptr);
    v.SetSampleRate(44100.0);
    v.SetParameter(kParamRepeat, 2);
    v.SetParameter(kParamGateLength, 0.0);
    v.SetParameter(kParamVolume, 0.25);
    v.repeatPeriod = 5512.5;
    v.Trigger(60, 100, 1, 1000.0);
    EXPECT_EQ(v.repeatFraction, 1000.0 / 5512.5);
    EXPECT_EQ(v.repeatCountdown, 0.0);
    std::vector<double> out(1);
    v.Tick(17280);
    v.RenderDouble(out.data(), 1); // retriggers, and with gate length 0 releases at once
    EXPECT_EQ(v.ampEnv.stage, EnvelopeStage::Release);
    v.ArmRepeat(3.0); // boundary 3 samples ago
    EXPECT_DOUBLE_EQ(v.repeatCountdown, 1003.0);
    v.Release();
    v.repeatCountdown = -1.0;
    v.ArmRepeat(0.0); // not latched any more: ignored
    EXPECT_EQ(v.repeatCountdown, -1.0);
}

// Rendering several voices at a time gives the samples of voice after voice, also with
// noise drawn from the shared generator, repeats, silent voices and long sub-blocks.
TEST(VoiceRender, InterleavedVoicesMatchVoiceByVoice)
{
    auto play = [](auto sample, int32_t block, bool together) {
        using Sample = decltype(sample);
        auto rig = EngineRig::Make();
        rig->Set(kParamVoices, 4); // 16
        rig->Set(kParamNoiseMix, 0.3);
        rig->Set(kParamPulse16 + 1, 1);
        rig->Set(kParamFilterEnv, 3000);
        rig->Set(kParamFilterReso, 0.7);
        rig->Set(kParamRepeat, 1);
        rig->Set(kParamLfoFreq, 60.0);
        rig->Set(kParamAmpEnvMode + kEnvRelease, 0.1);
        for (int32_t v = 0; v < 11; ++v)
            if (v != 4)
                rig->NoteOn(v, 30 + 7 * v);
        rig->voices[7].SetParameter(kParamVolume, 0.0); // one held voice renders nothing
        const int32_t total = block * (3000 / block);
        std::vector<Sample> out(static_cast<size_t>(total), Sample{0});
        for (int32_t at = 0; at < total; at += block) {
            if (at == 1500)
                rig->NoteOff(2);
            rig->voices[0].Tick(9000);
            for (int32_t v = 1; v < 11; ++v)
                rig->voices[v].Tick(9000 + 300 * v);
            if (together) {
                if constexpr (sizeof(Sample) == sizeof(double))
                    Voice::RenderVoicesDouble(rig->voices, 16, out.data() + at, block);
                else
                    Voice::RenderVoicesFloat(rig->voices, 16, out.data() + at, block);
            } else {
                for (int32_t v = 0; v < 16; ++v) {
                    if constexpr (sizeof(Sample) == sizeof(double))
                        rig->voices[v].RenderDouble(out.data() + at, block);
                    else
                        rig->voices[v].RenderFloat(out.data() + at, block);
                }
            }
        }
        return out;
    };
    for (int32_t block : {44, 300}) {
        const auto d1 = play(0.0, block, true), d2 = play(0.0, block, false);
        const auto f1 = play(0.0f, block, true), f2 = play(0.0f, block, false);
        EXPECT_GT(*std::max_element(d1.begin(), d1.end()), 0.05);
        for (size_t i = 0; i < d1.size(); ++i) {
            ASSERT_EQ(d1[i], d2[i]) << "block " << block << " sample " << i;
            ASSERT_EQ(f1[i], f2[i]) << "block " << block << " sample " << i;
        }
    }
}

TEST(VoiceRender, FloatPathFollowsTheDoublePath)
{
    auto render = [](auto sample) {
        using Sample = decltype(sample);
        auto rig = EngineRig::Make();
        rig->Set(kParamVoices, 3);
        rig->Set(kParamSquare16, 1);
        rig->Set(kParamPulse16 + 2, 1);
        rig->Set(kParamInterval16 + 1, 1);
        rig->Set(kParamMulti16, 1);
        rig->Set(kParamNoiseMix, 0.2);
        rig->Set(kParamFilterReso, 0.8);
        rig->Set(kParamFilterEnv, -3000);
        rig->Set(kParamFilterLfo, 2000);
        rig->Set(kParamDrive, 0.7);
        rig->Set(kParamEq100 + 5, -9.0);
        for (int32_t v = 0; v < 6; ++v)
            rig->NoteOn(v, 40 + 5 * v);
        std::vector<Sample> out(22050);
        rig->Render(out.data(), static_cast<int32_t>(out.size()));
        return std::vector<double>(out.begin(), out.end());
    };
    const auto d = render(0.0);
    const auto f = render(0.0f);
    double worst = 0.0, level = 0.0;
    for (size_t i = 0; i < d.size(); ++i) {
        worst = std::max(worst, std::fabs(d[i] - f[i]));
        level = std::max(level, std::fabs(d[i]));
    }
    EXPECT_GT(level, 0.1);
    EXPECT_LT(worst, 2e-6);
}

} // namespace
