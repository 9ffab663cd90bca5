// vsthost end to end on Linux through the probe plug-in: what the host reports and
// delivers (audio, MIDI, time info, calls, chunks) and how it refuses what is broken.
#include "host_runner.h"
#include "vst2_abi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Normalised values that select the probe's views of its right output.
enum class View { Pass, Events, Position, Tempo, Ppq, Bar, TimeSig, Flags, Frames, Call };

// Each view's index k maps to (k + 0.5) / 10, the middle of its tenth of the range. For example,
// Pass is 0.05, Events 0.15 and Call 0.95; the last matches the "value 0.95 display Call" expected
// later.
std::string view(View v)
{
    return "--param View=" + std::to_string((static_cast<int>(v) + 0.5) / 10.0);
}

class VstHost : public HostRunner
{
protected:
    // Wrapped in single quotes, as the plug-in paths in the other command lines are.
    std::string probe() const { return std::string("'") + PROBE_PATH + "'"; }

    // Stereo input: seeded noise on the left, a sine on the right, so a swap shows.
    vsthost::Audio writeInput(const std::string& name, int frames, double rate = 44100.0,
                              vsthost::SampleFormat format = vsthost::SampleFormat::Float32) const
    {
        vsthost::Audio a;
        a.sampleRate = rate;
        a.channels.assign(2, std::vector<double>(static_cast<size_t>(frames)));
        // Xorshift32 with seed 7, so every call with the same length writes the same file.
        std::uint32_t s = 7;
        for (int i = 0; i < frames; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Multiples of 2^-15 so every format holds them exactly.
            a.channels[0][static_cast<size_t>(i)] =
                std::floor((s / 4294967296.0 * 2.0 - 1.0) * 16384.0) / 32768.0;
            // Amplitude 0.5 with a period of 2π / 0.05, about 125.7 frames, rounded to the same
            // 2^-15 grid as the left channel.
            a.channels[1][static_cast<size_t>(i)] = std::round(16384.0 * std::sin(0.05 * i)) / 32768.0;
        }
        // The returned audio holds the values as written. Tests compare renders directly against
        // it instead of reading in.wav back.
        writeAudio(name, a, format);
        return a;
    }

    // The right output of a render of the probe.
    std::vector<double> right(const std::string& args, const std::string& name = "out.wav") const
    {
        ok("render " + probe() + " -o " + path(name) + " " + args);
        vsthost::Audio a = readAudio(name);
        // An output that is not stereo gives an empty vector. The callers' size asserts then fail
        // instead of indexing past the end.
        return a.channels.size() == 2 ? a.channels[1] : std::vector<double>{};
    }
};

double eventCode(unsigned status, unsigned d1, unsigned d2)
{
    // Packs the status and both data bytes into a 24-bit integer and divides by 2^24, giving [0,
    // 1). A float's 24-bit significand holds every such value exactly, so EXPECT_EQ can compare
    // the probe's output without tolerance. Note on arguments: the second and third arguments are
    // the two data bytes; for a note-on they are the note and velocity, e.g. 60 and 100 with
    // status 0x90.
    return static_cast<float>((status << 16 | d1 << 8 | d2) / 16777216.0);
}

} // namespace

