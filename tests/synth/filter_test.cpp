// Ladder filter: responses of every mode and pole count against the bilinear
// one-pole design with its feedback loop, the clipped self-oscillation, the cutoff
// index at and beyond the table ends, and denormal-free silence.
#include "synth/engine/ladder_filter.h"
#include "synth/engine/params.h"
#include "synth/engine/voice.h"

#include "spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace synth;
using synthtest::Db;
using synthtest::ResponseAt;

constexpr double kRate = 44100.0;
constexpr int32_t kCutoffIndex = 10652; // about 1 kHz

struct FilterFixture {
    CutoffTable table;
    LadderFilter filter;

    FilterFixture(int32_t mode, int32_t slope, double resonance, int32_t index = kCutoffIndex)
    {
        filter.cutoffs = &table;
        filter.Reset(static_cast<float>(kRate));
        filter.mode = mode;
        filter.slope = slope;
        filter.resonance = resonance;
        filter.baseCutoff = index;
    }
};

// Impulse response by superposition: the same filter run with and without a small
// impulse after the start-up state has settled; small so the feedback clamp stays out.
std::vector<double> ImpulseResponse(int32_t mode, int32_t slope, double resonance)
{
    FilterFixture with(mode, slope, resonance), without(mode, slope, resonance);
    constexpr int settle = 4000, length = 1 << 15;
    constexpr double height = 0.01;
    std::vector<double> h(length);
    for (int n = 0; n < settle + length; ++n) {
        const double a = with.filter.Process(n == settle ? height : 0.0);
        const double b = without.filter.Process(0.0);
        if (n >= settle)
            h[static_cast<size_t>(n - settle)] = (a - b) / height;
    }
    return h;
}

std::complex<double> Expected(int32_t mode, int32_t slope, double resonance, double hz)
{
    const double w = 2.0 * std::numbers::pi * PitchTable::Frequency(kCutoffIndex) /
                     static_cast<double>(static_cast<float>(kRate));
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate); // z^-1
    const double a = (w - 2.0) / (w + 2.0);
    const std::complex<double> stage = mode == LadderFilter::kLowpass
                                           ? w / (w + 2.0) * (1.0 + z1) / (1.0 + a * z1)
                                           : 2.0 / (w + 2.0) * (1.0 - z1) / (1.0 + a * z1);
    const std::complex<double> loop = 1.0 + 4.2 * resonance * std::pow(stage, 4);
    return std::pow(stage, slope + 1) / loop;
}

TEST(LadderFilter, ResponsesMatchTheDesignForEveryModeAndSlope)
{
    const double fc = PitchTable::Frequency(kCutoffIndex);
    for (int32_t mode : {LadderFilter::kHighpass, LadderFilter::kLowpass}) {
        for (int32_t slope = 0; slope < 4; ++slope) {
            for (double resonance : {0.0, 0.5, 0.9}) {
                const auto h = ImpulseResponse(mode, slope, resonance);
                for (double ratio : {0.125, 0.5, 0.9, 1.0, 1.1, 2.0, 8.0}) {
                    const double hz = fc * ratio;
                    const double measured = Db(std::abs(ResponseAt(h, hz, kRate)));
                    const double expected = Db(std::abs(Expected(mode, slope, resonance, hz)));
                    EXPECT_NEAR(measured, expected, 0.01) << "mode " << mode << " slope " << slope
                                                          << " resonance " << resonance << " at " << hz;
                }
            }
            // Spot checks of the shape itself: -3 dB per pole near the (warped) cutoff,
            // 6 dB per octave and pole far from it (and from the bilinear zero at Nyquist).
            const auto h = ImpulseResponse(mode, slope, 0.0);
            const double poles = slope + 1;
            const double far = mode == LadderFilter::kLowpass ? fc * 3 : fc / 8;
            const double farther = mode == LadderFilter::kLowpass ? fc * 6 : fc / 16;
            EXPECT_NEAR(Db(std::abs(ResponseAt(h, fc, kRate))), -3.0103 * poles, 0.1 * poles);
            EXPECT_NEAR(Db(std::abs(ResponseAt(h, far, kRate))) - Db(std::abs(ResponseAt(h, farther, kRate))),
                        6.0 * poles, 0.6 * poles);
        }
    }
}

