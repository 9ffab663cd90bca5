// Copying texts into host buffers the way VST hosts expect: at most n characters,
// the rest of the n zero-padded, and a terminator at position n (n + 1 bytes).
#pragma once

#include <cstddef>

// Copies src (null counts as empty) into dst, which must hold maxChars + 1 bytes.
// A longer text is cut at maxChars; hosts size their buffers for exactly that.
inline char* vstCopyString(char* dst, const char* src, std::size_t maxChars)
{
    if (!dst)
        return dst;
    std::size_t i = 0;
    if (src) {
        for (; i < maxChars && src[i] != 0; ++i)
            dst[i] = src[i];
    }
    for (; i < maxChars; ++i)
        dst[i] = 0;
    dst[maxChars] = 0;
    return dst;
}
