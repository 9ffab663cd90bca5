// Global LFO cycle lengths and repeat re-arming; drive curve and equaliser bands.
#include "synth/engine/global_lfo.h"
#include "synth/engine/output_stages.h"
#include "synth/engine/params.h"
#include "synth/engine/voice.h"

#include "spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace synth;
using synthtest::Db;
using synthtest::ResponseAt;

TEST(GlobalLfo, CyclesLastWholeTicks)
{
    struct Case {
        double hz;
        int32_t ticks;
    };
    for (const Case& c : {Case{5.5, 182}, Case{99.999, 11}, Case{1.0, 1000}}) {
        GlobalLfo lfo;
        lfo.SetFrequency(c.hz);
        std::vector<int32_t> ends;
        double low = 0.0, high = 0.0;
        // The last tick is one past the third expected end, so a cycle that is even one tick short
        // would add a fourth end and fail the size check.
        for (int32_t tick = 1; tick <= 3 * c.ticks + 1; ++tick) {
            lfo.Tick(nullptr, 0, kRepeatNormal, 0.0);
            low = std::min(low, lfo.output);
            high = std::max(high, lfo.output);
            // Exact equality works because a cycle end puts the phase at exactly -1.0, not near
            // it.
            if (lfo.phase == -1.0)
                ends.push_back(tick);
        }
        ASSERT_EQ(ends.size(), 3u) << c.hz;
        EXPECT_EQ(ends[0], c.ticks) << c.hz;
        EXPECT_EQ(ends[1] - ends[0], c.ticks) << c.hz;
        EXPECT_EQ(low, -1.0) << c.hz; // each cycle starts from the bottom
        // The peak need not fall on a tick, so the top only has to come within four increments of
        // 1.0, and it must never go past it.
        EXPECT_GT(high, 1.0 - 4 * lfo.increment) << c.hz;
        EXPECT_LE(high, 1.0) << c.hz;
    }
}

// All three voices are latched in repeat mode with a 4410-sample period. Voice 1 is then released,
// and the tick is told about only two voices, so voice 2 stands outside the range it walks.
TEST(GlobalLfo, CycleEndRearmsHeldVoicesInRepeatModeOnly)
{
    VoiceContext context;
    Voice voices[3];
    for (Voice& v : voices) {
        v.Connect(&context, nullptr, nullptr, nullptr);
        v.SetSampleRate(44100.0);
        v.SetParameter(kParamRepeat, 1);
        v.repeatPeriod = 4410.0;
        v.Trigger(60, 100, 1, -1.0);
        v.repeatOffset = -1000.0; // 1000 samples since the note-on
    }
    voices[1].Release(); // no longer latched
    GlobalLfo lfo;
    // 2.99 + 0.02 passes 3, so the very next tick ends the cycle and wraps the phase to -1.
    lfo.phase = 2.99;
    lfo.increment = 0.02;
    lfo.Tick(voices, 2, kRepeatNormal, 4410.0);
    EXPECT_EQ(voices[0].repeatCountdown, 0.0); // normal mode: untouched
    // The previous tick already wrapped the phase, so it must be set near the end again for this
    // tick to end a cycle too.
    lfo.phase = 2.99;
    lfo.Tick(voices, 2, kRepeatFree, 4410.0);
    EXPECT_EQ(lfo.phase, -1.0);
    // The countdown is re-armed from the period less the time already spent: 4410 - 1000 = 3410.
    EXPECT_DOUBLE_EQ(voices[0].repeatCountdown, 3410.0);
    EXPECT_FALSE(voices[0].repeatCounting);
    EXPECT_EQ(voices[1].repeatCountdown, 0.0); // released
    EXPECT_EQ(voices[2].repeatCountdown, 0.0); // beyond the voice count
}

// At drive 0 the curve is odd (the outputs for -1 and 1 are mirror images) and keeps zero at zero.
// Inputs past the clamp point give postGain itself, which is 10 here, so 30 and -31 land on
// exactly ±10.
TEST(DriveStage, CurveAtChosenPoints)
{
    DriveStage drive;
    drive.SetDrive(0.0);
    double x[] = {0.5, 1.0, -1.0, 30.0, -31.0, 0.0};
    drive.ProcessDouble(x, 6);
    EXPECT_NEAR(x[0], 0.49963, 5e-6);
    EXPECT_NEAR(x[1], 0.99705, 5e-6);
    EXPECT_EQ(x[2], -x[1]);
    EXPECT_EQ(x[3], 10.0); // beyond 3 / preGain: exactly postGain
    EXPECT_EQ(x[4], -10.0);
    EXPECT_EQ(x[5], 0.0);

    // Drive 1 raises the input gain to 20 and lowers postGain to about 0.201, which keeps the
    // clamped level small.
    drive.SetDrive(1.0);
    EXPECT_DOUBLE_EQ(drive.preGain, 20.0);
    EXPECT_NEAR(drive.postGain, 0.20097, 5e-6);
    float y[] = {0.15f, 0.2f, -0.1f};
    drive.ProcessFloat(y, 3);
    // 0.15 × 20 = 3 is exactly the clamp point and 0.2 × 20 = 4 lies past it, so both give
    // postGain with nothing lost in the float cast.
    EXPECT_EQ(y[0], static_cast<float>(drive.postGain));
    EXPECT_EQ(y[1], static_cast<float>(drive.postGain));
    EXPECT_NEAR(y[2], -drive.postGain * (2.0 * 31.0 / 63.0), 1e-7); // a = -2: a(a^2+27)/(9a^2+27)
}

