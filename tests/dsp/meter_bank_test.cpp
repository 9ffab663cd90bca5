// Meter bank: the block cycle of running and published values and the editor's fetch.
#include "effects/dsp/meter_bank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dsp::MeterBank;

// The channel strip's meters: four peaks and two gains.
MeterBank stripMeters()
{
    return MeterBank({0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f});
}

TEST(MeterBank, PeaksAndGainsAccumulateUntilFetched)
{
    MeterBank m = stripMeters();
    EXPECT_EQ(m.fetch(2, false), 0.0f); // published starts at zero
    m.resetPublished();

    m.beginBlock();
    m.raisePeak(0, -0.5f);
    m.raisePeak(0, 0.25f);
    m.lowerGain(2, 0.7f);
    m.lowerGain(2, 0.9f);
    m.endBlock();
    // A second block before the editor reads: values keep accumulating.
    m.beginBlock();
    m.raisePeak(0, 0.1f);
    m.raisePeak(1, 0.3f);
    m.lowerGain(2, 0.8f);
    m.endBlock();

    EXPECT_EQ(m.fetch(0, false), 0.5f);
    EXPECT_EQ(m.fetch(1, false), 0.3f);
    EXPECT_EQ(m.fetch(2, false), 0.7f);
    EXPECT_EQ(m.fetch(3, false), 1.0f);
    // Fetching reset them.
    EXPECT_EQ(m.fetch(0, false), 0.0f);
    EXPECT_EQ(m.fetch(2, false), 1.0f);
}

TEST(MeterBank, BypassShowsAndLeavesTheResetValues)
{
    MeterBank m = stripMeters();
    m.beginBlock();
    m.raisePeak(4, 2.0f);
    m.lowerGain(3, 0.1f);
    m.endBlock();
    EXPECT_EQ(m.fetch(4, true), 0.0f);
    EXPECT_EQ(m.fetch(3, true), 1.0f);
    EXPECT_EQ(m.fetch(4, false), 0.0f); // the bypassed fetch reset it too
    EXPECT_EQ(m.fetch(3, false), 1.0f);
}

TEST(MeterBank, OutOfRangeIndicesAndNaNSamples)
{
    MeterBank m = stripMeters();
    EXPECT_EQ(m.fetch(-1, false), 0.0f);
    EXPECT_EQ(m.fetch(6, false), 0.0f);
    m.resetPublished();
    m.beginBlock();
    m.raisePeak(0, 0.5f);
    m.raisePeak(0, std::nanf(""));
    m.lowerGain(2, std::nanf(""));
    m.endBlock();
    EXPECT_EQ(m.fetch(0, false), 0.5f);
    EXPECT_EQ(m.fetch(2, false), 1.0f);
}

} // namespace
