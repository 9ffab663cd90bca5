// What the tests of the SSE2 lanes of fpm share: each lane's bits against the scalar
// function's, the first lane that differs reported, over runs of float bit patterns.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>

namespace fpmtest {

// Whether a NaN must have the scalar function's own bits, or any NaN will do.
enum class NaNs { sameBits, anyNaN };

// The first lane whose bits differ from the scalar function's, if any, and how many do.
struct Mismatch {
    NaNs nans = NaNs::sameBits;
    std::uint64_t count = 0;
    const char* function = nullptr;
    float x = 0.0f;
    std::uint32_t got = 0, want = 0;

    void check(const char* name, float xi, float got_, float want_)
    {
        const std::uint32_t g = std::bit_cast<std::uint32_t>(got_), w = std::bit_cast<std::uint32_t>(want_);
        if (g == w || (nans == NaNs::anyNaN && std::isnan(got_) && std::isnan(want_)))
            return;
        if (count++ == 0) {
            function = name;
            x = xi;
            got = g;
            want = w;
        }
    }
};

inline ::testing::AssertionResult noMismatch(const Mismatch& m)
{
    if (m.count == 0)
        return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%llu lanes differ; first %s(%a = 0x%08x): 0x%08x, scalar 0x%08x",
                  static_cast<unsigned long long>(m.count), m.function, static_cast<double>(m.x),
                  std::bit_cast<std::uint32_t>(m.x), m.got, m.want);
    return ::testing::AssertionFailure() << text;
}

// checkQuad(quad, m) on the floats with bits first, first + step, ... up to last, four
// to a quad (the last quad padded with its last value).
template <class CheckQuad>
Mismatch checkBits(NaNs nans, CheckQuad&& checkQuad, std::uint32_t first, std::uint32_t last,
                   std::uint32_t step = 1)
{
    Mismatch m{nans};
    float quad[4];
    int n = 0;
    for (std::uint64_t b = first; b <= last; b += step) {
        quad[n++] = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (n == 4) {
            checkQuad(quad, m);
            n = 0;
        }
    }
    if (n > 0) {
        for (int i = n; i < 4; ++i)
            quad[i] = quad[n - 1];
        checkQuad(quad, m);
    }
    return m;
}

// checkQuad(quad, m) with each of the values in each lane of the quad `others`.
template <class CheckQuad>
void checkInEveryLane(std::span<const float> values, const float (&others)[4], CheckQuad&& checkQuad,
                      Mismatch& m)
{
    for (float v : values)
        for (int lane = 0; lane < 4; ++lane) {
            float quad[4] = {others[0], others[1], others[2], others[3]};
            quad[lane] = v;
            checkQuad(quad, m);
        }
}

inline std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

} // namespace fpmtest