TEST(LadderFilter, FullResonanceOscillatesWithinTheClamp)
{
    FilterFixture f(LadderFilter::kLowpass, LadderFilter::k24dB, 1.0);
    double peak = 0.0, lateEnergy = 0.0;
    for (int n = 0; n < 88200; ++n) {
        const double y = f.filter.Process(n == 0 ? 1.0 : 0.0);
        ASSERT_TRUE(std::isfinite(y)) << n;
        peak = std::max(peak, std::fabs(y));
        if (n >= 88200 - 4410)
            lateEnergy += y * y;
    }
    EXPECT_LT(peak, 2.0);
    EXPECT_GT(std::sqrt(lateEnergy / 4410), 0.1); // still ringing after two seconds
}

TEST(LadderFilter, CutoffIndexStaysInsideTheTable)
{
    FilterFixture f(LadderFilter::kLowpass, LadderFilter::k12dB, 0.0, 0);
    double env = 0.0;
    f.filter.envSource = &env;
    f.filter.envAmount = 1e10;
    struct Case {
        double env;
        int32_t index;
    };
    const Case cases[] = {{1e300, kPitchMax},    {-1e300, 0}, {NAN, 0},
                          {INFINITY, kPitchMax}, {-1e-11, 0}, {1.7279e-6, 17279},
                          {1.7281e-6, kPitchMax}};
    for (const Case& c : cases) {
        env = c.env;
        f.filter.Process(0.0);
        EXPECT_EQ(f.filter.cachedIndex, c.index) << c.env;
        const double w = f.table.entries[static_cast<size_t>(c.index)];
        EXPECT_DOUBLE_EQ(f.filter.g, w / (w + 2.0)) << c.env;
    }
}

// The first step after a reset computes coefficients even at index 0; a mode or
// resonance change takes effect at the next step although the index is unchanged.
TEST(LadderFilter, ResetModeAndResonanceRefreshTheCoefficients)
{
    VoiceContext context;
    Voice voice;
    voice.Connect(&context, nullptr, nullptr, nullptr);
    voice.SetParameter(kParamFilterMode, 1);
    voice.SetSampleRate(kRate);
    LadderFilter& f = voice.filter;
    EXPECT_EQ(f.s1, 1.0);
    EXPECT_EQ(f.s3, -1.0);
    f.baseCutoff = 0;
    f.Process(0.0);
    const double w0 = context.cutoffs.entries[0];
    EXPECT_DOUBLE_EQ(f.g, w0 / (w0 + 2.0));

    voice.SetParameter(kParamFilterMode, 0);
    EXPECT_EQ(f.s1, 1.0); // a mode change restarts the states
    f.Process(0.0);
    EXPECT_DOUBLE_EQ(f.g, 2.0 / (w0 + 2.0));

    voice.SetParameter(kParamFilterReso, 0.5);
    f.Process(0.0);
    EXPECT_DOUBLE_EQ(f.k, 2.1);
    EXPECT_DOUBLE_EQ(f.norm, 1.0 / (1.0 + 2.1 * f.g4));

    voice.SetParameter(kParamFilterMode, 7.0); // beyond the choices: the last one
    EXPECT_EQ(f.mode, LadderFilter::kLowpass);
    voice.SetParameter(kParamFilterPoles, -3.0);
    EXPECT_EQ(f.slope, LadderFilter::k6dB);
}

TEST(LadderFilter, SilenceNeverGoesDenormal)
{
    for (int32_t mode : {LadderFilter::kHighpass, LadderFilter::kLowpass}) {
        FilterFixture f(mode, LadderFilter::k24dB, 0.3, 0);
        for (int n = 0; n < 10 * 44100; ++n) {
            const double y = f.filter.Process(n < 100 ? 0.5 : 0.0);
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << n;
            ASSERT_NE(std::fpclassify(f.filter.s4), FP_SUBNORMAL) << n;
        }
    }
}

} // namespace
