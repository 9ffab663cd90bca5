// The synthesizer's sound as a host hears it: note timing on the 1 ms control tick,
// block-size independence, both outputs, both precisions, mono layouts, the pedal and
// all-notes-off, voice allocation and the host-synced repeat.
#include "plugin_host.h"

#include "iplug/iplug_vst.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using synthtest::Bend;
using synthtest::Controller;
using synthtest::FirstSound;
using synthtest::Midi;
using synthtest::NoteOff;
using synthtest::NoteOn;
using synthtest::PluginHost;
using synthtest::Rms;

constexpr double kRate = 44100.0;

// Normalised "Voices" values of 1, 2, 4, ... 64 voices.
float VoicesOf(int choice)
{
    return static_cast<float>(choice) / 6.0f;
}

double KeyHz(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// The key among the candidates whose fundamental is strongest in x[from, from + count).
int LoudestKey(const std::vector<float>& x, int64_t from, int64_t count, std::initializer_list<int> keys)
{
    const std::vector<float> part(x.begin() + from, x.begin() + from + count);
    int best = -1;
    double bestLevel = 0.0;
    for (int key : keys) {
        const double level = testsig::magnitudeAt(part, KeyHz(key), kRate);
        if (level > bestLevel) {
            bestLevel = level;
            best = key;
        }
    }
    return best;
}

TEST(SynthRender, NotesStartOnControlTicks)
{
    // 44 samples per tick at 44.1 kHz. Events beyond the first tick wait half a tick
    // more, so they start on the nearest tick; within the first tick, at its start.
    struct Row {
        int block;
        int64_t frame;
        int64_t expected;
    };
    const Row rows[] = {
        {512, 0, 0},
        {512, 30, 0},
        {512, 44, 0},
        {512, 45, 44},
        {512, 66, 44},
        {512, 67, 88},
        {512, 88, 88},
        {512, 100, 88},
        {512, 110, 88},
        {512, 111, 132},
        // Blocks shorter than a tick: the tick phase runs on across them, and offsets
        // count from the block the event came in.
        {30, 40, 44},
        {30, 50, 44},
        {7, 100, 132},
        {1, 89, 132},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "block " << r.block << ", note at " << r.frame);
        PluginHost host;
        host.Start(kRate, r.block);
        const auto out = host.Render<float>(400, {NoteOn(r.frame, 60)}, {r.block});
        EXPECT_EQ(FirstSound(out.left), r.expected);
    }
}

// A phrase that moves everything a tick may carry: chords, a bass line, a lead with
// bend and mod wheel, the pedal, a change of cutoff and of volume through the host.
std::vector<Midi> Phrase()
{
    std::vector<Midi> m = {NoteOn(0, 48),         NoteOn(0, 60),           NoteOn(0, 64),
                           NoteOn(0, 67),         Controller(1000, 1, 90), NoteOn(2205, 72, 90),
                           Bend(4000, 3000),      Bend(6000, -8192),       Controller(6100, 64, 127),
                           NoteOff(7000, 60),     NoteOff(7000, 64),       NoteOff(7000, 67),
                           NoteOn(8000, 43),      NoteOff(9000, 48),       Controller(11025, 64, 0),
                           NoteOn(12000, 74, 60), NoteOff(14000, 72),      NoteOff(15000, 74),
                           NoteOff(16000, 43)};
    return m;
}

void SetLivelyPatch(PluginHost& host)
{
    host.SetParam(0, VoicesOf(3)); // 8 voices
    host.SetParam(8, 0.2f);        // FM from the LFO, which the wheel scales
    host.SetParam(57, 1.0f);       //
    host.SetParam(29, 0.4f);       // resonance
    host.SetParam(30, 0.7f);       // filter envelope
    host.SetParam(40, 0.3f);       //
    host.SetParam(1, 0.3f);        // portamento
    host.SetParam(45, 0.4f);       // amp decay
    host.SetParam(46, 0.6f);       // amp sustain
    host.SetParam(47, 0.3f);       // amp release
    host.SetParam(48, 0.3f);       // drive
    host.SetParam(51, 0.7f);       // EQ 400 up
    host.SetParam(13, 1.0f);       // Pulse 16
}