TEST_F(VstHost, HelpDescribesTheCommands)
{
    const RunResult r = ok("--help");
    for (const char* text : {"vsthost info <plugin>", "vsthost render <plugin>", "vsthost chunk get",
                             "vsthost bench <plugin>", "--log-callbacks", "--play-at", "Event files"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(VstHost, InfoShowsIdentityPinsProgramsAndDisplayTexts)
{
    // Program 1 and Latency 0.25 are set before the report, and 0.25 shows up as 250 samples both
    // in the latency line and in the parameter's display. The Gain texts (-6.02 dB at 0.25, +6.02
    // dB at 1) show that normalized gain v is an amplitude of 2v.
    const RunResult r = ok("info " + probe() + " --program 1 --param Latency=0.25 --at 0,0.25,1");
    for (const char* line : {
             "effect name:    \"Suite Probe\"\n",
             "vendor:         \"Plug-in Suite Tests\"\n",
             "product:        \"Suite Test Probe\"\n",
             "vendor version: 1000\n",
             "unique id:      'SPrb' (1397781090)\n",
             "vst version:    2400\n",
             "category:       Effect (1)\n",
             "flags:          0x00001030 CanReplacing ProgramChunks CanDoubleReplacing\n",
             "inputs:         2\noutputs:        2\nlatency:        250\ntail:           0\n",
             "input pins:\n  0: label \"Probe In 1\" short \"In1\" flags 0x3 (active stereo) arrangement 1\n"
             "  1: label \"Probe In 2\" short \"In2\" flags 0x1 (active) arrangement 1\n",
             "  receiveVstMidiEvent: 1\n",
             "programs:       2 (current 1)\n  0: \"Probe A\"\n  1: \"Probe B\"\n",
             "parameters:     3\n  0: name \"Gain\" label \"dB\" value 0.5 display \"0.00\"\n"
             "     at 0: \"-inf\"\n     at 0.25: \"-6.02\"\n     at 1: \"6.02\"\n",
             "     at 1: \"Call\"\n",
             "  2: name \"Latency\" label \"smp\" value 0.25 display \"250\"\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << r.out;
}

TEST_F(VstHost, RenderScalesTheInputAndKeepsChannelsFormatAndLength)
{
    for (auto format :
         {vsthost::SampleFormat::Float32, vsthost::SampleFormat::Pcm16, vsthost::SampleFormat::Pcm24}) {
        const vsthost::Audio in = writeInput("in.wav", 3000, 48000.0, format);
        // Gain 0.25 is an amplitude of 0.5, so each output channel must equal the input halved,
        // exactly, in each of the three input formats.
        ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("out.wav") + " --param Gain=0.25");
        const vsthost::Audio out = readAudio("out.wav");
        // The output keeps the input's sample rate of 48 kHz rather than a default.
        EXPECT_EQ(out.sampleRate, 48000.0);
        ASSERT_EQ(out.channels.size(), 2u);
        for (int c = 0; c < 2; ++c) {
            std::vector<double> half = in.channels[static_cast<size_t>(c)];
            for (double& x : half)
                x *= 0.5;
            EXPECT_EQ(out.channels[static_cast<size_t>(c)], half) << "channel " << c;
        }
    }
    // A tail adds silence; a length cuts.
    ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("out.wav") + " --tail 10ms");
    vsthost::Audio out = readAudio("out.wav");
    // 10 ms at 48000 Hz is 480 frames: 3000 + 480 = 3480. The final frame lies in the silent tail.
    ASSERT_EQ(out.frames(), 3480u);
    EXPECT_EQ(out.channels[0][3479], 0.0);
    ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("out.wav") + " --length 1000");
    EXPECT_EQ(readAudio("out.wav").frames(), 1000u);
}

TEST_F(VstHost, BlockPatternsGiveTheSameSamples)
{
    writeInput("in.wav", 5000);
    // One script with every event kind and transport change. Events sit at block edges (4095/4096
    // for 4096-frame blocks) and on the last frame, 4999.
    writeText("events.txt", "@0 on 1 60 100\n@37 cc 1 1 5\n@38 off 1 60\n@550 bend 2 100\n"
                            "@1000 tempo 90\n@1200 stop\n@1300 program 1 3\n@1500 play\n@2000 timesig 5/8\n"
                            "@4095 raw 0xF8\n@4096 sysex 0xF0 1 2 3 0xF7\n@4999 on 16 127 127\n");
    // For each view, the first block pattern's output becomes the reference, and the three other
    // patterns must match it exactly.
    for (View v : {View::Pass, View::Events, View::Position, View::Tempo, View::TimeSig}) {
        std::vector<double> reference;
        // "1" processes a single frame per call, the finest split the host can make.
        for (const char* blocks : {"4096", "1,37,513", "64", "1"}) {
            const std::vector<double> r = right("-i " + path("in.wav") + " -e " + path("events.txt") +
                                                " --block " + blocks + " " + view(v) + " --param Gain=0.3");
            ASSERT_EQ(r.size(), 5000u);
            if (reference.empty())
                reference = r;
            else
                EXPECT_EQ(r, reference) << "view " << static_cast<int>(v) << ", blocks " << blocks;
        }
    }
    // The left output is the same whatever the view.
    const vsthost::Audio a = readAudio("out.wav");
    // a holds the last render of the loop: TimeSig view, one-frame blocks, with events. Its left
    // output must equal a render with no events and no View setting.
    ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("pass.wav") + " --param Gain=0.3");
    EXPECT_EQ(readAudio("pass.wav").channels[0], a.channels[0]);
}

TEST_F(VstHost, FramesViewShowsTheBlockSizesOfThePattern)
{
    // In this view, each frame of the right output holds the size of the block it was processed
    // in.
    const std::vector<double> r = right("--length 1200 --block 1,37,513 " + view(View::Frames));
    std::vector<double> expected;
    const int pattern[] = {1, 37, 513};
    // Repeats 1, 37, 513 until 1200 frames are covered, cutting the last block short. Two rounds
    // make 1102 frames, then 1 and 37 bring it to 1140, and the final 513 is cut to 60.
    for (int k = 0; expected.size() < 1200; ++k) {
        const int n = std::min(pattern[k % 3], 1200 - static_cast<int>(expected.size()));
        // A block of n frames contributes n copies of the value n.
        expected.insert(expected.end(), static_cast<size_t>(n), n);
    }
    EXPECT_EQ(r, expected);
}

TEST_F(VstHost, PrecisionLevelAndStartProcessReachThePlugIn)
{
    // Call view: 32 or 64 for the entry, +100 after effStartProcess, +1000 * process level.
    const struct {
        const char* args;
        double expected;
    } cases[] = {
        {"", 2032.0},
        {"--double", 2064.0},
        {"--offline", 4032.0},
        {"--double --start-process", 2164.0},
    };
    for (const auto& c : cases) {
        const std::vector<double> r = right(std::string("--length 300 ") + view(View::Call) + " " + c.args);
        ASSERT_EQ(r.size(), 300u);
        // Checking the first and last frames shows the value holds through the whole render, not
        // only at its start.
        EXPECT_EQ(r.front(), c.expected) << c.args;
        EXPECT_EQ(r.back(), c.expected) << c.args;
    }
    writeInput("in.wav", 2000);
    ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("single.wav") + " --param Gain=0.25");
    ok("render " + probe() + " -i " + path("in.wav") + " -o " + path("double.wav") +
       " --param Gain=0.25 --double --output-format f64");
    // Inputs are multiples of 2^-15, so halving them is exact in both precisions. The two files
    // must match sample for sample.
    EXPECT_EQ(readAudio("single.wav").channels, readAudio("double.wav").channels);
}

