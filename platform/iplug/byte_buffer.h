// Byte images of parameter states and host chunks: little-endian int32 and IEEE
// doubles, length-prefixed strings and one-byte flags, with bounded reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

class ByteBuffer
{
public:
    void Clear() { bytes_.clear(); }
    int Size() const { return static_cast<int>(bytes_.size()); }
    bool Empty() const { return bytes_.empty(); }
    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }
    void Reserve(int bytes) { bytes_.reserve(static_cast<std::size_t>(bytes)); }

    // Replaces the contents with size bytes from data; a negative size or no data
    // gives an empty buffer. Sizes beyond what an int position can address are refused
    // (false, empty buffer).
    bool Assign(const void* data, int64_t size);

    void PutBytes(const void* data, int count);
    void PutInt32(int32_t value);
    void PutDouble(double value);
    void PutString(std::string_view text); // int32 length, then the bytes, no terminator
    void PutFlag(bool value);              // one byte, 1 or 0

    // Reads return the position behind the value, or -1 when the data ends first. A
    // negative position stays -1, so a failed read fails every read after it.
    bool HasBytes(int pos, int count) const;
    int GetInt32(int32_t& out, int pos) const;
    int GetDouble(double& out, int pos) const;
    int GetByte(uint8_t& out, int pos) const;
    // A string whose length is negative or runs past the end fails the read; the text
    // is cut to maxLength characters.
    int GetString(std::string& out, int pos, int maxLength) const;

private:
    std::vector<uint8_t> bytes_;
};

} // namespace iplug