// Impulse response of a band (minus its run on silence, which carries only the
// denormal offset) gives its magnitude at any frequency.
std::vector<double> BandResponse(double rate, double centre, double db)
{
    EqBand with, without;
    for (EqBand* b : {&with, &without}) {
        b->SetSampleRate(rate);
        b->SetFrequency(centre);
        b->SetGain(db);
    }
    // 2^16 samples of impulse response are handed to ResponseAt for every band measured below.
    std::vector<double> h(1 << 16);
    for (size_t n = 0; n < h.size(); ++n) {
        // Only the first sample of the driven band is 1; the other band sees silence throughout,
        // so the difference is the response alone.
        double a = n == 0 ? 1.0 : 0.0, b = 0.0;
        with.ProcessDouble(&a, 1);
        without.ProcessDouble(&b, 1);
        h[n] = a - b;
    }
    return h;
}

TEST(EqBand, BoostsAndCutsItsOctave)
{
    for (double rate : {44100.0, 96000.0}) {
        for (double centre : kEqCentresHz) {
            for (double db : {-15.0, 6.0, 15.0}) {
                const auto h = BandResponse(rate, centre, db);
                auto at = [&](double hz) { return Db(std::abs(ResponseAt(h, hz, rate))); };
                // At its own centre frequency the band's gain must match the setting to within
                // 0.01 dB, for cuts and boosts alike.
                EXPECT_NEAR(at(centre), db, 0.01) << rate << " " << centre << " " << db;
                // The band edges, half an octave either side, sit at half the gain in dB
                // (away from Nyquist, where the bilinear warp squeezes the upper side).
                if (centre * std::sqrt(2.0) < rate / 4) {
                    EXPECT_NEAR(at(centre * std::sqrt(2.0)), db / 2, 0.05 * std::fabs(db))
                        << rate << " " << centre << " " << db;
                    EXPECT_NEAR(at(centre / std::sqrt(2.0)), db / 2, 0.05 * std::fabs(db))
                        << rate << " " << centre << " " << db;
                }
                // A centre below an eighth of the rate leaves room to check that centre / 8, three
                // octaves down, is flat to 5 % of the gain.
                if (centre * 4 < rate / 2) {
                    EXPECT_NEAR(at(centre / 8), 0.0, 0.05 * std::fabs(db))
                        << rate << " " << centre << " " << db;
                }
            }
            // A 0 dB band must leave the signal unchanged, to within 1e-9 dB, even off its centre.
            EXPECT_NEAR(Db(std::abs(ResponseAt(BandResponse(rate, centre, 0.0), centre / 3, rate))), 0.0,
                        1e-9);
        }
    }
}

// A centre of 12000 Hz at a 24000 Hz rate sits exactly on Nyquist. The band must then pass a plain
// sinusoid through to within 1e-12 instead of producing NaN.
TEST(EqBand, CentreOnNyquistPassesInsteadOfTurningToNan)
{
    EqBand band;
    band.SetSampleRate(24000.0);
    band.SetFrequency(12000.0);
    band.SetGain(9.0);
    std::vector<double> x(1000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3 * static_cast<double>(i));
    // The copy keeps the input for the comparison, because the band processes x in place.
    const auto input = x;
    band.ProcessDouble(x.data(), static_cast<int32_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], input[i], 1e-12) << i;
}

// Neither band is given a sample rate, so both run at their default. Each pair of outputs must
// agree to 1e-6 at every one of the 4410 samples.
TEST(EqBand, FloatPathFollowsTheDoublePath)
{
    EqBand d, f;
    for (EqBand* b : {&d, &f}) {
        b->SetFrequency(400.0);
        b->SetGain(-12.0);
    }
    for (int i = 0; i < 4410; ++i) {
        double x = std::sin(0.05 * i) * 0.8;
        // The float band gets the same sample rounded to float, so the two paths start from inputs
        // that differ only by that rounding.
        float y = static_cast<float>(x);
        d.ProcessDouble(&x, 1);
        f.ProcessFloat(&y, 1);
        ASSERT_NEAR(x, y, 1e-6) << i;
    }
}

} // namespace