TEST(SynthRender, BlockSizesGiveTheSameSamples)
{
    // Every event at the start of a block, as hosts that split blocks at events do; then
    // one long block, odd sizes and single frames must agree sample for sample.
    const std::vector<std::vector<int>> patterns = {{1 << 20}, {1, 37, 513}, {1}, {44}, {1000}};
    std::vector<float> reference;
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(testing::Message() << "first block " << pattern[0]);
        PluginHost host;
        host.Start(kRate, pattern[0] > 4096 ? 4096 : pattern[0]);
        SetLivelyPatch(host);
        const auto out = host.Render<float>(20000, Phrase(), pattern, true);
        ASSERT_EQ(out.left, out.right);
        ASSERT_TRUE(testsig::allFinite(out.left.data(), static_cast<int>(out.left.size())));
        if (reference.empty()) {
            reference = out.left;
            EXPECT_GT(testsig::peak(reference.data(), 20000), 0.05);
        } else {
            EXPECT_EQ(out.left, reference);
        }
    }
}

TEST(SynthRender, SinglePrecisionFollowsDoubleClosely)
{
    PluginHost a;
    a.Start();
    SetLivelyPatch(a);
    const auto d = a.Render<double>(20000, Phrase());
    PluginHost b;
    b.Start();
    SetLivelyPatch(b);
    const auto f = b.Render<float>(20000, Phrase());
    EXPECT_EQ(d.left, d.right);
    double worst = 0.0;
    for (size_t i = 0; i < d.left.size(); ++i)
        worst = std::max(worst, std::fabs(d.left[i] - static_cast<double>(f.left[i])));
    EXPECT_LT(worst, 1e-5);
    EXPECT_GT(testsig::peak(f.left.data(), 20000), 0.05);
}

TEST(SynthRender, MonoLayoutRendersTheFirstOutputOnly)
{
    PluginHost stereo;
    stereo.Start();
    const auto reference = stereo.Render<float>(3000, {NoteOn(0, 57), NoteOn(0, 64)});

    PluginHost mono;
    VstSpeakerArrangement in{};
    in.type = kSpeakerArrEmpty;
    VstSpeakerArrangement out{};
    out.type = kSpeakerArrMono;
    out.numChannels = 1;
    EXPECT_EQ(mono.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    mono.Start();
    mono.SendEvents({NoteOn(0, 57), NoteOn(0, 64)}, 0);
    // The host hands exactly one buffer; a second must never be read or written.
    std::vector<float> left(3000 + 1, -7.0f);
    auto outputs = std::make_unique<float*[]>(1);
    outputs[0] = left.data();
    for (int start = 0; start < 3000; start += 1000) {
        float* at[1] = {left.data() + start};
        mono.effect->processReplacing(mono.effect, nullptr, at, 1000);
    }
    EXPECT_EQ(left.back(), -7.0f);
    left.pop_back();
    EXPECT_EQ(left, reference.left);
}

TEST(SynthRender, AccumulatingProcessAddsAndStaysInItsBuffers)
{
    PluginHost replacing;
    replacing.Start(kRate, 256);
    const auto reference = replacing.Render<float>(1500, {NoteOn(0, 62)}, {1500});

    // The frame count exceeds both the block size and the kit's own buffers.
    PluginHost host;
    host.Start(kRate, 256);
    host.SendEvents({NoteOn(0, 62)}, 0);
    std::vector<float> left(1500 + 1, 0.25f), right(1500 + 1, 0.25f);
    left.back() = right.back() = -7.0f;
    float* outputs[2] = {left.data(), right.data()};
    host.effect->process(host.effect, nullptr, outputs, 1500);
    EXPECT_EQ(left.back(), -7.0f);
    EXPECT_EQ(right.back(), -7.0f);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_NEAR(left[static_cast<size_t>(i)], 0.25f + reference.left[static_cast<size_t>(i)], 1e-6) << i;
        ASSERT_EQ(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]) << i;
    }
    // Nothing to render: nothing written.
    host.effect->process(host.effect, nullptr, outputs, 0);
    host.effect->process(host.effect, nullptr, outputs, -5);
    host.effect->processReplacing(host.effect, nullptr, outputs, -5);
    EXPECT_EQ(left.back(), -7.0f);
}

