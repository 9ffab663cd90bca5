// The synthesizer end to end through the command-line host: identity and parameter
// texts, a MIDI phrase rendered in both precisions, host chunks in files, and the
// host-synced repeat at a scripted tempo.
#include "host_runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class SynthHost : public HostRunner
{
protected:
    static std::string plugin() { return "'" HALVORIK_PATH "'"; }

    static double peak(const std::vector<double>& x)
    {
        double p = 0.0;
        for (double v : x)
            p = std::max(p, std::fabs(v));
        return p;
    }
};

const char* const kPhrase = R"(# chords over a bass line, a lead with bend and mod wheel
0      on 1 48 100
0      on 1 60 80
0      on 1 64 80
0      on 1 67 80
0.25s  on 2 72 110
0.1s   cc 1 1 80
0.1s   bend 2 2048
0.2s   bend 2 0
0.1s   off 2 72
0      off 1 60
0      off 1 64
0      off 1 67
0      on 1 65 80
0      on 1 69 80
0.5s   off 1 65
0      off 1 69
0      off 1 48
)";

TEST_F(SynthHost, InfoShowsIdentityAndParameterTexts)
{
    const RunResult r = ok("info " + plugin() + " --at 0,0.5,1");
    for (const char* line :
         {"effect name:    \"Halvorik\"", "vendor:         \"Tarnwick Music\"", "product:        \"\"",
          "vendor version: 10204", "unique id:      'vxkq'", "category:       Synth (2)",
          // No editor is advertised where it cannot appear in a window.
          "flags:          0x00001130 CanReplacing ProgramChunks IsSynth CanDoubleReplacing",
          "inputs:         0", "outputs:        2", "programs:       64 (current 0)", "label \"Halvorik \"",
          "0: name \"Voices\" label \"\" value 0 display \"1\"", "     at 0.5: \"8\"",
          "33: name \"LFO Frq\" label \"\" value 0.484254 display \"5.500\"",
          "56: name \"SyncRate\" label \"\" value 0.789474 display \"1/16\""})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST_F(SynthHost, RendersAPhraseInBothPrecisions)
{
    writeText("phrase.txt", kPhrase);
    ok("render " + plugin() + " -e " + path("phrase.txt") + " -o " + path("float.wav") +
       " --tail 0.5s --param Voices=0.5 --block 1,37,513");
    ok("render " + plugin() + " -e " + path("phrase.txt") + " -o " + path("double.wav") +
       " --tail 0.5s --param Voices=0.5 --block 1,37,513 --double --output-format f64");
    const vsthost::Audio f = readAudio("float.wav");
    const vsthost::Audio d = readAudio("double.wav");
    ASSERT_EQ(f.channels.size(), 2u);
    ASSERT_EQ(d.channels.size(), 2u);
    EXPECT_EQ(f.channels[0].size(), static_cast<size_t>(1.75 * 44100 + 1));
    EXPECT_EQ(f.channels[0], f.channels[1]);
    EXPECT_EQ(d.channels[0], d.channels[1]);
    EXPECT_GT(peak(f.channels[0]), 0.1);
    double worst = 0.0;
    for (size_t i = 0; i < f.channels[0].size(); ++i)
        worst = std::max(worst, std::fabs(f.channels[0][i] - d.channels[0][i]));
    EXPECT_LT(worst, 1e-5);
}

TEST_F(SynthHost, ChunksInFiles)
{
    // The size of a bank chunk follows the names of the factory programs: 64 programs,
    // each a name, a flag and a 480-byte state, behind the 8-byte header.
    auto bankBytes = [](const std::string& out) {
        const size_t at = out.find("bank chunk: ");
        return at == std::string::npos ? 0L : std::strtol(out.c_str() + at + 12, nullptr, 10);
    };
    RunResult r = ok("chunk get " + plugin() + " " + path("bank.bin") + " --program 3 --param Volume=0.8");
    const long plain = bankBytes(r.out);
    EXPECT_GT(plain, 8 + 64 * (4 + 1 + 480)) << r.out;
    EXPECT_EQ(static_cast<long>(readText(path("bank.bin")).size()), plain);
    // A host with the vendor callbacks keeps the current program behind the bank.
    const std::string vendor = " --can-do NIMKPIVendorSpecificCallbacks";
    r = ok("chunk get " + plugin() + " " + path("vendor.bin") + " --program 3 --param Volume=0.8" + vendor);
    EXPECT_EQ(bankBytes(r.out), plain + 4) << r.out;
    r = ok("chunk set " + plugin() + " " + path("vendor.bin") + vendor);
    EXPECT_NE(r.out.find("effSetChunk answered 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("program:        3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4: name \"Volume\" label \"\" value 0.8 display \"0.80\""), std::string::npos)
        << r.out;

    r = ok("chunk get " + plugin() + " " + path("program.bin") + " --chunk-kind program --param Drive=0.25");
    EXPECT_NE(r.out.find("program chunk: 488 bytes"), std::string::npos) << r.out;
    r = ok("chunk set " + plugin() + " " + path("program.bin") + " --chunk-kind program");
    EXPECT_NE(r.out.find("display \"0.250\""), std::string::npos) << r.out;

    // A bank cut short is refused and changes nothing.
    const std::string bank = readText(path("bank.bin"));
    writeText("cut.bin", bank.substr(0, 5000));
    r = ok("chunk set " + plugin() + " " + path("cut.bin") + " --param Volume=0.3");
    EXPECT_NE(r.out.find("effSetChunk answered 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("display \"0.30\""), std::string::npos) << r.out;
}

TEST_F(SynthHost, HostRepeatFollowsTheScriptedTempo)
{
    // A held note in Host repeat mode restarts every sixteenth: 5512.5 frames at
    // 120 BPM, then 4410 frames once the host plays at 150 BPM.
    writeText("held.txt", "0 on 1 60 100\n@88200 tempo 150\n@176400 off 1 60\n");
    ok("render " + plugin() + " -e " + path("held.txt") + " -o " + path("out.wav") +
       " --param Repeat=1 --param SyncRate=0.79 --param \"Gate Len=0.5\" --block 441");
    const vsthost::Audio a = readAudio("out.wav");
    ASSERT_EQ(a.channels.size(), 2u);
    std::vector<double> onsets;
    int quiet = 1000;
    for (size_t i = 0; i < a.channels[0].size(); ++i) {
        if (std::fabs(a.channels[0][i]) <= 1e-4) {
            ++quiet;
            continue;
        }
        if (quiet >= 44)
            onsets.push_back(static_cast<double>(i));
        quiet = 0;
    }
    ASSERT_GE(onsets.size(), 30u);
    int slow = 0, fast = 0;
    for (size_t k = 1; k < onsets.size(); ++k) {
        const double gap = onsets[k] - onsets[k - 1];
        if (onsets[k] < 88200 && std::fabs(gap - 5512.5) <= 88)
            ++slow;
        if (onsets[k - 1] > 88200 + 4410 && std::fabs(gap - 4410) <= 88)
            ++fast;
    }
    EXPECT_GE(slow, 14);
    EXPECT_GE(fast, 17);
}

// The synthesizer through the bench with a held eight-note chord on eight voices: it
// plays on both outputs all through the timing and runs faster than real time.
TEST_F(SynthHost, BenchPlaysTheHeldChord)
{
    const RunResult r =
        ok("bench " + plugin() +
           " --rate 48000 --seconds 0.05 --repeat 2 --notes 48,51,55,58,60,62,65,67 --param Voices=0.5");
    for (const char* line : {"x_realtime:", "output peak:"})
        ASSERT_NE(r.out.find(line), std::string::npos) << r.out;
    double best = 0.0;
    std::sscanf(r.out.substr(r.out.find("x_realtime:")).c_str(), "x_realtime: %lf", &best);
    EXPECT_GT(best, 1.0) << r.out;
    EXPECT_NE(r.out.find("notes:          8 held"), std::string::npos) << r.out;
    const std::string peak = r.out.substr(r.out.find("output peak:"));
    EXPECT_EQ(peak.find("-inf"), std::string::npos) << r.out;
    EXPECT_EQ(peak.find("not finite"), std::string::npos) << r.out;
}

} // namespace
