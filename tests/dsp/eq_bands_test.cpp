// Equaliser bands: bell and shelves against their analogue designs (centre gain,
// bandwidth, plateaus), the exact pass-through at the flat gain, and state that runs on.
#include "effects/dsp/eq_bands.h"

#include "response.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace dsp;
using namespace dsptest;

constexpr double kRate = 48000.0;

// Maps the 0..1 gain control to G, the factor on the added filter: gain 0 gives g = -1 and G =
// -0.75, gain 0.5 gives 0, and gain 1 gives g = 1 and G = 3, so 1 + G runs from 0.25 through 1 to
// 4, the factors the extreme-gain test expects.
double gainScale(double gain)
{
    const double g = 2.0 * (gain - 0.5);
    return g < 0.0 ? g * 0.75 : g * 3.0;
}

enum class Band { Bell, Low, High };

// One band under test: its centre or corner in hertz, and q and gain on the 0..1 scale the cases
// use.
struct BandCase {
    Band band;
    double hz;
    double q;
    double gain;
};

// The band's analogue design at s: the bell adds G times the band-pass of damping
// 1.4142135 - 1.3142135q; a shelf adds G times its Butterworth half plus (0.5 - 0.5q)
// times the band-pass.
Complex expected(const BandCase& c, Complex s)
{
    const double G = gainScale(c.gain);
    const double d = 1.4142135;
    switch (c.band) {
    case Band::Bell:
        // Raising q lowers the damping, from 1.4142135 at q 0 to 0.1 at q 1.
        return 1.0 + G * bandPass(s, d - c.q * 1.3142135);
    case Band::Low:
        // At q 1 the band-pass term vanishes and only the Butterworth half is left; at q 0 half
        // the band-pass is added.
        return 1.0 + G * (lowPass(s, d) + (0.5 - 0.5 * c.q) * bandPass(s, d));
    default:
        return 1.0 + G * (highPass(s, d) + (0.5 - 0.5 * c.q) * bandPass(s, d));
    }
}

// Returns what impulseResponse collects over length samples from the case's band; all three bands
// are built, but only the chosen one is called, with frequency, q and gain fixed for the whole
// run.
std::vector<float> bandImpulseResponse(const BandCase& c, int length = 16384)
{
    // Normalised to the Nyquist frequency: 1000 Hz at 48 kHz gives 1000 / 24000, about 0.0417.
    const float f = static_cast<float>(c.hz / (kRate * 0.5));
    const float q = static_cast<float>(c.q), gain = static_cast<float>(c.gain);
    PeakingBand bell;
    LowShelf low;
    HighShelf high;
    return impulseResponse(
        [&](float x) {
            switch (c.band) {
            case Band::Bell:
                return bell.process(x, f, q, gain);
            case Band::Low:
                return low.process(x, f, q, gain);
            default:
                return high.process(x, f, q, gain);
            }
        },
        length);
}

TEST(EqBands, ResponsesFollowTheAnalogueDesigns)
{
    const BandCase cases[] = {
        {Band::Bell, 1000.0, 0.0, 1.0},  {Band::Bell, 1000.0, 1.0, 1.0}, {Band::Bell, 300.0, 0.5, 0.0},
        {Band::Bell, 6000.0, 0.8, 0.25}, {Band::Low, 200.0, 1.0, 1.0},   {Band::Low, 200.0, 0.0, 1.0},
        {Band::Low, 500.0, 0.3, 0.0},    {Band::High, 4000.0, 1.0, 1.0}, {Band::High, 4000.0, 0.0, 0.0},
        {Band::High, 10000.0, 0.6, 0.7},
    };
    // Probe frequencies as ratios of the band's frequency, from a twentieth of it up to four times
    // it.
    const double probes[] = {0.05, 0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << static_cast<int>(c.band) << " " << c.hz << " Hz q "
                                        << c.q << " gain " << c.gain);
        const auto h = bandImpulseResponse(c);
        for (double ratio : probes) {
            const double hz = c.hz * ratio;
            // Probes at 20 kHz or above are skipped, so the 10 kHz high shelf keeps only the
            // ratios up to 1.25, and the 6 kHz bell loses 4.0.
            if (hz >= 20000.0)
                continue;
            // The digital band and the analogue design must agree within 0.01 dB, with the design
            // evaluated at the point warped gives for the probe and the band's frequency.
            EXPECT_NEAR(db(responseAt(h, hz, kRate)), db(expected(c, warped(hz, c.hz, kRate))), 0.01)
                << "at " << hz << " Hz";
        }
    }
}

TEST(EqBands, ExtremeGainsGiveAQuarterAndFourTimes)
{
    // Bell centre and shelf plateaus: a factor 0.25 at gain 0, 4 at gain 1.
    const struct {
        BandCase c;
        double probeHz;
        double factor;
    } cases[] = {
        {{Band::Bell, 2000.0, 0.0, 0.0}, 2000.0, 0.25},  {{Band::Bell, 2000.0, 1.0, 1.0}, 2000.0, 4.0},
        {{Band::Low, 1000.0, 1.0, 1.0}, 20.0, 4.0},      {{Band::Low, 1000.0, 1.0, 0.0}, 20.0, 0.25},
        {{Band::Low, 1000.0, 1.0, 1.0}, 20000.0, 1.0},   {{Band::High, 1000.0, 1.0, 1.0}, 20000.0, 4.0},
        {{Band::High, 1000.0, 1.0, 0.0}, 20000.0, 0.25}, {{Band::High, 1000.0, 1.0, 1.0}, 20.0, 1.0},
    };
    for (const auto& c : cases) {
        const auto h = bandImpulseResponse(c.c);
        // Only the magnitude is checked, to within half a percent of the expected factor; the
        // probes at the shelf's far side expect 1, the level outside the shelf.
        EXPECT_NEAR(std::abs(responseAt(h, c.probeHz, kRate)), c.factor, c.factor * 0.005)
            << static_cast<int>(c.c.band) << " gain " << c.c.gain << " at " << c.probeHz;
    }
}

TEST(EqBands, FlatGainPassesTheInputExactlyWhileTheStateRuns)
{
    const auto x = testsig::noise(3000, 21);
    // A normalised frequency of 0.05, which is 1200 Hz at a 48 kHz rate.
    const float f = 0.05f;
    PeakingBand bellFlat, bellBoost;
    LowShelf lowFlat, lowBoost;
    HighShelf highFlat, highBoost;
    for (int n = 0; n < 3000; ++n) {
        // Flat until 1500, then boosted: from there on it must equal a band boosted all along.
        const float gain = n < 1500 ? 0.5f : 0.9f;
        const float yb = bellFlat.process(x[n], f, 0.3f, gain);
        const float yl = lowFlat.process(x[n], f, 0.3f, gain);
        const float yh = highFlat.process(x[n], f, 0.3f, gain);
        const float rb = bellBoost.process(x[n], f, 0.3f, 0.9f);
        const float rl = lowBoost.process(x[n], f, 0.3f, 0.9f);
        const float rh = highBoost.process(x[n], f, 0.3f, 0.9f);
        // Exact equality: the flat band must return the input's very bits, not a value rounded
        // through its filter.
        if (n < 1500) {
            ASSERT_EQ(yb, x[n]) << n;
            ASSERT_EQ(yl, x[n]) << n;
            ASSERT_EQ(yh, x[n]) << n;
        } else {
            ASSERT_EQ(yb, rb) << n;
            ASSERT_EQ(yl, rl) << n;
            ASSERT_EQ(yh, rh) << n;
        }
    }
}

} // namespace