TEST(SynthRender, OddBlockSizesAndRatesFromTheHost)
{
    // Block sizes of 0 or less and rates below 1 kHz still render: the tick stays at
    // least a sample long and the queue keeps its room. A rate no audio runs at (0, below
    // 0, NaN, infinite), before the audio starts or while a note sounds, changes nothing:
    // the plug-in keeps its last usable rate (44.1 kHz from construction), and a held
    // note sounds sample for sample as it does there.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float rate; // before the audio starts
        VstIntPtr block;
        std::optional<float> later; // while the note sounds
        double kept;                // the rate the plug-in holds
    };
    for (const Row& r :
         {Row{44100.0f, 0, {}, kRate}, Row{44100.0f, -512, {}, kRate}, Row{500.0f, 64, {}, 500.0},
          Row{2.0e6f, 64, {}, 2.0e6}, Row{44100.0f, std::numeric_limits<VstInt32>::max(), {}, kRate},
          Row{0.0f, 64, {}, kRate}, Row{-1.0f, 64, {}, kRate}, Row{nan, 64, {}, kRate},
          Row{-inf, 64, {}, kRate}, Row{48000.0f, 64, 0.0f, 48000.0}, Row{48000.0f, 64, -1.0f, 48000.0},
          Row{48000.0f, 64, nan, 48000.0}, Row{48000.0f, 64, inf, 48000.0}}) {
        SCOPED_TRACE(testing::Message() << "rate " << r.rate << ", block " << r.block << ", later "
                                        << (r.later ? std::to_string(*r.later) : "none"));
        {
            PluginHost host;
            host.Dispatch(effSetSampleRate, 0, 0, nullptr, r.rate);
            host.Dispatch(effSetBlockSize, 0, r.block);
            host.Dispatch(effMainsChanged, 0, 1);
            std::vector<Midi> many;
            for (int i = 0; i < 3000; ++i) // more than the queue's first room
                many.push_back(NoteOn(i % 300, 40 + i % 40));
            const auto out = host.Render<float>(2000, many, {300});
            EXPECT_TRUE(testsig::allFinite(out.left.data(), 2000));
            EXPECT_GT(testsig::peak(out.left.data(), 2000), 0.01);
        }

        // A held C4, half of it before the later rate and half after.
        constexpr int64_t kHalf = 8000;
        auto heldNote = [&](PluginHost& host, bool sendLater) {
            auto out = host.Render<float>(kHalf, {NoteOn(0, 60)});
            if (sendLater && r.later)
                host.Dispatch(effSetSampleRate, 0, 0, nullptr, *r.later);
            const auto rest = host.Render<float>(kHalf);
            out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
            return out.left;
        };
        PluginHost host;
        host.Dispatch(effSetSampleRate, 0, 0, nullptr, r.rate);
        host.Dispatch(effSetBlockSize, 0, r.block);
        host.Dispatch(effMainsChanged, 0, 1);
        const std::vector<float> out = heldNote(host, true);
        EXPECT_EQ(iplug::IPlugVST::FromAEffect(host.effect)->GetSampleRate(), r.kept);
        PluginHost reference;
        reference.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(r.kept));
        reference.Dispatch(effSetBlockSize, 0, r.block);
        reference.Dispatch(effMainsChanged, 0, 1);
        const std::vector<float> expected = heldNote(reference, false);
        // Sign changes per second of the last half, where a wrong rate shows as a wrong pitch.
        auto crossings = [&](const std::vector<float>& x) {
            int n = 0;
            for (size_t i = kHalf + 1; i < x.size(); ++i)
                n += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
            return static_cast<double>(n) * r.kept / static_cast<double>(kHalf);
        };
        EXPECT_TRUE(out == expected) << "sign changes a second: " << crossings(out) << " against "
                                     << crossings(expected);
    }
}

TEST(SynthRender, PedalHoldsReleasedNotesAndAllNotesOffEndsThem)
{
    const int64_t kWindow = 2048;
    auto level = [&](const std::vector<float>& x, int64_t at) { return Rms(x, at, kWindow); };

    // Pedal down, key up: the note goes on until the pedal comes up.
    {
        PluginHost host;
        host.Start();
        const auto out = host.Render<float>(
            30000, {NoteOn(0, 60), Controller(100, 64, 127), NoteOff(5000, 60), Controller(15000, 64, 0)});
        EXPECT_GT(level(out.left, 10000), 0.02);
        EXPECT_LT(level(out.left, 25000), 1e-4);
    }
    // All notes off (123, and 120) ends held and pedalled notes alike; 121 changes nothing.
    for (const int controller : {123, 120}) {
        PluginHost host;
        host.Start();
        const auto out = host.Render<float>(30000, {NoteOn(0, 60), NoteOn(0, 67), Controller(100, 64, 127),
                                                    NoteOff(200, 67), Controller(5000, 121, 0),
                                                    Controller(15000, controller, 0)});
        EXPECT_GT(level(out.left, 10000), 0.02);
        EXPECT_LT(level(out.left, 25000), 1e-4);
    }
    // All notes off acts when it arrives; a note-on in the same list, still queued, plays.
    {
        PluginHost host;
        host.Start();
        const auto out =
            host.Render<float>(20000, {NoteOn(0, 60), NoteOn(10000, 64), Controller(10000, 123, 0)});
        EXPECT_EQ(LoudestKey(out.left, 14000, 4096, {60, 64}), 64);
        EXPECT_GT(level(out.left, 14000), 0.02);
    }
    // Velocity 0 ends a note like a note-off; any channel plays the same voices.
    {
        PluginHost host;
        host.Start();
        const auto out = host.Render<float>(20000, {{0, 0x95, 60, 100}, {5000, 0x9F, 60, 0}});
        EXPECT_GT(level(out.left, 2000), 0.02);
        EXPECT_LT(level(out.left, 15000), 1e-4);
    }
}

