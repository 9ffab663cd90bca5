// Three-band crossover: bands against the Linkwitz-Riley design, the flat sum, the order
// of the two frequencies, a frequency change heard in all bands at the same refresh, and
// the sections in lanes giving the frames' bits.
#include "effects/dsp/crossover.h"
#include "effects/dsp/crossover_lanes.h"

#include "response.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// ---- the sections in lanes (CrossoverLanes) ----

// Every field a frame of process reads or writes, by its bits, in the order of the sections.
std::vector<uint32_t> stateBits(const ThreeBandCrossover& c)
{
    std::vector<uint32_t> bits;
    const auto add = [&bits](const auto& pair) {
        for (const auto& channel : pair)
            for (const auto& s : channel) {
                for (float v : {s.b0, s.b1, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2, s.c, s.damping})
                    bits.push_back(std::bit_cast<uint32_t>(v));
                bits.push_back(static_cast<uint32_t>(s.counter));
                bits.push_back(s.wide ? 1u : 0u);
            }
    };
    add(c.lowerHigh);
    add(c.lowerLow);
    add(c.upperHigh);
    add(c.upperLow);
    add(c.allPassHigh);
    add(c.allPassLow);
    return bits;
}

std::array<float, 6> framesBands(ThreeBandCrossover& c, float L, float R)
{
    CrossoverBands b;
    b.lowL = L;
    b.lowR = R;
    c.process(b);
    return {b.lowL, b.lowR, b.midL, b.midR, b.highL, b.highR};
}

// n frames of L and R through the crossover in lanes, as an owner's whole call runs them
// (bands[k] as framesBands gives them); false, and nothing run, where it may not.
bool runInLanes(ThreeBandCrossover& c, const float* L, const float* R, int n, std::array<float, 6>* bands)
{
    if (!c.runsInLanes(n))
        return false;
    CrossoverLanes lanes = CrossoverLanes::from(c);
    constexpr int kChunk = CrossoverLanes::kMaxFrames, h = CrossoverLanes::kHistory;
    for (int first = 0; first < n; first += kChunk) {
        const int count = std::min(kChunk, n - first);
        alignas(16) __m128 x[kChunk + 1], highStore[h + kChunk + 1], lowStore[h + kChunk + 1];
        __m128* const highs = highStore + h;
        __m128* const lows = lowStore + h;
        for (int k = 0; k < count; k += 2) {
            const float r1 = k + 1 < count ? R[first + k + 1] : 0.0f,
                        l1 = k + 1 < count ? L[first + k + 1] : 0.0f;
            framePairs(_mm_setr_ps(L[first + k], R[first + k], l1, r1), x + k);
        }
        lanes.runChunk(count, x, highs, lows);
        for (int k = 0; k < count; ++k) {
            alignas(16) float hi[4], lo[4];
            _mm_store_ps(hi, highs[k]);
            _mm_store_ps(lo, lows[k]);
            bands[first + k] = {hi[2] + lo[2], hi[3] + lo[3], lo[0], lo[1], hi[0], hi[1]};
        }
    }
    lanes.storeTo(c);
    c.countLaneFrames(n);
    return true;
}

bool sameBands(const std::array<float, 6>& a, const std::array<float, 6>& b)
{
    for (int i = 0; i < 6; ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]) &&
            !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

