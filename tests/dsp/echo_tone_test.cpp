// The delay effects' echo tone: whole calls of its two chains in lanes against the same
// frames one by one.
#include "effects/dsp/echo_tone.h"
#include "effects/dsp/feedback_delay_line.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

using dsp::EchoTone;

float normalised(double hz)
{
    return static_cast<float>(hz / 24000.0);
}

// Calls of many sizes in chunks of many sizes: where callFits answers yes, runChunk over
// each chunk and endCall; else the frames one by one, as on the twin that takes every
// frame that way. Both give the same bits, through cutoffs that move (the call of the
// first refresh after a move is declined), a corner low enough for the double-precision
// form (every call declined), and noise that decays into silence (a run ahead misses the
// flush of tiny states and runs again step by step), then noise again. Each group's
// store runs once and its last mix sees the chunk's final outputs.
TEST(EchoTone, ChunksInLanesGiveTheFramesBits)
{
    const auto noise = testsig::noise(120000, 31, 0.7);
    const auto input = [&](int n, int chain) {
        const bool silent = n >= 20000 && n < 100000;
        const float x = silent ? 0.0f : noise[static_cast<std::size_t>(n)] * (chain == 0 ? 1.0f : -0.6f);
        return dsp::storableSample(n % 1001 == 7 ? x * 1e-19f : x); // some samples just above the flush
    };
    struct Cutoffs {
        int from;
        float hp, lp;
    };
    const Cutoffs cutoffs[] = {{0, normalised(10.0), normalised(20000.0)},
                               {9000, normalised(400.0), normalised(3000.0)},
                               {15000, normalised(2.0), normalised(3000.0)}, // the wide form
                               {17000, normalised(40.0), normalised(12000.0)},
                               {105000, normalised(700.0), normalised(9000.0)}};
    constexpr int kCallSizes[] = {512, 1, 37, 256, 513, 100, 3, 300, 4096};
    constexpr int kChunkSizes[] = {256, 220, 5, 64};
    constexpr int kFrames = 120000;

    EchoTone frames, chunks;
    int wholeCalls = 0, calls = 0;
    std::size_t cut = 0;
    for (int at = 0; at < kFrames; ++calls) {
        const int n = std::min(kCallSizes[calls % std::size(kCallSizes)], kFrames - at);
        while (cut + 1 < std::size(cutoffs) && cutoffs[cut + 1].from <= at)
            ++cut;
        const float hp = cutoffs[cut].hp, lp = cutoffs[cut].lp;
        std::vector<float> expected(2 * static_cast<std::size_t>(n)), got(expected.size());
        for (int i = 0; i < n; ++i)
            frames.process(input(at + i, 0), input(at + i, 1), hp, lp, expected[2 * i], expected[2 * i + 1]);
        if (chunks.callFits(n, hp, lp)) {
            ++wholeCalls;
            const int chunk = kChunkSizes[calls % std::size(kChunkSizes)];
            for (int first = 0; first < n; first += chunk) {
                const int count = std::min(chunk, n - first);
                const int groups = (count + 3) / 4;
                alignas(16) float in[2 * 256], out[2 * 256];
                for (int i = 0; i < count; ++i) {
                    in[2 * i] = input(at + first + i, 0);
                    in[2 * i + 1] = input(at + first + i, 1);
                }
                std::vector<int> stores(static_cast<std::size_t>(groups), 0);
                chunks.runChunk(
                    in, out, count, [&](int g) { ++stores[static_cast<std::size_t>(g)]; },
                    [&](int g, auto whole) {
                        if constexpr (whole) {
                            ASSERT_LE(4 * g + 4, count);
                        }
                        for (int i = 4 * g; i < std::min(4 * g + 4, count); ++i) {
                            got[2 * (first + i)] = out[2 * i];
                            got[2 * (first + i) + 1] = out[2 * i + 1];
                        }
                    });
                for (int i = 2 * count; i < 8 * groups; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), 0u) << "past the chunk";
                EXPECT_EQ(stores, std::vector<int>(static_cast<std::size_t>(groups), 1));
            }
            chunks.endCall(n, hp, lp);
        } else {
            for (int i = 0; i < n; ++i)
                chunks.process(input(at + i, 0), input(at + i, 1), hp, lp, got[2 * i], got[2 * i + 1]);
        }
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(expected[i]))
                << "chain " << i % 2 << ", frame " << at + static_cast<int>(i / 2) << ": " << got[i]
                << " against " << expected[i];
        at += n;
    }
    EXPECT_GT(wholeCalls, calls / 2) << "of " << calls << " calls";
}

} // namespace
