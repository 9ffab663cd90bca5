// WAV files for the command-line host: reads 16/24/32-bit PCM and 32/64-bit float,
// writes any of those. Every read is bounded; a truncated or lying header fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

// Planar audio in double precision, which holds every supported sample format exactly.
struct Audio {
    double sampleRate = 44100.0;
    std::vector<std::vector<double>> channels;

    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float32, Float64 };

// Largest WAV file the host reads into memory.
constexpr std::uint64_t kMaxWavBytes = 1ull << 30;
constexpr int kMaxWavChannels = 64;

bool parseWav(const unsigned char* data, size_t size, Audio& out, std::string& error);
bool readWav(const std::string& path, Audio& out, std::string& error);

// All channels must have the same length. PCM samples are rounded and clipped.
bool encodeWav(const Audio& audio, SampleFormat format, std::vector<unsigned char>& out, std::string& error);
bool writeWav(const std::string& path, const Audio& audio, SampleFormat format, std::string& error);

// "f32", "f64", "pcm16", "pcm24", "pcm32".
bool parseSampleFormat(const std::string& text, SampleFormat& format);

// Reads a whole file of at most maxBytes; false with a message otherwise.
bool readFile(const std::string& path, std::uint64_t maxBytes, std::vector<unsigned char>& out,
              std::string& error);
bool writeFile(const std::string& path, const void* data, size_t size, std::string& error);

} // namespace vsthost
