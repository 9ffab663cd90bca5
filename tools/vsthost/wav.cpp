// WAV reading and writing with bounded, checked reads.
#include "wav.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vsthost {

namespace {

// Format tags as stored in the fmt chunk. An extensible tag is replaced during parsing by the tag
// held in its sub-format, so later checks only compare against PCM and float.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The tail that every KSDATAFORMAT_SUBTYPE GUID shares after its leading format tag.
constexpr unsigned char kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads a little-endian 16-bit value, so bytes 0x34 0x12 give 0x1234 on any host. The caller must
// make sure two bytes are readable.
std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to 32 bits before shifting, so the shift by 24 cannot overflow a signed
// int. The caller must make sure four bytes are readable.
std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Used only in error messages; non-printable bytes become '?', so a garbled chunk header still
// gives readable text.
std::string fourcc(const unsigned char* p)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
    return s;
}

// Writes only the low 16 bits, little-endian, so callers may pass a wider value and the upper bits
// are dropped.
void put16(std::vector<unsigned char>& o, std::uint32_t v)
{
    o.push_back(static_cast<unsigned char>(v));
    o.push_back(static_cast<unsigned char>(v >> 8));
}

// Writes the low half first, which gives the four bytes in little-endian order.
void put32(std::vector<unsigned char>& o, std::uint32_t v)
{
    put16(o, v & 0xFFFFu);
    put16(o, v >> 16);
}

// Copies exactly four characters without the terminator, so the tag must be at least four
// characters long.
void putTag(std::vector<unsigned char>& o, const char* tag)
{
    o.insert(o.end(), tag, tag + 4);
}

// The fmt fields that parseWav validates. The byte rate at offset 8 is not read.
struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

// The caller's chunk bounds check guarantees that size bytes are readable at p. Fields are read at
// fixed offsets, and the size checks come first so that no read passes the chunk.
bool parseFmt(const unsigned char* p, std::uint32_t size, Format& f, std::string& error)
{
    if (size < 16) {
        error = "fmt chunk is " + std::to_string(size) + " bytes, at least 16 are needed";
        return false;
    }
    f.tag = u16(p);
    f.channels = u16(p + 2);
    f.sampleRate = u32(p + 4);
    f.blockAlign = u16(p + 12);
    f.bits = u16(p + 14);
    if (f.tag == kFormatExtensible) {
        // An extensible chunk must be 40 bytes long and declare an extension of at least 22 bytes
        // (the u16 at offset 16) before offsets 24 to 39 are read.
        if (size < 40 || u16(p + 16) < 22) {
            error = "extensible fmt chunk is too short";
            return false;
        }
        // The sub-format GUID begins at offset 24. Its first two bytes hold the real format tag,
        // and the remaining 14 must match the shared tail exactly.
        if (std::memcmp(p + 26, kSubtypeTail, sizeof kSubtypeTail) != 0) {
            error = "extensible fmt chunk has an unknown sub-format";
            return false;
        }
        f.tag = u16(p + 24);
    }
    return true;
}

// p must point at bits/8 readable bytes. parseWav only gets here after restricting float to 32 or
// 64 bits and PCM to 16, 24 or 32.
double decodeSample(const unsigned char* p, const Format& f)
{
    if (f.tag == kFormatFloat) {
        if (f.bits == 32) {
            const std::uint32_t bits = u32(p);
            float v;
            // memcpy reinterprets the assembled bits as a float without aliasing problems, and u32
            // has already fixed the byte order.
            std::memcpy(&v, &bits, 4);
            return v;
        }
        const std::uint64_t bits = static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4))
                                                                            << 32;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    switch (f.bits) {
    case 16:
        // Divides by 2^15, so 0x8000 gives exactly -1.0 and 0x7FFF gives about 0.99997.
        return static_cast<std::int16_t>(u16(p)) / 32768.0;
    case 24: {
        // The three bytes are placed in the top of a 32-bit word so that the sample's sign bit
        // lands in bit 31. The shift right by 8 then sign-extends it: bytes 00 00 80 give
        // 0x80000000, which shifts to -8388608 and decodes to -1.0.
        std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                   static_cast<std::uint32_t>(p[1]) << 16 |
                                                   static_cast<std::uint32_t>(p[2]) << 24);
        return (v >> 8) / 8388608.0;
    }
    // After validation, 32-bit PCM is the only width left for this case.
    default:
        return static_cast<std::int32_t>(u32(p)) / 2147483648.0;
    }
}

