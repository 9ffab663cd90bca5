// Pitch table, increment and cutoff tables, and the band limits of the wavetables.
#include "synth/engine/pitch_table.h"
#include "synth/engine/wavetables.h"

#include "spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using namespace synth;
using synthtest::Fft;

TEST(PitchTable, ValuesAtTheEdgesAndBetweenSemitones)
{
    struct Case {
        int32_t pitch;
        double hz;
    };
    const Case cases[] = {
        {0, 8.176},
        {128, 8.662},
        {8832, 440.0},
        {8896, 453.082},
        {17279, 19912.127 - (19912.127 - 18794.545) / 128},
        {17280, 19912.127},
        {40000, 19912.127},
        {-128, 7.7171163805},
        {-17280, 0.0033570162},
        {-99999, 0.0033570162},
        {15872, 10548.08},
        {16000, 11175.3},
        {16256, 12543.85},
        {16384, 13289.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PitchTable::Frequency(c.pitch), c.hz, 1e-9 * c.hz) << "pitch " << c.pitch;
}

TEST(PitchTable, RisesSteadilyAndFollowsEqualTemperament)
{
    double previous = 0.0;
    for (int32_t pitch = -17280; pitch <= 17280; ++pitch) {
        const double hz = PitchTable::Frequency(pitch);
        ASSERT_GT(hz, previous) << "pitch " << pitch;
        previous = hz;
        // Linear steps between semitones stay within 0.05 % of the exact curve.
        const double exact = 8.176 * std::pow(2.0, pitch / 1536.0);
        ASSERT_NEAR(hz / exact, 1.0, 5e-4) << "pitch " << pitch;
    }
}

TEST(IncrementTable, StepsA440AndHoldsTheTopAtLowRates)
{
    IncrementTable table;
    // 440 Hz of a 2^28 phase at 44.1 kHz.
    EXPECT_EQ(table.Lookup(8832), static_cast<int64_t>(440.0 * 268435456.0 / 44100.0));
    EXPECT_EQ(table.Lookup(-50), table.entries[0]);
    EXPECT_EQ(table.Lookup(20000), table.entries[kPitchMax]);

    // At 1 kHz the top pitch steps by more than 2^32 per sample; nothing wraps.
    table.Rebuild(1000.0);
    EXPECT_EQ(table.Lookup(kPitchMax), static_cast<int64_t>(19912.127 * 268435456.0 / 1000.0));
    EXPECT_GT(table.Lookup(kPitchMax), int64_t{1} << 32);

    // The rate is taken in single precision.
    table.Rebuild(44100.3);
    EXPECT_EQ(table.sampleRate, static_cast<double>(44100.3f));
    table.Rebuild(0.0); // below any usable rate: clamped, no division by zero
    EXPECT_EQ(table.sampleRate, kMinSampleRate);
}

TEST(CutoffTable, IsRadiansPerSampleAtTheSingleRoundedRate)
{
    CutoffTable table;
    EXPECT_NEAR(table.entries[8832], 2.0 * std::numbers::pi * 440.0 / 44100.0, 1e-15);
    table.Rebuild(96000.0f);
    EXPECT_NEAR(table.entries[kPitchMax], 2.0 * std::numbers::pi * 19912.127 / 96000.0, 1e-15);
}

// The spectrum of each table: nothing above its harmonic limit, and the ramp's series
// 0.5/j (weighted) seen through the shift: a square keeps the odd harmonics, a 25 %
// pulse scales harmonic j by |sin(3 pi j / 4)| (none at multiples of 4).
TEST(Wavetables, AreBandLimitedSquaresAndPulses)
{
    const WavetableSet& set = WavetableSet::Build();
    EXPECT_EQ(&set, &WavetableSet::Build());
    const double half = kWavetableLength / 2.0; // a sine of amplitude 1 gives a bin of N/2
    for (int32_t t = 0; t < kWavetableCount; ++t) {
        const int32_t limit = WavetableSet::HarmonicLimit(t);
        for (int shape = 0; shape < 2; ++shape) {
            const double* table = shape == 0 ? set.squareTables[t] : set.pulseTables[t];
            std::vector<std::complex<double>> x(table, table + kWavetableLength);
            Fft(x);
            EXPECT_NEAR(std::abs(x[0]), 0.0, 1e-9) << "table " << t;
            double worst = 0.0;
            for (int32_t j = 1; j <= kWavetableLength / 2; ++j) {
                double expected = 0.0;
                if (j <= limit) {
                    const double weight =
                        j == 1 ? 1.0 : 0.54 + 0.46 * std::cos((j - 1) * (std::numbers::pi / 2) / (limit - 1));
                    const double shift = shape == 0 ? std::sin(std::numbers::pi * j / 2)
                                                    : std::sin(3 * std::numbers::pi * j / 4);
                    expected = 0.5 / j * weight * std::fabs(shift);
                }
                worst = std::max(worst, std::fabs(std::abs(x[static_cast<size_t>(j)]) / half - expected));
            }
            EXPECT_LT(worst, 1e-12) << "shape " << shape << " table " << t;
        }
    }
}

} // namespace
