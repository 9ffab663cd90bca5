// The host's WAV reader and writer: every format round trips exactly, and damaged or
// lying files fail with a message instead of being read past their end.
#include "wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using vsthost::Audio;
using vsthost::SampleFormat;

namespace {

// Builds two-channel audio from the given sample lists, with the rate defaulting to 48000 where a
// test does not care about it.
Audio stereo(std::vector<double> left, std::vector<double> right, double rate = 48000.0)
{
    Audio a;
    a.sampleRate = rate;
    a.channels = {std::move(left), std::move(right)};
    return a;
}

// Uses EXPECT_TRUE because gtest's fatal ASSERT macros work only in functions returning void. If
// encoding fails, the test goes on with whatever bytes were produced, and the later parse reports
// the problem.
std::vector<unsigned char> encode(const Audio& a, SampleFormat f)
{
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(vsthost::encodeWav(a, f, bytes, error)) << error;
    return bytes;
}

// Writes v little-endian at byte offset at, lowest byte first, so 1000 becomes E8 03 00 00.
// Nothing checks bounds, so at + 4 must not exceed the buffer size.
void put32(std::vector<unsigned char>& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Only the low 16 bits of v are written; higher bits are dropped.
void put16(std::vector<unsigned char>& b, size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// A 16-bit PCM stereo file of three frames: RIFF header 12 bytes, fmt chunk at 12
// (body at 20), data chunk at 36 (body at 44).
std::vector<unsigned char> pcm16File()
{
    // Three frames of two 16-bit channels give 12 data bytes, so the file is 56 bytes. The damage
    // cases patch this layout's fixed fields: fmt size at 16, format tag at 20, channels at 22,
    // rate at 24, block align at 32, bits at 34, data size at 40.
    return encode(stereo({0.5, -0.25, 0.0}, {-1.0, 0.125, 0.75}), SampleFormat::Pcm16);
}

} // namespace

TEST(Wav, EveryFormatRoundTripsRepresentableSamples)
{
    // Values every format holds exactly, including full scale negative.
    const Audio in = stereo({0.0, 0.5, -1.0, 0.25, -0.125}, {-0.5, 0.75, 0.0, -0.25, 0.0625}, 44100.0);
    // Each format is parsed back and compared for exact equality, so any reader scaling that does
    // not invert the writer's, or a lost -1.0, fails here.
    for (SampleFormat f : {SampleFormat::Pcm16, SampleFormat::Pcm24, SampleFormat::Pcm32,
                           SampleFormat::Float32, SampleFormat::Float64}) {
        const auto bytes = encode(in, f);
        Audio out;
        std::string error;
        ASSERT_TRUE(vsthost::parseWav(bytes.data(), bytes.size(), out, error)) << error;
        EXPECT_EQ(out.sampleRate, 44100.0);
        EXPECT_EQ(out.channels, in.channels) << "format " << static_cast<int>(f);
    }
}

TEST(Wav, DoubleAndOddSizedFilesKeepTheirPrecisionAndPadding)
{
    // f64 keeps a value float cannot hold; mono 24-bit with three frames has an odd
    // data size and a pad byte.
    Audio fine;
    // 1/3 has no exact float value, so equality after the round trip holds only if all 64 bits are
    // written and read.
    fine.channels = {{0.1, 1.0 / 3.0}};
    auto bytes = encode(fine, SampleFormat::Float64);
    Audio out;
    std::string error;
    ASSERT_TRUE(vsthost::parseWav(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_EQ(out.channels, fine.channels);

    Audio odd;
    odd.channels = {{0.5, -0.5, 0.25}};
    bytes = encode(odd, SampleFormat::Pcm24);
    // Three mono 24-bit frames make 9 data bytes, so an even file size means a pad byte follows.
    // The parse after it shows the pad is not read as a sample.
    EXPECT_EQ(bytes.size() % 2, 0u);
    ASSERT_TRUE(vsthost::parseWav(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_EQ(out.channels, odd.channels);
}

TEST(Wav, PcmWritingRoundsAndClips)
{
    Audio a;
    // In order, 2.0 clips to the top code 32767, and -2.0 and NaN both give -32768. Half an LSB
    // rounds to 0 and 1.5 LSB to 2, so exact halves go to the even neighbour.
    a.channels = {{2.0, -2.0, std::numeric_limits<double>::quiet_NaN(), 0.5 / 32768.0, 1.5 / 32768.0}};
    const auto bytes = encode(a, SampleFormat::Pcm16);
    Audio out;
    std::string error;
    ASSERT_TRUE(vsthost::parseWav(bytes.data(), bytes.size(), out, error)) << error;
    const std::vector<double> expected{32767.0 / 32768.0, -1.0, -1.0, 0.0, 2.0 / 32768.0};
    EXPECT_EQ(out.channels[0], expected);
}

TEST(Wav, ReadsExtensibleFormatAndSkipsUnknownChunks)
{
    // 24-bit PCM in a WAVE_FORMAT_EXTENSIBLE header, behind a LIST chunk of odd size.
    std::vector<unsigned char> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    tag("RIFF");
    u32(0); // patched below
    tag("WAVE");
    tag("LIST");
    // An odd size of 3: the body 'abc' is followed by one pad byte, so the parser must round the
    // skip up to 4 to reach the fmt chunk.
    u32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    // 40 = 16 base bytes + a 2-byte extension size + 22 extension bytes. The fields after the tag
    // declare one channel, 96000 Hz, 3 bytes per frame and 24 bits.
    u32(40);
    u16(0xFFFE);
    u16(1);
    u32(96000);
    u32(96000 * 3);
    u16(3);
    u16(24);
    u16(22);
    u16(24);
    u32(4);
    const unsigned char pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), pcmGuid, pcmGuid + 16);
    tag("data");
    u32(6);
    // Each 3-byte sample is read low byte first; 0x400000 is 2^22, half of the 2^23 full scale.
    b.insert(b.end(), {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}); // 0.5, -0.5
    // The RIFF size counts everything after its own 4-byte tag and 4-byte size field, hence size
    // minus 8.
    put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));

    Audio out;
    std::string error;
    ASSERT_TRUE(vsthost::parseWav(b.data(), b.size(), out, error)) << error;
    EXPECT_EQ(out.sampleRate, 96000.0);
    EXPECT_EQ(out.channels, (std::vector<std::vector<double>>{{0.5, -0.5}}));
}

TEST(Wav, DamagedFilesFailWithAMessage)
{
    // Each case damages a fresh copy of pcm16File and names a substring the error must contain.
    struct Case {
        const char* name;
        void (*damage)(std::vector<unsigned char>&);
        const char* message;
    };
    // The last two cases overwrite the chunk tags at 36 and 12, so that chunk is no longer found.
    // Block align 2 contradicts two channels of two bytes, which need 4.
    const Case cases[] = {
        {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, "not a RIFF/WAVE"},
        {"not riff", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, "not a RIFF/WAVE"},
        {"file cut short", [](std::vector<unsigned char>& b) { b.resize(b.size() - 3); }, "truncated"},
        {"riff size beyond the file", [](std::vector<unsigned char>& b) { put32(b, 4, 1000); }, "truncated"},
        {"data size beyond the file", [](std::vector<unsigned char>& b) { put32(b, 40, 0x7FFFFFF0); },
         "truncated"},
        {"fmt too short", [](std::vector<unsigned char>& b) { put32(b, 16, 8); }, "fmt chunk"},
        {"block align lies", [](std::vector<unsigned char>& b) { put16(b, 32, 2); }, "block align"},
        {"partial frame",
         [](std::vector<unsigned char>& b) {
             // 10 data bytes is 2.5 frames of 4 bytes. The RIFF size and the file both shrink by 2
             // so they stay consistent, and the partial frame is the only fault.
             put32(b, 40, 10);
             put32(b, 4, static_cast<std::uint32_t>(b.size() - 8 - 2));
             b.resize(b.size() - 2);
         },
         "whole number of frames"},
        {"8-bit",
         [](std::vector<unsigned char>& b) {
             // 8 bits with block align 2 still matches two one-byte channels, so only the bit
             // depth is left as a reason to reject.
             put16(b, 34, 8);
             put16(b, 32, 2);
         },
         "unsupported sample format"},
        {"compressed", [](std::vector<unsigned char>& b) { put16(b, 20, 2); }, "unsupported sample format"},
        {"no channels", [](std::vector<unsigned char>& b) { put16(b, 22, 0); }, "channel count"},
        {"zero sample rate", [](std::vector<unsigned char>& b) { put32(b, 24, 0); }, "sample rate"},
        {"no data chunk", [](std::vector<unsigned char>& b) { std::memcpy(&b[36], "junk", 4); },
         "no data chunk"},
        {"no fmt chunk", [](std::vector<unsigned char>& b) { std::memcpy(&b[12], "junk", 4); },
         "no fmt chunk"},
    };
    for (const Case& c : cases) {
        auto bytes = pcm16File();
        c.damage(bytes);
        Audio out;
        // Preloaded with a sentinel, so the last check proves that a failed parse leaves the
        // output unchanged.
        out.channels = {{1.0}};
        std::string error;
        EXPECT_FALSE(vsthost::parseWav(bytes.data(), bytes.size(), out, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.channels, (std::vector<std::vector<double>>{{1.0}})) << c.name << ": output touched";
    }
}

TEST(Wav, FilesAreWrittenAndReadBack)
{
    // A name of its own, so two builds testing at once do not share the file.
    const std::string path = ::testing::TempDir() + "vsthost_wav_test_" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                             ".wav";
    const Audio in = stereo({0.25, -0.5}, {0.0, 1.0});
    std::string error;
    ASSERT_TRUE(vsthost::writeWav(path, in, SampleFormat::Float32, error)) << error;
    Audio out;
    ASSERT_TRUE(vsthost::readWav(path, out, error)) << error;
    EXPECT_EQ(out.channels, in.channels);
    // A path that does not exist must fail at open, before any parsing.
    EXPECT_FALSE(vsthost::readWav(path + ".missing", out, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    std::vector<unsigned char> bytes;
    // Two stereo Float32 frames alone are 16 bytes, more than the 10 passed here, so the test
    // expects readFile to refuse the file.
    EXPECT_FALSE(vsthost::readFile(path, 10, bytes, error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    std::remove(path.c_str());
}
