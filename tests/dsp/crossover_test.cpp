// Three-band crossover: bands against the Linkwitz-Riley design, the flat sum, the order
// of the two frequencies, and a frequency change heard in all bands at the same refresh.
#include "effects/dsp/crossover.h"

#include "response.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace dsp;
using namespace dsptest;

constexpr double kRate = 48000.0;

// Impulse responses of the six outputs, in the order of CrossoverBands.
std::array<std::vector<float>, 6> bandResponses(float f1, float f2, int length = 16384)
{
    ThreeBandCrossover crossover;
    std::array<std::vector<float>, 6> h;
    for (int n = 0; n < length; ++n) {
        crossover.setFrequencies(f1, f2);
        CrossoverBands b;
        b.lowL = n == 0 ? 1.0f : 0.0f;
        b.lowR = n == 0 ? -0.5f : 0.0f;
        crossover.process(b);
        const float outs[] = {b.lowL, b.lowR, b.midL, b.midR, b.highL, b.highR};
        for (int i = 0; i < 6; ++i)
            h[i].push_back(outs[i]);
    }
    return h;
}

struct Split {
    double loHz, hiHz;
};

TEST(ThreeBandCrossover, BandsFollowTheLinkwitzRileyDesign)
{
    const Split splits[] = {{250.0, 2500.0}, {2000.0, 10000.0}, {1000.0, 1000.0}, {100.0, 18000.0}};
    const double probes[] = {30.0, 100.0, 250.0, 700.0, 1000.0, 2000.0, 2500.0, 5000.0, 10000.0, 18000.0};
    const double d = 1.4142135;
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::Message() << s.loHz << " / " << s.hiHz << " Hz");
        const auto h =
            bandResponses(static_cast<float>(s.loHz / 24000.0), static_cast<float>(s.hiHz / 24000.0));
        for (double hz : probes) {
            const Complex sl = warped(hz, s.loHz, kRate), sh = warped(hz, s.hiHz, kRate);
            const Complex lrLowLo = lowPass(sl, d) * lowPass(sl, d),
                          lrHighLo = highPass(sl, d) * highPass(sl, d);
            const Complex lrLowHi = lowPass(sh, d) * lowPass(sh, d),
                          lrHighHi = highPass(sh, d) * highPass(sh, d);
            const Complex expected[] = {lrLowLo * (lrLowHi + lrHighHi), lrHighLo * lrLowHi,
                                        lrHighLo * lrHighHi};
            for (int band = 0; band < 3; ++band) {
                const double want = db(expected[band]);
                // Deep in a stop band the single-precision coefficients of a low corner drift
                // from the design by tenths of a dB; the slopes are checked down to -40 dB.
                if (want < -40.0)
                    continue;
                const Complex left = responseAt(h[2 * band], hz, kRate);
                const Complex right = responseAt(h[2 * band + 1], hz, kRate);
                EXPECT_NEAR(db(left), want, 0.02) << "band " << band << " at " << hz << " Hz";
                EXPECT_NEAR(db(right), want + db(0.5), 0.02)
                    << "band " << band << " right at " << hz << " Hz";
            }
        }
    }
}

TEST(ThreeBandCrossover, BandsSumToAFlatAllPass)
{
    const Split splits[] = {{250.0, 2500.0}, {2000.0, 10000.0}, {1000.0, 1000.0}, {5000.0, 200.0}};
    for (const Split& s : splits) {
        const auto h =
            bandResponses(static_cast<float>(s.loHz / 24000.0), static_cast<float>(s.hiHz / 24000.0));
        std::vector<float> sum(h[0].size());
        for (size_t n = 0; n < sum.size(); ++n)
            sum[n] = h[0][n] + h[2][n] + h[4][n];
        for (double hz = 20.0; hz < 22000.0; hz *= 1.25)
            EXPECT_NEAR(db(responseAt(sum, hz, kRate)), 0.0, 0.01)
                << s.loHz << " / " << s.hiHz << " at " << hz;
    }
}

TEST(ThreeBandCrossover, OneFrequencyGivesAQuarterInTheMidBand)
{
    const auto h = bandResponses(0.1f, 0.1f);
    EXPECT_NEAR(std::abs(responseAt(h[2], 2400.0, kRate)), 0.25, 1e-3);
}

TEST(ThreeBandCrossover, FrequenciesMayComeInEitherOrder)
{
    ThreeBandCrossover a, b;
    a.setFrequencies(0.4f, 0.1f);
    b.setFrequencies(0.1f, 0.4f);
    EXPECT_EQ(a.freqLo, 0.1f);
    EXPECT_EQ(a.freqHi, 0.4f);
    EXPECT_EQ(b.freqLo, 0.1f);
    EXPECT_EQ(b.freqHi, 0.4f);
    const auto x = testsig::noise(500, 2);
    for (float v : x) {
        CrossoverBands ba, bb;
        ba.lowL = bb.lowL = v;
        a.process(ba);
        b.process(bb);
        ASSERT_EQ(ba.midL, bb.midL);
        ASSERT_EQ(ba.lowL, bb.lowL);
    }
}

TEST(ThreeBandCrossover, AFrequencyChangeReachesAllBandsAtTheNextRefresh)
{
    ThreeBandCrossover steady, moved;
    const auto x = testsig::noise(400, 6);
    std::array<int, 6> firstDifference;
    firstDifference.fill(-1);
    for (int n = 0; n < 400; ++n) {
        steady.setFrequencies(0.05f, 0.3f);
        moved.setFrequencies(n >= 5 ? 0.08f : 0.05f, n >= 5 ? 0.2f : 0.3f);
        CrossoverBands a, b;
        a.lowL = b.lowL = x[n];
        a.lowR = b.lowR = -x[n];
        steady.process(a);
        moved.process(b);
        const float pa[] = {a.lowL, a.lowR, a.midL, a.midR, a.highL, a.highR};
        const float pb[] = {b.lowL, b.lowR, b.midL, b.midR, b.highL, b.highR};
        for (int i = 0; i < 6; ++i)
            if (pa[i] != pb[i] && firstDifference[i] < 0)
                firstDifference[i] = n;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(firstDifference[i], 128) << "output " << i;
}

} // namespace