TEST_F(VstHost, MidiEventsArriveAtTheirFrames)
{
    // A time without @ counts from the previous event: 100 + 0.01 s × 44100 = 541. With @ it is an
    // absolute frame. Channels 1 to 16 appear as 0 to 15 in the status's low nibble.
    writeText("events.txt", "100 on 1 60 100\n"
                            "0.01s cc 2 1 64\n"   // frame 541
                            "@1000 bend 3 -1\n"   // 8191: lsb 127, msb 63
                            "@1023 program 4 7\n" // the last frame of a 1024 block
                            "@1024 off 1 60 0\n"
                            "@2000 raw 0xF8\n"
                            "@2500 sysex 0xF0 0x7E 0x7F 0x06 0x01 0xF7\n");
    // Every listed frame carries its event's code; the two channel-mapping examples are channel
    // 2's cc as 0xB1 and channel 4's program change as 0xC3.
    const std::map<size_t, double> expected = {
        {100, eventCode(0x90, 60, 100)}, {541, eventCode(0xB1, 1, 64)},  {1000, eventCode(0xE2, 127, 63)},
        {1023, eventCode(0xC3, 7, 0)},   {1024, eventCode(0x80, 60, 0)}, {2000, eventCode(0xF8, 0, 0)},
        {2500, eventCode(0xF0, 0, 6)},
    };
    // With 1024-frame blocks, frames 1023 and 1024 fall on the last frame of one block and the
    // first of the next. The odd pattern puts the events elsewhere within blocks.
    for (const char* blocks : {"1024", "1,37,513"}) {
        const std::vector<double> r =
            right("-e " + path("events.txt") + " --length 3000 --block " + blocks + " " + view(View::Events));
        ASSERT_EQ(r.size(), 3000u);
        for (size_t i = 0; i < r.size(); ++i) {
            const auto it = expected.find(i);
            // Every frame with no event must read exactly 0.
            EXPECT_EQ(r[i], it == expected.end() ? 0.0 : it->second)
                << "frame " << i << ", blocks " << blocks;
        }
    }
}