// Runs of many lengths in lanes give the bands and leave the state that the same frames
// through process give and leave, bit for bit: on noise with huge, non-finite, denormal
// and signed-zero samples, on silence with runs of -0, on decays into silence through the
// flush of tiny states (where the lanes step exactly), on a constant that the high-passes
// take down to the flush, at several pairs of crossovers (the last two low enough at
// 192 kHz that the wide form nears), and after a section's histories were cleared on their
// own, as sanitize clears a section that overflowed.
TEST(CrossoverLanes, RunsGiveTheBandsAndTheStateOfTheFrames)
{
    struct Split {
        float lo, hi; // f/(fs/2)
    };
    const Split splits[] = {{250.0f / 24000.0f, 2500.0f / 24000.0f},
                            {10000.0f / 24000.0f, 2000.0f / 24000.0f},
                            {0.3f, 0.3f},
                            {50.0f / 96000.0f, 18000.0f / 96000.0f},
                            {40.0f / 96000.0f, 200.0f / 96000.0f}};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int kFrames = 60000;
    std::vector<float> L(kFrames, 0.0f), R(kFrames, 0.0f);
    const auto noise = testsig::noise(kFrames, 41);
    for (int n = 0; n < kFrames; ++n) {
        const auto f = static_cast<std::size_t>(n);
        if (n < 12000)
            L[f] = noise[f], R[f] = -0.7f * noise[f];
        else if (n < 14000)
            L[f] = R[f] = (n / 100) % 2 ? -0.0f : 0.0f; // silence, both zeros
        else if (n < 16000)
            L[f] = noise[f] * 1e-18f, R[f] = 0.25f; // to the flush, and a constant
        else if (n < 40000)
            L[f] = R[f] = 0.0f; // the decay into silence
        else
            L[f] = noise[f] * 0.5f, R[f] = noise[(f * 7) % kFrames];
    }
    const float specials[] = {nan, inf, -inf, 3e38f, -3e38f, 1e-40f, -0.0f, 1e-20f, -9.99e-21f};
    for (std::size_t k = 0; k < std::size(specials); ++k) {
        L[5000 + 500 * k] = specials[k];
        R[5200 + 500 * k] = specials[(k + 4) % std::size(specials)];
        L[44000 + 700 * k] = specials[(k + 2) % std::size(specials)];
    }
    constexpr int kSizes[] = {512, 1, 37, 256, 513, 2, 3, 100, 64, 4096, 255, 257};
    for (const Split& split : splits) {
        SCOPED_TRACE(testing::Message() << split.lo << " / " << split.hi);
        ThreeBandCrossover frames, laned;
        std::vector<std::array<float, 6>> bands(kFrames);
        int inLanes = 0;
        for (int at = 0, k = 0; at < kFrames; ++k) {
            const int n = std::min(kSizes[k % std::size(kSizes)], kFrames - at);
            if (at >= 50000 && at < 50000 + n)
                for (ThreeBandCrossover* c : {&frames, &laned}) {
                    // One section's histories cleared, as sanitize clears it alone.
                    c->upperLow[1][0].x1 = c->upperLow[1][0].x2 = 0.0f;
                    c->upperLow[1][0].y1 = c->upperLow[1][0].y2 = 0.0f;
                }
            for (ThreeBandCrossover* c : {&frames, &laned})
                c->setFrequencies(split.lo, split.hi);
            if (runInLanes(laned, L.data() + at, R.data() + at, n, bands.data() + at))
                inLanes += n;
            else
                for (int i = at; i < at + n; ++i)
                    bands[static_cast<std::size_t>(i)] = framesBands(laned, L[i], R[i]);
            for (int i = at; i < at + n; ++i) {
                const auto expected = framesBands(frames, L[i], R[i]);
                ASSERT_TRUE(sameBands(bands[static_cast<std::size_t>(i)], expected)) << "frame " << i;
            }
            ASSERT_EQ(stateBits(laned), stateBits(frames)) << "after frame " << at + n;
            for (ThreeBandCrossover* c : {&frames, &laned})
                c->sanitize();
            at += n;
        }
        EXPECT_GT(inLanes, kFrames * 9 / 10);
    }
}

// The sections run in lanes for a number of frames only where all are in the float form
// and in step and every refresh among the frames keeps their coefficients: not across
// the first refresh after the frequencies moved (nor before the first refresh of all),
// nor with a corner low enough for the wide form, nor with a section out of step.
TEST(CrossoverLanes, RunOnlyWhereTheRefreshesChangeNothing)
{
    ThreeBandCrossover c;
    c.setFrequencies(0.01f, 0.1f);
    EXPECT_FALSE(c.runsInLanes(1)); // the first frame refreshes from nothing
    for (int n = 0; n < 10; ++n)
        framesBands(c, 0.1f, 0.2f);
    EXPECT_TRUE(c.runsInLanes(118));
    EXPECT_TRUE(c.runsInLanes(119)); // the refresh at frame 128 keeps them
    c.setFrequencies(0.01f, 0.2f);
    EXPECT_TRUE(c.runsInLanes(118)); // no refresh among them
    EXPECT_FALSE(c.runsInLanes(119));
    c.setFrequencies(0.1f, 0.01f); // the same pair in the other order
    EXPECT_TRUE(c.runsInLanes(1000));

    ThreeBandCrossover wide; // 4 Hz at 48 kHz: the lower crossover's sections run wide
    wide.setFrequencies(4.0f / 24000.0f, 0.1f);
    for (int n = 0; n < 10; ++n)
        framesBands(wide, 0.1f, 0.2f);
    EXPECT_FALSE(wide.runsInLanes(1));

    ThreeBandCrossover apart = c;
    apart.allPassLow[1][1].counter = 0;
    EXPECT_FALSE(apart.runsInLanes(1));
}