TEST(SynthRender, OneVoiceFallsBackToTheHighestHeldKey)
{
    PluginHost host;
    host.Start();
    host.SetParam(0, VoicesOf(0));
    const int64_t t = 8000;
    const auto out = host.Render<float>(7 * t, {NoteOn(0, 60), NoteOn(t, 64), NoteOn(2 * t, 67),
                                                NoteOff(3 * t, 67), NoteOff(4 * t, 60), NoteOff(5 * t, 64)});
    const std::initializer_list<int> keys = {60, 64, 67};
    EXPECT_EQ(LoudestKey(out.left, 2000, 4096, keys), 60);
    EXPECT_EQ(LoudestKey(out.left, t + 2000, 4096, keys), 64);
    EXPECT_EQ(LoudestKey(out.left, 2 * t + 2000, 4096, keys), 67);
    EXPECT_EQ(LoudestKey(out.left, 3 * t + 2000, 4096, keys), 64); // G up: back to E
    EXPECT_EQ(LoudestKey(out.left, 4 * t + 2000, 4096, keys), 64); // C up: not sounding, only unlisted
    EXPECT_GT(Rms(out.left, 4 * t + 2000, 4096), 0.02);
    EXPECT_LT(Rms(out.left, 6 * t, 4096), 1e-4); // E up: released
}

TEST(SynthRender, VoiceCountAndStealing)
{
    // Two voices, three notes: the third takes the voice of the oldest.
    {
        PluginHost host;
        host.Start();
        host.SetParam(0, VoicesOf(1));
        const auto out = host.Render<float>(16000, {NoteOn(0, 48), NoteOn(1000, 55), NoteOn(4000, 64)});
        const std::vector<float> part(out.left.begin() + 8000, out.left.begin() + 16000);
        const double kept = testsig::magnitudeAt(part, KeyHz(55), kRate);
        EXPECT_GT(kept, 0.02);
        EXPECT_GT(testsig::magnitudeAt(part, KeyHz(64), kRate), 0.02);
        EXPECT_LT(testsig::magnitudeAt(part, KeyHz(48), kRate), kept * 0.2);
    }
    // Choosing the voice count it already has cuts nothing; another count cuts every note.
    {
        PluginHost host;
        host.Start();
        host.SetParam(0, VoicesOf(3));
        host.SendEvents({NoteOn(0, 60)}, 0);
        host.Render<float>(1000);
        host.SetParam(0, VoicesOf(3));
        const auto same = host.Render<float>(4000);
        EXPECT_GT(Rms(same.left, 2000, 2000), 0.02);
        host.SetParam(0, VoicesOf(5));
        const auto cut = host.Render<float>(4000);
        EXPECT_LT(Rms(cut.left, 2000, 2000), 1e-4);
    }
}

// Start frames of the sounding stretches: the first sample after a silence of at least
// a millisecond that rises above the threshold.
std::vector<int64_t> Onsets(const std::vector<float>& x, double threshold = 1e-4)
{
    std::vector<int64_t> onsets;
    int64_t quiet = 1000;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) <= threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= 44)
            onsets.push_back(static_cast<int64_t>(i));
        quiet = 0;
    }
    return onsets;
}