TEST_F(VstHost, TempoAndTransportScriptReachesThePlugIn)
{
    writeText("script.txt", "@2000 tempo 60\n@3000 timesig 3/4\n@4000 stop\n@4500 play\n");
    // Playback starts at frame 1000 in 500-frame blocks. Each script change therefore takes effect
    // at a block start.
    const std::string common =
        "-e " + path("script.txt") + " --length 6000 --block 500 --tempo 120 --timesig 4/4 --play-at 1000 ";
    const double rate = 44100.0;
    // Quarter notes at frame f: 2 / rate per frame at 120 bpm, 1 / rate at 60 bpm, and none while
    // stopped (4000 to 4500). For example, ppq(3000) = 2000/44100 + 1000/44100, about 0.068.
    auto ppq = [&](double f) {
        if (f <= 1000)
            return 0.0;
        if (f <= 2000)
            return (f - 1000) * 2.0 / rate;
        if (f <= 4000)
            return 1000 * 2.0 / rate + (f - 2000) / rate;
        if (f <= 4500)
            return 1000 * 2.0 / rate + 2000 / rate;
        return 1000 * 2.0 / rate + 2000 / rate + (f - 4500) / rate;
    };
    const auto flags = right(common + view(View::Flags), "flags.wav");
    const auto tempo = right(common + view(View::Tempo), "tempo.wav");
    const auto sig = right(common + view(View::TimeSig), "sig.wav");
    const auto pos = right(common + view(View::Position), "pos.wav");
    const auto quarters = right(common + view(View::Ppq), "ppq.wav");
    const auto bar = right(common + view(View::Bar), "bar.wav");
    ASSERT_EQ(flags.size(), 6000u);
    // Tempo and time signature are valid in every block, whether playing or not.
    const int valid = kVstTempoValid | kVstTimeSigValid;
    for (int f = 0; f < 6000; ++f) {
        const size_t i = static_cast<size_t>(f);
        int expectFlags = valid;
        if (f >= 1000 && f < 4000)
            expectFlags |= kVstTransportPlaying;
        if (f >= 4500)
            expectFlags |= kVstTransportPlaying;
        // The changed flag covers the whole block in which the play state changed. Play at 1000
        // marks block 1000 to 1499; stop at 4000 and play at 4500 mark 4000 to 4999.
        if ((f >= 1000 && f < 1500) || (f >= 4000 && f < 5000))
            expectFlags |= kVstTransportChanged;
        ASSERT_EQ(flags[i], expectFlags) << "frame " << f;
        ASSERT_EQ(tempo[i], f < 2000 ? 120.0 : 60.0) << "frame " << f;
        // The view encodes numerator × 100 + denominator, so 4/4 is 404 and 3/4 is 304.
        ASSERT_EQ(sig[i], f < 3000 ? 404.0 : 304.0) << "frame " << f;
        // The position counts from the play point at 1000, stands at 3000 while stopped, and then
        // resumes: 4500 - 1500 = 3000.
        const double samplePos = f < 1000 ? 0.0 : f < 4000 ? f - 1000.0 : f < 4500 ? 3000.0 : f - 1500.0;
        ASSERT_EQ(pos[i], samplePos) << "frame " << f;
        // Quarter positions are expected at the block's first frame. Every frame of a 500-frame
        // block carries the same value.
        const int blockStart = f / 500 * 500;
        ASSERT_NEAR(quarters[i], ppq(blockStart), 1e-6) << "frame " << f;
        // The bar start stays at 0 until the 3/4 change at 3000. From then on it is the quarter
        // position of that change.
        ASSERT_NEAR(bar[i], f < 3000 ? 0.0 : ppq(3000), 1e-6) << "frame " << f;
    }
}