// Scales by 2^(bits-1), rounds to the nearest integer and clips to [-scale, scale-1]. With 16
// bits, 1.0 becomes 32768 and is clipped to 32767, -1.0 stays -32768, and 0.5 becomes 16384.
std::int64_t quantise(double x, int bits)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double maxValue = scale - 1.0;
    double v = std::nearbyint(x * scale);
    if (!(v > -scale)) // also catches NaN
        v = -scale;
    if (v > maxValue)
        v = maxValue;
    return static_cast<std::int64_t>(v);
}

} // namespace

// Leaves format untouched and returns false on any other text.
bool parseSampleFormat(const std::string& text, SampleFormat& format)
{
    if (text == "f32")
        format = SampleFormat::Float32;
    else if (text == "f64")
        format = SampleFormat::Float64;
    else if (text == "pcm16")
        format = SampleFormat::Pcm16;
    else if (text == "pcm24")
        format = SampleFormat::Pcm24;
    else if (text == "pcm32")
        format = SampleFormat::Pcm32;
    else
        return false;
    return true;
}

// out is assigned only after every check passes, so on failure it keeps its old contents and only
// error is set.
bool parseWav(const unsigned char* data, size_t size, Audio& out, std::string& error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size counts the bytes after the 8-byte header. The sum is done in 64 bits so that a
    // size of 0xFFFFFFFF does not wrap.
    const std::uint64_t riffEnd = static_cast<std::uint64_t>(u32(data + 4)) + 8;
    if (riffEnd > size) {
        error = "truncated: the RIFF header claims " + std::to_string(riffEnd) + " bytes, the file has " +
                std::to_string(size);
        return false;
    }
    // Bytes after the RIFF chunk (tags some editors append) are not part of the WAV.
    const size_t end = static_cast<size_t>(riffEnd);
    Format fmt;
    bool haveFmt = false;
    const unsigned char* samples = nullptr;
    std::uint32_t dataBytes = 0;
    size_t pos = 12;
    // Keeps going while a whole 8-byte chunk header fits; a trailing remainder shorter than that
    // is ignored.
    while (end - pos >= 8) {
        const unsigned char* header = data + pos;
        const std::uint32_t chunkSize = u32(header + 4);
        // Comparing against the remaining byte count, rather than computing pos + 8 + chunkSize,
        // cannot overflow. It also keeps pos at or below end.
        if (chunkSize > end - pos - 8) {
            error = "truncated: chunk '" + fourcc(header) + "' claims " + std::to_string(chunkSize) +
                    " bytes, " + std::to_string(end - pos - 8) + " remain";
            return false;
        }
        const unsigned char* body = header + 8;
        // Only the first fmt and the first data chunk count, and later duplicates are skipped. The
        // chunks may come in either order because decoding waits until the walk is over.
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFmt) {
            if (!parseFmt(body, chunkSize, fmt, error))
                return false;
            haveFmt = true;
        } else if (std::memcmp(header, "data", 4) == 0 && !samples) {
            samples = body;
            dataBytes = chunkSize;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        pos += 8 + static_cast<size_t>(chunkSize);
        // The pad byte is skipped only while it lies inside the RIFF bound, so pos never passes
        // end.
        if ((chunkSize & 1u) && pos < end)
            ++pos;
    }
    if (!haveFmt || !samples) {
        error = haveFmt ? "no data chunk" : "no fmt chunk";
        return false;
    }
    const bool pcm = fmt.tag == kFormatPcm && (fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
    const bool flt = fmt.tag == kFormatFloat && (fmt.bits == 32 || fmt.bits == 64);
    if (!pcm && !flt) {
        error = "unsupported sample format (tag " + std::to_string(fmt.tag) + ", " +
                std::to_string(fmt.bits) + " bits); 16/24/32-bit PCM and 32/64-bit float are read";
        return false;
    }
    // Together with the checks that follow, this also makes blockAlign non-zero before it is used
    // as a divisor.
    if (fmt.channels < 1 || fmt.channels > kMaxWavChannels) {
        error = "unsupported channel count " + std::to_string(fmt.channels);
        return false;
    }
    if (fmt.sampleRate < 1 || fmt.sampleRate > 10000000) {
        error = "implausible sample rate " + std::to_string(fmt.sampleRate);
        return false;
    }
    // Every accepted width is a multiple of 8, so the channels must be packed with no padding:
    // stereo 24-bit needs a blockAlign of exactly 6.
    const unsigned bytesPerSample = fmt.bits / 8u;
    if (fmt.blockAlign != fmt.channels * bytesPerSample) {
        error = "block align " + std::to_string(fmt.blockAlign) + " does not match " +
                std::to_string(fmt.channels) + " channels of " + std::to_string(fmt.bits) + " bits";
        return false;
    }
    // A partial frame at the end of the data is rejected rather than dropped.
    if (dataBytes % fmt.blockAlign != 0) {
        error = "data chunk of " + std::to_string(dataBytes) + " bytes is not a whole number of frames";
        return false;
    }
    // For example, 12000 data bytes of stereo 16-bit audio (blockAlign 4) give 3000 frames. Every
    // sample offset then stays inside the data chunk.
    const size_t frames = dataBytes / fmt.blockAlign;
    Audio audio;
    audio.sampleRate = fmt.sampleRate;
    audio.channels.assign(fmt.channels, std::vector<double>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < fmt.channels; ++c)
            audio.channels[c][i] = decodeSample(samples + i * fmt.blockAlign + c * bytesPerSample, fmt);
    out = std::move(audio);
    return true;
}

// readFile caps the read at kMaxWavBytes and prefixes its own errors with the path. Parse errors
// get the prefix here.
bool readWav(const std::string& path, Audio& out, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!readFile(path, kMaxWavBytes, bytes, error))
        return false;
    if (!parseWav(bytes.data(), bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool encodeWav(const Audio& audio, SampleFormat format, std::vector<unsigned char>& out, std::string& error)
{
    // frames() is the length of channel 0, and the loop then requires every other channel to match
    // it.
    const size_t channels = audio.channels.size();
    const size_t frames = audio.frames();
    for (const auto& ch : audio.channels)
        if (ch.size() != frames) {
            error = "channels of different lengths";
            return false;
        }
    if (channels < 1 || channels > kMaxWavChannels) {
        error = "cannot write " + std::to_string(channels) + " channels";
        return false;
    }
    // Written in negated form so that NaN is rejected too. A fractional rate is truncated when it
    // is written.
    if (!(audio.sampleRate >= 1.0 && audio.sampleRate <= 4294967295.0)) {
        error = "cannot write a sample rate of " + std::to_string(audio.sampleRate);
        return false;
    }
    const bool isFloat = format == SampleFormat::Float32 || format == SampleFormat::Float64;
    const unsigned bits = format == SampleFormat::Pcm16     ? 16
                          : format == SampleFormat::Pcm24   ? 24
                          : format == SampleFormat::Float64 ? 64
                                                            : 32;
    const std::uint64_t blockAlign = channels * (bits / 8);
    const std::uint64_t dataBytes = blockAlign * frames;
    // The header adds at most 51 bytes (4+8+18+12+8+1), so capping the data here keeps riffBytes
    // within 32 bits.
    if (dataBytes > 0xFFFFFF00ull) {
        error = "audio too long for a WAV file";
        return false;
    }
    // Float output uses an 18-byte fmt chunk with a zero extension size plus a 12-byte fact chunk
    // (header and frame count). PCM output has neither.
    const std::uint32_t fmtBytes = isFloat ? 18 : 16;
    const std::uint32_t factBytes = isFloat ? 12 : 0;
    // Data is odd only for 24-bit audio with an odd channel count and an odd frame count. Mono
    // 24-bit with 3 frames is 9 bytes, so one pad byte follows.
    const std::uint32_t pad = static_cast<std::uint32_t>(dataBytes & 1u);
    // Counts everything after the first 8 bytes. Stereo 16-bit with 1000 frames gives
    // 4+8+16+0+8+4000+0 = 4036, and the whole file is 4044 bytes.
    const std::uint32_t riffBytes =
        static_cast<std::uint32_t>(4 + 8 + fmtBytes + factBytes + 8 + dataBytes + pad);

    out.clear();
    out.reserve(riffBytes + 8);
    putTag(out, "RIFF");
    put32(out, riffBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, fmtBytes);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, static_cast<std::uint32_t>(channels));
    const auto rate = static_cast<std::uint32_t>(audio.sampleRate);
    put32(out, rate);
    put32(out, static_cast<std::uint32_t>(rate * blockAlign));
    put16(out, static_cast<std::uint32_t>(blockAlign));
    put16(out, bits);
    if (isFloat) {
        put16(out, 0); // no extension
        putTag(out, "fact");
        put32(out, 4);
        put32(out, static_cast<std::uint32_t>(frames));
    }
    putTag(out, "data");
    put32(out, static_cast<std::uint32_t>(dataBytes));
    // Samples are interleaved frame by frame, in the same layout that parseWav decodes.
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const double x = audio.channels[c][i];
            switch (format) {
            case SampleFormat::Float32: {
                const float f = static_cast<float>(x);
                std::uint32_t b;
                std::memcpy(&b, &f, 4);
                put32(out, b);
                break;
            }
            case SampleFormat::Float64: {
                std::uint64_t b;
                // The double's bits are written low word first, giving little-endian bytes
                // whatever the host order.
                std::memcpy(&b, &x, 8);
                put32(out, static_cast<std::uint32_t>(b));
                put32(out, static_cast<std::uint32_t>(b >> 32));
                break;
            }
            case SampleFormat::Pcm16:
                // A negative value converts to its two's-complement pattern, so -1 becomes 0xFFFF
                // after the mask.
                put16(out, static_cast<std::uint32_t>(quantise(x, 16)) & 0xFFFFu);
                break;
            case SampleFormat::Pcm24: {
                const auto v = static_cast<std::uint32_t>(quantise(x, 24));
                // Only the low three bytes are written, which hold the full two's-complement
                // 24-bit value.
                out.push_back(static_cast<unsigned char>(v));
                out.push_back(static_cast<unsigned char>(v >> 8));
                out.push_back(static_cast<unsigned char>(v >> 16));
                break;
            }
            case SampleFormat::Pcm32:
                put32(out, static_cast<std::uint32_t>(quantise(x, 32)));
                break;
            }
        }
    }
    // This byte matches the pad already counted in riffBytes.
    if (pad)
        out.push_back(0);
    return true;
}

// The whole file is encoded in memory first, so when encoding fails no file is created.
bool writeWav(const std::string& path, const Audio& audio, SampleFormat format, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!encodeWav(audio, format, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return writeFile(path, bytes.data(), bytes.size(), error);
}

// Reads in 64 KiB blocks and checks the limit before appending each block. out is replaced only on
// success.
bool readFile(const std::string& path, std::uint64_t maxBytes, std::vector<unsigned char>& out,
              std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot open";
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        if (bytes.size() + n > maxBytes) {
            error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
        // A short read ends the loop, and ferror separates a read error from end of file.
        if (n < sizeof buf) {
            if (std::ferror(f)) {
                error = path + ": read error";
                ok = false;
            }
            break;
        }
    }
    // Reached on every path after a successful open, so the handle is always closed.
    std::fclose(f);
    if (ok)
        out = std::move(bytes);
    return ok;
}

bool writeFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot create";
        return false;
    }
    // A size of zero skips fwrite entirely.
    const bool wrote = size == 0 || std::fwrite(data, 1, size, f) == size;
    // The close result is checked because buffered data is flushed at close, and that flush can
    // fail even when fwrite succeeded.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        error = path + ": write error";
        return false;
    }
    return true;
}

} // namespace vsthost