TEST(SynthRender, HostSyncedRepeatFollowsTheHostTempo)
{
    // A held note restarts every host sixteenth, keeping its own place in the period;
    // when the transport stops the restarts go on at the last period.
    struct Row {
        double tempo;
        double startPpq;
        int64_t stopFrame;
    };
    for (const Row& r :
         {Row{120.0, 0.0, -1}, Row{140.0, 0.0, -1}, Row{120.0, 0.3, -1}, Row{97.0, 0.0, 40 * 512}}) {
        SCOPED_TRACE(testing::Message()
                     << r.tempo << " BPM from beat " << r.startPpq << ", stop at " << r.stopFrame);
        PluginHost host;
        host.transport.tempo = r.tempo;
        host.transport.startPpq = r.startPpq;
        host.transport.stopFrame = r.stopFrame;
        host.Start();
        host.SetParam(35, 1.0f);          // Repeat: Host
        host.SetParam(56, 15.0f / 19.0f); // SyncRate 1/16
        host.SetParam(36, 0.5f);          // the gate closes half way through the period
        const auto out = host.Render<float>(60000, {NoteOn(0, 60)}, {512});
        const double period = 60.0 / r.tempo * kRate / 4.0; // 5512.5 samples at 120 BPM
        const auto onsets = Onsets(out.left);
        ASSERT_GE(onsets.size(), static_cast<size_t>(60000 / period));
        EXPECT_EQ(onsets[0], 0);
        // On the grid within a sample (and the sample the onset takes to show).
        for (size_t k = 1; k < onsets.size(); ++k)
            EXPECT_NEAR(static_cast<double>(onsets[k]), static_cast<double>(k) * period, 2.0)
                << "restart " << k;
        // Half of every period sounds.
        EXPECT_GT(Rms(out.left, static_cast<int64_t>(2 * period + 300), 1000), 0.02);
        EXPECT_LT(Rms(out.left, static_cast<int64_t>(2.5 * period + 300), 1000), 1e-4);
    }
}

TEST(SynthRender, HostSyncedRepeatLandsOnTheGridForAnyBlockSize)
{
    // A note held from the first sample restarts on the host's sixteenths (5512.5
    // samples at 120 BPM) within a sample, and every block size gives the same samples.
    // Song position 0 is a position like any other, also with the transport stopped.
    struct Row {
        const char* what;
        bool playing;
        double startPpq;
    };
    const double period = 5512.5;
    for (const Row& r : {Row{"playing from 0", true, 0.0}, Row{"stopped at 0", false, 0.0},
                         Row{"playing from beat 0.3", true, 0.3}}) {
        std::vector<float> reference;
        for (const int block : {512, 37, 1}) {
            SCOPED_TRACE(testing::Message() << r.what << ", blocks of " << block);
            PluginHost host;
            host.transport.playing = r.playing;
            host.transport.startPpq = r.startPpq;
            host.Start(kRate, block);
            host.SetParam(35, 1.0f);          // Repeat: Host
            host.SetParam(56, 15.0f / 19.0f); // SyncRate 1/16
            host.SetParam(36, 0.5f);          // the gate closes half way through the period
            const auto out = host.Render<float>(40000, {NoteOn(0, 60)}, {block});
            const auto onsets = Onsets(out.left);
            ASSERT_EQ(onsets.size(), 8u);
            for (size_t k = 0; k < onsets.size(); ++k)
                EXPECT_NEAR(static_cast<double>(onsets[k]), std::floor(static_cast<double>(k) * period), 1.0)
                    << "restart " << k;
            // The first gate is as long as every other.
            EXPECT_LT(Rms(out.left, static_cast<int64_t>(0.5 * period + 300), 1000), 1e-4);
            if (reference.empty())
                reference = out.left;
            else
                EXPECT_EQ(out.left, reference);
        }
    }
}

TEST(SynthRender, ResetSilencesAndTheCutoffSweepsDownFromOpen)
{
    PluginHost host;
    host.Start();
    host.SetParam(28, 0.3f); // a dark cutoff
    host.SendEvents({NoteOn(0, 60)}, 0);
    const auto before = host.Render<float>(8000);
    EXPECT_GT(Rms(before.left, 6000, 2000), 0.005);

    // A reset at the same rate still forgets every note.
    host.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    const auto silent = host.Render<float>(2000);
    EXPECT_EQ(testsig::peak(silent.left.data(), 2000), 0.0);

    // The next activation sweeps the cutoff from fully open to its value in 100 ticks.
    host.Dispatch(effMainsChanged, 0, 0);
    host.Dispatch(effMainsChanged, 0, 1);
    host.SendEvents({NoteOn(0, 60)}, 0);
    const auto sweep = host.Render<float>(12000);
    const double early = Rms(sweep.left, 441, 882);
    const double late = Rms(sweep.left, 6000, 4000);
    EXPECT_GT(early, 1.2 * late);
    EXPECT_NEAR(late, Rms(before.left, 4000, 4000), 0.1 * late);
}

TEST(SynthRender, NormalModeNeverRepeats)
{
    PluginHost host;
    host.Start();
    host.SetParam(56, 1.0f); // a fast SyncRate, which Normal mode ignores
    const auto out = host.Render<float>(30000, {NoteOn(0, 60)});
    EXPECT_EQ(Onsets(out.left).size(), 1u);
}

} // namespace
