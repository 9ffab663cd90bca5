// vsthost against VST 2.4 plug-ins none of us wrote (Debian's LSP, Dragonfly and Zam
// builds): they load, describe themselves and process sensibly through our host.
#include "host_runner.h"

#include <cmath>

namespace {

// Fixed install paths of three plug-ins from outside this project. Each test first checks its path
// with installed() and skips when the file is absent, so a machine without them still passes.
const char* const kLspEqualizer = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";
const char* const kDragonflyRoom = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
const char* const kZamEq = "/usr/lib/vst/ZamEQ2-vst.so";

// Adds two things to the runner: a repeatable input signal, and a render that goes through the
// files in.wav and out.wav. Every render overwrites both files.
class ThirdParty : public HostRunner
{
protected:
    // Seeded white noise at -12 dBFS in every channel, times a scale.
    vsthost::Audio noise(int frames, int channels, double scale = 1.0) const
    {
        vsthost::Audio a;
        a.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
        // Xorshift32 with a fixed seed of 3, so the same frame count gives the same samples on
        // every call. That is why outputs can be compared bit for bit between renders.
        std::uint32_t s = 3;
        for (int i = 0; i < frames; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // s / 2^32 lies in [0, 1); times 2 minus 1 gives [-1, 1); times 0.25 gives ±0.25. The
            // float cast makes each sample exactly representable in single precision, and a scale
            // of 0.5 keeps it so.
            const double x = static_cast<float>((s / 4294967296.0 * 2.0 - 1.0) * 0.25) * scale;
            // Every channel gets the same sample. A swap of channels would therefore not show
            // here.
            for (auto& ch : a.channels)
                ch[static_cast<size_t>(i)] = x;
        }
        return a;
    }

    vsthost::Audio render(const char* plugin, const vsthost::Audio& in, const std::string& args = "")
    {
        // The input goes to the plug-in only through this file. out.wav is replaced, so the audio
        // read back belongs to this call alone.
        writeAudio("in.wav", in);
        ok(std::string("render '") + plugin + "' -i " + path("in.wav") + " -o " + path("out.wav") + " " +
           args);
        return readAudio("out.wav");
    }
};

bool installed(const char* plugin)
{
    return std::filesystem::exists(plugin);
}

// Compares only up to the shorter length. b is multiplied by scaleB first, so maxDifference(soft,
// loud, 0.5) measures how far soft is from half of loud.
double maxDifference(const std::vector<double>& a, const std::vector<double>& b, double scaleB = 1.0)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::fabs(a[i] - scaleB * b[i]));
    return d;
}

// Root mean square over the frames [from, to). Callers pass to > from, with to no larger than
// x.size().
double rms(const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Returns false at the first NaN or infinity in any channel. Audio with no channels or no frames
// counts as finite.
bool allFinite(const vsthost::Audio& a)
{
    for (const auto& ch : a.channels)
        for (double x : ch)
            if (!std::isfinite(x))
                return false;
    return true;
}

} // namespace

TEST_F(ThirdParty, LspEqualizerDescribesItselfAndPassesAudioUntouchedWhenFlat)
{
    if (!installed(kLspEqualizer))
        GTEST_SKIP() << kLspEqualizer << " is not installed (scripts/setup installs it)";
    const RunResult r = ok(std::string("info '") + kLspEqualizer + "' --at 0,1");
    EXPECT_NE(r.out.find("effect name:    \"Parametric Equalizer x16 Stereo\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("inputs:         2\noutputs:        2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  1: name \"g_in\" label \"dB\""), std::string::npos) << r.out;

    // All bands are off by default: a null test against the input, in odd block sizes too.
    const vsthost::Audio in = noise(20000, 2);
    // A single size of 512, and a cycle of 1, 37 and 513 frames whose blocks straddle internal
    // buffer boundaries at odd places.
    for (const char* blocks : {"512", "1,37,513"}) {
        const vsthost::Audio out = render(kLspEqualizer, in, std::string("--block ") + blocks);
        ASSERT_EQ(out.channels.size(), 2u);
        // Exact equality of doubles: with every band off, each sample must come back bit for bit.
        EXPECT_EQ(out.channels, in.channels) << blocks;
    }
}

TEST_F(ThirdParty, DragonflyReverbIsFiniteLinearAndLeavesATail)
{
    if (!installed(kDragonflyRoom))
        GTEST_SKIP() << kDragonflyRoom << " is not installed (scripts/setup installs it)";
    const RunResult r = ok(std::string("info '") + kDragonflyRoom + "'");
    EXPECT_NE(r.out.find("effect name:    \"Dragonfly Room Reverb\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("name \"Decay\" label \"s\""), std::string::npos) << r.out;

    // A 0.1 s burst and one second of tail.
    const int burst = 4410;
    const vsthost::Audio loud = render(kDragonflyRoom, noise(burst, 2), "--tail 1s");
    const vsthost::Audio soft = render(kDragonflyRoom, noise(burst, 2, 0.5), "--tail 1s --block 1,37,513");
    ASSERT_EQ(loud.channels.size(), 2u);
    // 4410 burst frames plus a one-second tail, which is 44100 frames at this rate, gives 48510
    // frames.
    ASSERT_EQ(loud.frames(), static_cast<size_t>(burst + 44100));
    ASSERT_TRUE(allFinite(loud));
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<double>& x = loud.channels[c];
        EXPECT_GT(rms(x, 0, burst), 0.01) << "channel " << c;
        // Reverb keeps sounding after the input has stopped, and dies away.
        const double early = rms(x, burst + 2205, burst + 6615);
        const double late = rms(x, x.size() - 4410, x.size());
        EXPECT_GT(early, 1e-4) << "channel " << c;
        EXPECT_LT(late, early) << "channel " << c;
        // Half the input gives half the output (the reverb is linear), whatever the blocks.
        EXPECT_LT(maxDifference(soft.channels[c], x, 0.5), 1e-5) << "channel " << c;
    }
}

TEST_F(ThirdParty, ZamEqualizerIsFlatByDefaultAndItsGainMatchesItsDisplay)
{
    if (!installed(kZamEq))
        GTEST_SKIP() << kZamEq << " is not installed (scripts/setup installs it)";
    // --at 0.75 asks for display texts at that normalized value. The expected lines tie the
    // default of 0.5 to 0 dB and 0.75 to 6 dB.
    const RunResult r = ok(std::string("info '") + kZamEq + "' --at 0.75");
    EXPECT_NE(r.out.find("inputs:         1\noutputs:        1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("name \"Master Gain\" label \"dB\" value 0.5 display \"0.000000\"\n"
                         "     at 0.75: \"6.000000\""),
              std::string::npos)
        << r.out;

    const vsthost::Audio in = noise(20000, 1);
    const vsthost::Audio flat = render(kZamEq, in);
    ASSERT_EQ(flat.channels.size(), 1u);
    EXPECT_EQ(flat.channels, in.channels);
    // The same seeded input is reused, so the ratio of RMS values below isolates the gain.
    const vsthost::Audio loud = render(kZamEq, in, "--param \"Master Gain=0.75\"");
    ASSERT_TRUE(allFinite(loud));
    // The first 2000 frames are skipped to leave any onset settling out. A +6 dB gain is an RMS
    // ratio of about 1.995, and the check allows 0.01 dB.
    const double gainDb =
        20.0 * std::log10(rms(loud.channels[0], 2000, 20000) / rms(in.channels[0], 2000, 20000));
    EXPECT_NEAR(gainDb, 6.0, 0.01);
}