TEST_F(VstHost, BarStartFollowsThePositionAndSignature)
{
    // At 120 bpm one second is two quarters. 3 s is quarter 6: bar 4 in 4/4, bar 6 in 3/4. 2.9 s
    // is 5.8 (bar 4); 1.9 s is 3.8 (bar 0). 2 s is quarter 4, and 6/8 bars last three quarters, so
    // the bar starts at 3.
    const struct {
        const char* position;
        const char* signature;
        double bar;
    } cases[] = {{"3s", "4/4", 4.0},
                 {"3s", "3/4", 6.0},
                 {"2.9s", "4/4", 4.0},
                 {"1.9s", "4/4", 0.0},
                 {"2s", "6/8", 3.0}};
    for (const auto& c : cases) {
        const auto r = right(std::string("--length 10 --tempo 120 --position ") + c.position + " --timesig " +
                             c.signature + " " + view(View::Bar));
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], c.bar) << c.position << " " << c.signature;
    }
}

TEST_F(VstHost, ChunksRoundTripThroughFilesAndRenders)
{
    // Bank form: program 1 with a changed gain.
    RunResult r = ok("chunk get " + probe() + " " + path("bank.bin") + " --program 1 --param Gain=0.2");
    EXPECT_NE(r.out.find("bank chunk: 88 bytes"), std::string::npos) << r.out;
    r = ok("chunk set " + probe() + " " + path("bank.bin"));
    EXPECT_NE(r.out.find("effSetChunk answered 1"), std::string::npos) << r.out;
    // The bank chunk restores the current program as well as the gain that was changed.
    EXPECT_NE(r.out.find("program:        1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("name \"Gain\" label \"dB\" value 0.2 "), std::string::npos) << r.out;

    // Loaded before a render and saved after it, the chunk comes back unchanged.
    ok("render " + probe() + " --length 100 -o " + path("out.wav") + " --load-chunk " + path("bank.bin") +
       " --save-chunk " + path("again.bin"));
    // A chunk loaded before a render and saved after it must come back byte for byte.
    EXPECT_EQ(readText(path("again.bin")), readText(path("bank.bin")));

    // Program form, into the current program.
    r = ok("chunk get " + probe() + " " + path("prog.bin") + " --chunk-kind program " + view(View::Call));
    EXPECT_NE(r.out.find("program chunk: 48 bytes"), std::string::npos) << r.out;
    r = ok("chunk set " + probe() + " " + path("prog.bin") + " --chunk-kind program");
    // The View value of 0.95 (Call), set when the program chunk was taken, returns when the chunk
    // is set into a fresh instance.
    EXPECT_NE(r.out.find("name \"View\" label \"\" value 0.95 display \"Call\""), std::string::npos) << r.out;

    // A chunk of the wrong form or cut short is refused and changes nothing.
    for (const std::string& args :
         {"chunk set " + probe() + " " + path("prog.bin"), "chunk set " + probe() + " " + path("cut.bin")}) {
        // cut.bin is rewritten before each run from the first 80 of the bank's 88 bytes. In the
        // first case, the program chunk is given where a bank is expected.
        writeText("cut.bin", readText(path("bank.bin")).substr(0, 80));
        r = ok(args);
        EXPECT_NE(r.out.find("effSetChunk answered 0"), std::string::npos) << args << "\n" << r.out;
        // Program 0 and gain 0.5 are the defaults, showing that the refused chunk left nothing
        // changed.
        EXPECT_NE(r.out.find("program:        0\n"), std::string::npos) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("name \"Gain\" label \"dB\" value 0.5 "), std::string::npos) << args << "\n"
                                                                                          << r.out;
    }
}

