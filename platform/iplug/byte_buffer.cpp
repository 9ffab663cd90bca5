// Little-endian byte images with bounded reads.
#include "iplug/byte_buffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace iplug {

// Null data or a size of zero or less empties the buffer and succeeds. Sizes above the int range
// fail, because positions are ints. An allocation failure also empties the buffer and returns
// false.
bool ByteBuffer::Assign(const void* data, int64_t size)
{
    if (data == nullptr || size <= 0) {
        bytes_.clear();
        return true;
    }
    if (size > std::numeric_limits<int>::max()) {
        bytes_.clear();
        return false;
    }
    // Through a copy: the data may be this buffer's own, handed back by the host.
    const auto* p = static_cast<const uint8_t*>(data);
    try {
        std::vector<uint8_t> copy(p, p + size);
        // The old bytes are released only after the copy is complete.
        bytes_.swap(copy);
    } catch (const std::bad_alloc&) {
        bytes_.clear();
        return false;
    }
    return true;
}

void ByteBuffer::PutBytes(const void* data, int count)
{
    // A count of zero or less does nothing and never reads data.
    if (count <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

void ByteBuffer::PutInt32(int32_t value)
{
    // Written low byte first, for example 0x01020304 becomes 04 03 02 01. Negative values keep
    // their two's-complement bits, so -1 becomes FF FF FF FF.
    const auto u = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    PutBytes(b, 4);
}

void ByteBuffer::PutDouble(double value)
{
    // The double's raw bits are stored low byte first; GetDouble reverses this exactly.
    uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(u >> (8 * i));
    PutBytes(b, 8);
}

void ByteBuffer::PutString(std::string_view text)
{
    // Stored as an int32 length followed by the raw bytes with no terminator. For example, "abc"
    // becomes 03 00 00 00 61 62 63.
    const int length = static_cast<int>(text.size());
    PutInt32(length);
    PutBytes(text.data(), length);
}

void ByteBuffer::PutFlag(bool value)
{
    const uint8_t b = value ? 1 : 0;
    PutBytes(&b, 1);
}

bool ByteBuffer::HasBytes(int pos, int count) const
{
    // Written so that no sum can overflow.
    return pos >= 0 && count >= 0 && pos <= Size() && count <= Size() - pos;
}

// Each Get returns the position after the field, or -1 with out unchanged, so calls can be
// chained.
int ByteBuffer::GetInt32(int32_t& out, int pos) const
{
    if (!HasBytes(pos, 4))
        return -1;
    const uint8_t* p = bytes_.data() + pos;
    out = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    return pos + 4;
}

int ByteBuffer::GetDouble(double& out, int pos) const
{
    if (!HasBytes(pos, 8))
        return -1;
    const uint8_t* p = bytes_.data() + pos;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<uint64_t>(p[i]) << (8 * i);
    std::memcpy(&out, &u, sizeof out);
    return pos + 8;
}

int ByteBuffer::GetByte(uint8_t& out, int pos) const
{
    if (!HasBytes(pos, 1))
        return -1;
    out = bytes_[static_cast<std::size_t>(pos)];
    return pos + 1;
}

int ByteBuffer::GetString(std::string& out, int pos, int maxLength) const
{
    int32_t length = 0;
    pos = GetInt32(length, pos);
    // A negative length, or one running past the end, fails before out is touched.
    if (pos < 0 || length < 0 || !HasBytes(pos, length))
        return -1;
    const auto* p = reinterpret_cast<const char*>(bytes_.data() + pos);
    // Text is cut to maxLength, but the position skips the full length. For example, length 10
    // with maxLength 4 keeps 4 bytes and returns pos + 10, so the next field is still found.
    out.assign(p, static_cast<std::size_t>(length < maxLength ? length : maxLength));
    return pos + length;
}

} // namespace iplug