TEST_F(VstHost, CallbackLogRecordsCallsArgumentsAndAnswers)
{
    // A cc at frame 300 falls inside the block that starts at 256. The parameter change at 512
    // starts the third block.
    writeText("events.txt", "@300 cc 1 7 64\n@512 param Latency=0.1\n");
    ok("render " + probe() + " -o " + path("out.wav") + " -e " + path("events.txt") +
       " --length 1024 --rate 48000 --block 256 --program 1 --can-do sizeWindow --log-callbacks " +
       path("log.txt") + " " + view(View::Tempo));
    const std::string log = readText(path("log.txt"));
    // rfind with position 0 only matches at the very start, so the version query must be the first
    // logged call.
    EXPECT_EQ(log.rfind("audioMasterVersion index=0 value=0 opt=0 -> 2400\n", 0), 0u) << log;
    // value=1024 is kVstTempoValid. 0x403 adds playing and changed in the first block, and 0x402
    // keeps only playing afterwards. opt 0.503937 is 64/127, the cc value. Calls made during
    // processing log the frame of their block.
    for (const char* line : {
             "audioMasterGetVendorString index=0 value=0 opt=0 -> 1 \"Plug-in Suite\"\n",
             "audioMasterGetProductString index=0 value=0 opt=0 -> 1 \"vsthost\"\n",
             "audioMasterGetVendorVersion index=0 value=0 opt=0 -> 1000\n",
             "audioMasterCanDo index=0 value=0 opt=0 -> 1 \"sendVstTimeInfo\"\n",
             "audioMasterCanDo index=0 value=0 opt=0 -> 1 \"sizeWindow\"\n",
             "audioMasterUpdateDisplay index=0 value=0 opt=0 -> 1\n",
             "audioMasterWantMidi index=0 value=1 opt=0 -> 1\n",
             "audioMasterGetSampleRate index=0 value=0 opt=0 -> 48000\n",
             "audioMasterGetBlockSize index=0 value=0 opt=0 -> 256\n",
             "audioMasterGetTime index=0 value=1024 opt=0 frame=0 -> flags=0x403\n",
             "audioMasterGetTime index=0 value=1024 opt=0 frame=256 -> flags=0x402\n",
             "audioMasterBeginEdit index=0 value=0 opt=0 frame=256 -> 1\n"
             "audioMasterAutomate index=0 value=0 opt=0.503937 frame=256 -> 1\n"
             "audioMasterEndEdit index=0 value=0 opt=0 frame=256 -> 1\n",
             "audioMasterIOChanged index=0 value=0 opt=0 -> 1\n"
             "audioMasterGetTime index=0 value=1024 opt=0 frame=512 -> flags=0x402\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << log;
    size_t times = 0;
    for (size_t at = log.find("audioMasterGetTime"); at != std::string::npos;
         at = log.find("audioMasterGetTime", at + 1))
        ++times;
    // One time query per 256-frame block: 1024 / 256 = 4.
    EXPECT_EQ(times, 4u);
}

namespace {

// What "vsthost bench" printed, as numbers.
struct BenchReport {
    // Channels counted for the per-channel figure. It stays 0 if no line matched.
    int counted = 0;
    std::vector<double> repeats;
    double best = 0.0, median = 0.0, perChannelBest = 0.0;
    // One entry per output, kept as text so that "-inf" survives alongside numbers.
    std::vector<std::string> peaks; // dBFS per output, "-inf" for silence
};

BenchReport parseBench(const std::string& out)
{
    BenchReport b;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        double x = 0.0, y = 0.0;
        int n = 0;
        // Each line is tried against the patterns in order, and lines matching none are ignored.
        // %*d skips the input and output counts.
        if (std::sscanf(line.c_str(), "channels: %*d inputs, %*d outputs; %d counted", &n) == 1)
            b.counted = n;
        else if (std::sscanf(line.c_str(), "repeat %d %lf x real time", &n, &x) == 2)
            b.repeats.push_back(x);
        else if (std::sscanf(line.c_str(), "x_realtime: %lf best, %lf median", &x, &y) == 2)
            b.best = x, b.median = y;
        else if (std::sscanf(line.c_str(), "per channel: %lf best", &x) == 1)
            b.perChannelBest = x;
        else if (line.rfind("output peak:", 0) == 0) {
            // 12 is the length of "output peak:". The words after it, up to "dBFS", are the
            // per-output peaks.
            std::istringstream words(line.substr(12));
            for (std::string w; words >> w && w != "dBFS";)
                b.peaks.push_back(w);
        }
    }
    return b;
}

} // namespace

// The bench times whole blocks and reports the repeats, their best and median, the
// multiple per counted channel and the peaks that show what reached the outputs: the
// held chord's note-ons reach the plug-in before the timing starts.
TEST_F(VstHost, BenchReportsMultiplesChannelsAndWhatPlayed)
{
    // Three repeats give a median apart from the best. The 1024 warm-up frames are set before
    // timing.
    const std::string common = "bench " + probe() + " --rate 48000 --seconds 0.02 --repeat 3 --warmup 1024 ";
    const struct {
        std::string args;
        int counted;
        bool rightSilent;
    } cases[] = {
        {"", 2, false},                                       // Pass view: both inputs come back
        {"--channels 1", 1, false},                           // counted as asked
        {view(View::Events), 2, true},                        // no events, nothing on the right
        {view(View::Events) + " --notes 60,64,67", 2, false}, // the note-ons show on the right
    };
    // Each case is checked for the channel count, the repeat statistics and which outputs carried
    // sound.
    for (const auto& c : cases) {
        const RunResult r = ok(common + c.args);
        const BenchReport b = parseBench(r.out);
        SCOPED_TRACE(c.args + "\n" + r.out);
        EXPECT_EQ(b.counted, c.counted);
        ASSERT_EQ(b.repeats.size(), 3u);
        // Best is the largest multiple of real time among the repeats, not their mean.
        EXPECT_EQ(b.best, *std::max_element(b.repeats.begin(), b.repeats.end()));
        EXPECT_LE(b.median, b.best);
        // The probe does next to nothing: far faster than real time, but not absurdly so.
        EXPECT_GT(b.median, 10.0);
        EXPECT_LT(b.best, 1e7);
        // The per-channel figure is best × counted, within 0.1 per counted channel.
        EXPECT_NEAR(b.perChannelBest, b.best * c.counted, 0.1 * c.counted);
        ASSERT_EQ(b.peaks.size(), 2u);
        // The noise loop swings up to full scale.
        EXPECT_GT(std::stod(b.peaks[0]), -3.0);
        EXPECT_LE(std::stod(b.peaks[0]), 0.0);
        // The right output is "-inf" exactly when the case expects silence.
        EXPECT_EQ(b.peaks[1] == "-inf", c.rightSilent);
    }
}

TEST_F(VstHost, BrokenPlugInsAndBadInputFailCleanly)
{
    writeText("not-a-plugin.so", "hello");
    writeText("bad-events.txt", "0 on 1 60 100\n0 on 1 60 300\n");
    writeText("unknown-param.txt", "0 on 1 60 100\n10 param Nope=1\n");
    writeInput("in.wav", 100);
    // A WAV file cut to its first 500 bytes, so its data ends before its header says it should.
    writeText("cut.wav", readText(path("in.wav")).substr(0, 500));
    const std::string out = " -o " + path("out.wav");
    // Failures while running exit with 1 and usage errors with 2. Each case also names text that
    // stderr must contain.
    const struct {
        std::string args;
        std::string env;
        int exitCode;
        std::string message;
    } cases[] = {
        {"info " + path("missing.so"), "", 1, "cannot load"},
        {"info " + path("not-a-plugin.so"), "", 1, "cannot load"},
        {std::string("info ") + NOENTRY_PATH, "", 1, "exports neither VSTPluginMain nor main"},
        {"info " + probe(), "SUITE_PROBE_FAULT=null-record", 1, "returned no effect"},
        {"info " + probe(), "SUITE_PROBE_FAULT=bad-magic", 1, "magic 0x4E6F7065, not 'VstP'"},
        {"info " + probe(), "SUITE_PROBE_FAULT=absurd-io", 1, "2 inputs and 100000 outputs"},
        {"info " + probe(), "SUITE_PROBE_FAULT=null-dispatcher", 1, "no dispatcher"},
        {"info " + probe() + " --host-version 0", "", 1, "returned no effect (host version 0)"},
        {"render " + probe() + " --double --length 10" + out, "SUITE_PROBE_FAULT=no-double", 1,
         "cannot process in double precision"},
        {"render " + probe() + " --length 10 --param Nope=1" + out, "", 1, "no parameter named 'Nope'"},
        {"render " + probe() + " --length 10 --param 3=1" + out, "", 1, "out of range"},
        {"render " + probe() + " --length 10 --program 2" + out, "", 1, "program 2 is out of range"},
        {"render " + probe() + " -e " + path("bad-events.txt") + out, "", 1,
         "bad-events.txt: line 2: velocity"},
        {"render " + probe() + " -e " + path("unknown-param.txt") + out, "", 1,
         "unknown-param.txt: line 2: no parameter named 'Nope'"},
        {"render " + probe() + " -i " + path("cut.wav") + out, "", 1, "truncated"},
        {"render " + probe() + " -i " + path("in.wav") + out + " --load-chunk " + path("missing.bin"), "", 1,
         "cannot open"},
        {"chunk set " + probe() + " " + path("missing.bin"), "", 1, "cannot open"},
        {"render " + probe() + " -i " + path("in.wav"), "", 2, "needs --output"},
        {"render " + probe() + out, "", 2, "nothing to render"},
        {"render " + probe() + " --length 10 --block 0" + out, "", 2, "--block"},
        {"render " + probe() + " --length 10 --tempo 0" + out, "", 2, "--tempo"},
        {"render " + probe() + " --length 10 --frobnicate" + out, "", 2, "unknown option --frobnicate"},
        {"bench " + probe() + " --seconds 0", "", 2, "--seconds"},
        {"bench " + probe() + " --repeat 1.5", "", 2, "--repeat"},
        {"bench " + probe() + " --notes 60,128", "", 2, "--notes"},
        {"bench " + probe() + " --channels 0", "", 2, "--channels"},
        {"bench " + probe() + " --param 3=1", "", 1, "out of range"},
        {"bench", "", 2, "one plug-in"},
        {"info", "", 2, "one plug-in"},
        {"mix " + probe(), "", 2, "unknown command 'mix'"},
    };
    for (const auto& c : cases) {
        // Removing out.wav first means the check below sees only what this case wrote.
        fs::remove(path("out.wav"));
        // run rather than ok, since these commands are expected to fail. SUITE_PROBE_FAULT selects
        // a fault for the probe to act out.
        const RunResult r = run(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.env << " " << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.env << " " << c.args << "\n" << r.err;
        // A failed command must leave no output file behind.
        EXPECT_FALSE(fs::exists(path("out.wav"))) << c.args;
    }
}
