// Filter sections: responses against the bilinear designs, the 128-call coefficient
// refresh, the band split's identities, the flush of silence and the Nyquist clamp.
#include "effects/dsp/biquad.h"
#include "effects/dsp/eq_bands.h"
#include "platform/math/fpmath.h"

#include "response.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace dsp;
using namespace dsptest;

constexpr double kRate = 48000.0;

float normalised(double hz, double rate = kRate)
{
    return static_cast<float>(hz / (rate * 0.5));
}

enum class Kind { HighPass, LowPass, BandPass };

struct ResponseCase {
    Kind kind;
    double cornerHz;
    double damping;
};

std::string caseName(const ResponseCase& c)
{
    const char* kinds[] = {"highpass", "lowpass", "bandpass"};
    return std::string(kinds[static_cast<int>(c.kind)]) + " " + std::to_string(static_cast<int>(c.cornerHz)) +
           " Hz d " + std::to_string(c.damping);
}

TEST(BiquadSections, MagnitudeFollowsTheBilinearDesign)
{
    const ResponseCase cases[] = {
        {Kind::HighPass, 1000.0, 1.4142135}, {Kind::HighPass, 80.0, 1.4142135},
        {Kind::HighPass, 5000.0, 0.0707},    {Kind::LowPass, 1000.0, 1.4142135},
        {Kind::LowPass, 15000.0, 1.4142135}, {Kind::LowPass, 3000.0, 0.3},
        {Kind::BandPass, 1000.0, 1.4142135}, {Kind::BandPass, 8000.0, 0.1},
    };
    const double probes[] = {0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 10.0};
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(caseName(c));
        const float K = frequencyTerm(normalised(c.cornerHz));
        BiquadHighPass hp;
        BiquadLowPass lp;
        BandSplit split;
        hp.c = K;
        lp.c = 1.0f / K;
        hp.damping = lp.damping = split.damping = static_cast<float>(c.damping);
        const auto h = impulseResponse(
            [&](float x) {
                switch (c.kind) {
                case Kind::HighPass:
                    return hp.process(x);
                case Kind::LowPass:
                    return lp.process(x);
                default:
                    return split.process(x, K);
                }
            },
            16384);
        for (double ratio : probes) {
            const double hz = c.cornerHz * ratio;
            if (hz >= kRate * 0.5)
                continue;
            const Complex s = warped(hz, c.cornerHz, kRate);
            const Complex expected = c.kind == Kind::HighPass  ? highPass(s, c.damping)
                                     : c.kind == Kind::LowPass ? lowPass(s, c.damping)
                                                               : bandPass(s, c.damping);
            const double want = db(expected);
            if (want < -70.0)
                continue; // below the float noise of the measurement
            // Single-precision coefficients: a few thousandths of a dB, more deep in the stop band.
            EXPECT_NEAR(db(responseAt(h, hz, kRate)), want, 0.01 + 0.001 * std::fabs(want))
                << "at " << hz << " Hz";
        }
    }
}

TEST(BiquadSections, ButterworthCornerIsThreeDecibelsDown)
{
    const float K = frequencyTerm(normalised(2000.0));
    BiquadHighPass hp;
    BiquadLowPass lp;
    hp.c = K;
    lp.c = 1.0f / K;
    const auto hh = impulseResponse([&](float x) { return hp.process(x); }, 8192);
    const auto hl = impulseResponse([&](float x) { return lp.process(x); }, 8192);
    EXPECT_NEAR(db(responseAt(hh, 2000.0, kRate)), -3.0103, 0.002);
    EXPECT_NEAR(db(responseAt(hl, 2000.0, kRate)), -3.0103, 0.002);
    // 12 dB per octave well below the high-pass corner.
    EXPECT_NEAR(db(responseAt(hh, 125.0, kRate)) - db(responseAt(hh, 250.0, kRate)), -12.0, 0.05);
}

// One kind of section, made for a frequency term K (and the fNorm it came from), with its
// analogue design H(s). `direct` is the share of the input the design passes unshaped,
// taken away before measuring, so that what is measured is what the section shapes: the
// band of a low corner and not the broad pass band around it.
struct DesignCase {
    const char* name;
    double damping; // the design's narrowest: it sets how long the section rings
    double direct;
    std::function<Complex(Complex s)> design;
    std::function<std::function<float(float)>(float K, float fNorm)> make;
};

std::vector<DesignCase> designCases()
{
    constexpr double sqrt2 = 1.4142135;
    using Step = std::function<float(float)>;
    const auto highPassOf = [](float d) {
        return [d](float K, float) {
            BiquadHighPass s;
            s.c = K;
            s.damping = d;
            return Step([s](float x) mutable { return s.process(x); });
        };
    };
    const auto lowPassOf = [](float d) {
        return [d](float K, float) {
            BiquadLowPass s;
            s.c = 1.0f / K;
            s.damping = d;
            return Step([s](float x) mutable { return s.process(x); });
        };
    };
    const auto splitOf = [](float d, bool notch) {
        return [d, notch](float K, float) {
            BandSplit s;
            s.damping = d;
            return Step(
                [s, K, notch](float x) mutable { return notch ? s.processNotch(x, K) : s.process(x, K); });
        };
    };
    // The bands at full boost (G = 3) with q 1: the narrowest bell, plain shelves.
    const auto bandOf = [](auto band) {
        return [band](float, float fNorm) {
            return Step([band, fNorm](float x) mutable { return band.process(x, fNorm, 1.0f, 1.0f); });
        };
    };
    return {
        {"high-pass", sqrt2, 1.0, [](Complex s) { return highPass(s, sqrt2); }, highPassOf(1.4142135f)},
        {"resonant high-pass", 0.0707, 1.0, [](Complex s) { return highPass(s, 0.0707); },
         highPassOf(0.0707f)},
        {"low-pass", sqrt2, 0.0, [](Complex s) { return lowPass(s, sqrt2); }, lowPassOf(1.4142135f)},
        {"resonant low-pass", 0.0707, 0.0, [](Complex s) { return lowPass(s, 0.0707); }, lowPassOf(0.0707f)},
        {"Butterworth high-pass", sqrt2, 1.0, [](Complex s) { return highPass(s, sqrt2); },
         [](float K, float) {
             return Step([s = ButterworthHighPass{}, K](float x) mutable { return s.process(x, K); });
         }},
        {"Butterworth low-pass", sqrt2, 0.0, [](Complex s) { return lowPass(s, sqrt2); },
         [](float K, float) {
             return Step([s = ButterworthLowPass{}, K](float x) mutable { return s.process(x, 1.0f / K); });
         }},
        {"band-pass", sqrt2, 0.0, [](Complex s) { return bandPass(s, sqrt2); }, splitOf(1.4142135f, false)},
        {"narrow band-pass", 0.1, 0.0, [](Complex s) { return bandPass(s, 0.1); }, splitOf(0.1f, false)},
        {"notch", sqrt2, 1.0, [](Complex s) { return 1.0 - bandPass(s, sqrt2); }, splitOf(1.4142135f, true)},
        {"bell", 0.1, 1.0, [](Complex s) { return 1.0 + 3.0 * bandPass(s, 0.1); }, bandOf(PeakingBand{})},
        {"low shelf", sqrt2, 1.0, [](Complex s) { return 1.0 + 3.0 * lowPass(s, sqrt2); },
         bandOf(LowShelf{})},
        {"high shelf", sqrt2, 4.0, [](Complex s) { return 1.0 + 3.0 * highPass(s, sqrt2); },
         bandOf(HighShelf{})},
    };
}

// The power gain for white noise of a design at frequency term K, (1/pi) times the
// integral of |H|^2 over 0..pi, taken over the analogue frequency v = tan(w/2)/K on a
// logarithmic grid fine enough for the narrowest resonance.
double designNoiseGain(const std::function<Complex(Complex)>& H, double direct, double K)
{
    const double from = std::log(1e-7), to = std::log(1e4 / K);
    constexpr int kSteps = 200000;
    const double step = (to - from) / kSteps;
    double sum = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        const double v = std::exp(from + (i + 0.5) * step);
        sum += std::norm(H(Complex{0.0, v}) - direct) / (1.0 + K * K * v * v) * v * step;
    }
    return 2.0 * K / std::numbers::pi * sum;
}

// Every kind of section at the ends of the effects' frequency range (10 Hz, and 20 kHz,
// which the clamp holds below Nyquist at 8 kHz) at every rate a host may run: the level
// of white noise through it (the energy of its impulse response) against its design at
// the frequency term it was given. From about 125 kHz up, float coefficients alone put
// the 10 Hz poles on or outside the unit circle, and a narrow band at a low corner comes
// out many decibels too loud well before that.
TEST(BiquadSections, EveryKindHoldsItsDesignLevelFromEightTo384Kilohertz)
{
    for (const DesignCase& c : designCases()) {
        for (double rate : {8000.0, 44100.0, 96000.0, 176400.0, 192000.0, 384000.0}) {
            for (double hz : {10.0, 20000.0}) {
                const float fNorm = static_cast<float>(hz / (rate * 0.5));
                const float K = frequencyTerm(fNorm);
                // Long enough for the ringing to fall by 90 dB: the poles lie about d*K
                // (d/K near Nyquist) inside the unit circle.
                const double k = static_cast<double>(K);
                const int length = static_cast<int>(21.0 / (c.damping * std::min(k, 1.0 / k))) + 64;
                auto step = c.make(K, fNorm);
                double energy = 0.0;
                for (int n = 0; n < length; ++n) {
                    const float x = n == 0 ? 1.0f : 0.0f;
                    const double shaped = step(x) - c.direct * x;
                    energy += shaped * shaped;
                }
                const double want = designNoiseGain(c.design, c.direct, K);
                EXPECT_NEAR(10.0 * std::log10(energy / want), 0.0, 2.0)
                    << c.name << " at " << hz << " Hz, " << rate << " Hz";
            }
        }
    }
}

TEST(BiquadSections, FirstCallComputesCoefficientsBeforeFiltering)
{
    BiquadHighPass hp;
    hp.c = 0.5f;
    hp.damping = 1.0f;
    // b0 = 1/(c*c + d*c + 1) is the first output of a unit impulse.
    EXPECT_EQ(hp.process(1.0f), 1.0f / (0.5f * 0.5f + 1.0f * 0.5f + 1.0f));
}

// Each row runs a block on noise with one setting, and switches the setting at call 10.
struct RefreshCase {
    const char* name;
    std::function<std::function<float(float, bool)>()> make; // step(x, switched)
};

TEST(BiquadSections, NewSettingsAreHeardFromTheNextRefreshOnly)
{
    const float kA = frequencyTerm(0.05f), kB = frequencyTerm(0.2f);
    const RefreshCase cases[] = {
        {"BiquadHighPass",
         [=] {
             return [=, s = BiquadHighPass{}](float x, bool b) mutable {
                 s.c = b ? kB : kA;
                 return s.process(x);
             };
         }},
        {"BiquadLowPass damping",
         [=] {
             return [=, s = BiquadLowPass{}](float x, bool b) mutable {
                 s.c = 1.0f / kA;
                 s.damping = b ? 0.2f : 1.4142135f;
                 return s.process(x);
             };
         }},
        {"ButterworthLowPass",
         [=] {
             return [=, s = ButterworthLowPass{}](float x, bool b) mutable {
                 return s.process(x, b ? 1 / kB : 1 / kA);
             };
         }},
        {"ButterworthHighPass",
         [=] {
             return [=, s = ButterworthHighPass{}](float x, bool b) mutable {
                 return s.process(x, b ? kB : kA);
             };
         }},
        {"BandSplit",
         [=] { return [=, s = BandSplit{}](float x, bool b) mutable { return s.process(x, b ? kB : kA); }; }},
        {"PeakingBand frequency",
         [] {
             return [s = PeakingBand{}](float x, bool b) mutable {
                 return s.process(x, b ? 0.2f : 0.05f, 0.5f, 0.8f);
             };
         }},
        {"PeakingBand q",
         [] {
             return [s = PeakingBand{}](float x, bool b) mutable {
                 return s.process(x, 0.05f, b ? 1.0f : 0.0f, 0.8f);
             };
         }},
        {"LowShelf",
         [] {
             return [s = LowShelf{}](float x, bool b) mutable {
                 return s.process(x, b ? 0.2f : 0.05f, 0.5f, 0.8f);
             };
         }},
        {"HighShelf",
         [] {
             return [s = HighShelf{}](float x, bool b) mutable {
                 return s.process(x, b ? 0.2f : 0.05f, 0.5f, 0.2f);
             };
         }},
    };
    const auto x = testsig::noise(400, 7);
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto steady = c.make();
        auto switched = c.make();
        int firstDifference = -1;
        for (int n = 0; n < 400; ++n) {
            const float a = steady(x[n], false);
            const float b = switched(x[n], n >= 10);
            if (a != b && firstDifference < 0)
                firstDifference = n;
        }
        // Calls 0 and 128 refresh: the 129th call (index 128) is the first to hear it.
        EXPECT_EQ(firstDifference, 128);
    }
}

TEST(BiquadSections, ButterworthHalvesEqualTheOwnerSetSections)
{
    const float K = frequencyTerm(0.1f);
    BiquadLowPass lp;
    BiquadHighPass hp;
    lp.c = 1.0f / K;
    hp.c = K;
    ButterworthLowPass blp;
    ButterworthHighPass bhp;
    const auto x = testsig::noise(1000, 3);
    for (int n = 0; n < 1000; ++n) {
        // The term passed between refreshes is never used.
        const bool refresh = n % kRefreshInterval == 0;
        ASSERT_EQ(blp.process(x[n], refresh ? 1.0f / K : 123.0f), lp.process(x[n])) << n;
        ASSERT_EQ(bhp.process(x[n], refresh ? K : 123.0f), hp.process(x[n])) << n;
    }
}

TEST(BandSplit, ResidualIsTheSumOfTheTwoHalves)
{
    const float K = frequencyTerm(0.07f);
    BandSplit notch, band;
    notch.damping = band.damping = 0.5f;
    BiquadLowPass lp;
    BiquadHighPass hp;
    lp.c = 1.0f / K;
    hp.c = K;
    lp.damping = hp.damping = 0.5f;
    const auto x = testsig::noise(2000, 11);
    for (int n = 0; n < 2000; ++n) {
        const float halves = lp.process(x[n]) + hp.process(x[n]);
        ASSERT_EQ(notch.processNotch(x[n], K), halves) << n;
        ASSERT_EQ(band.process(x[n], K), x[n] - halves) << n;
    }
}

TEST(BandSplit, UnityGainAtItsFrequency)
{
    const double hz = 3000.0;
    const float K = frequencyTerm(normalised(hz));
    BandSplit split;
    const auto y = run([&](float x) { return split.process(x, K); }, testsig::sine(48000, hz, kRate));
    EXPECT_NEAR(testsig::magnitudeAt(y, hz, kRate, 4800), 1.0, 1e-4);
}

TEST(BiquadSections, SilenceDecaysToExactZeros)
{
    const float K = frequencyTerm(0.01f);
    BiquadHighPass hp;
    BiquadLowPass lp;
    BandSplit split;
    hp.c = K;
    lp.c = 1.0f / K;
    hp.damping = lp.damping = split.damping = 0.1f; // long ringing
    auto x = testsig::noise(2000, 5);
    x.resize(200000, 0.0f);
    std::vector<float> outs[3];
    for (float v : x) {
        outs[0].push_back(hp.process(v));
        outs[1].push_back(lp.process(v));
        outs[2].push_back(split.process(v, K));
    }
    for (const auto& y : outs) {
        EXPECT_TRUE(testsig::noDenormals(y.data(), static_cast<int>(y.size())));
        EXPECT_EQ(y.back(), 0.0f);
    }
    EXPECT_EQ(hp.x1 + hp.x2 + hp.y1 + hp.y2, 0.0f);
    EXPECT_EQ(lp.y1, 0.0f);
    EXPECT_EQ(lp.y2, 0.0f);
    EXPECT_EQ(split.hy1 + split.hy2 + split.ly1 + split.ly2, 0.0f);
}

TEST(BiquadSections, SanitizeRecomputesNonFiniteCoefficients)
{
    // A NaN damping from the owner poisons the coefficients; once the owner writes a good
    // value again, sanitize makes the next call refresh instead of waiting up to 127 calls.
    BiquadHighPass poisoned, fresh;
    poisoned.c = fresh.c = frequencyTerm(0.1f);
    poisoned.damping = std::nanf("");
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(std::isnan(poisoned.process(0.5f)));
    poisoned.damping = kButterworthDamping;
    poisoned.sanitize();
    const auto x = testsig::noise(300, 23);
    for (float v : x)
        ASSERT_EQ(poisoned.process(v), fresh.process(v));
}

// The bits of a section's histories and counter, in that order.
std::vector<uint32_t> historyBits(const BiquadCore& s)
{
    return {std::bit_cast<uint32_t>(s.x1), std::bit_cast<uint32_t>(s.x2), std::bit_cast<uint32_t>(s.y1),
            std::bit_cast<uint32_t>(s.y2), static_cast<uint32_t>(s.counter)};
}

// Two high-passes and two low-passes at corners in Hz, in the order of the lanes that
// take them (hp1, lp1, hp2, lp2), each stepped on its own.
struct FourSections {
    BiquadHighPass hp1, hp2;
    BiquadLowPass lp1, lp2;

    FourSections(double hp1Hz, double lp1Hz, double hp2Hz, double lp2Hz)
    {
        hp1.c = frequencyTerm(normalised(hp1Hz));
        hp2.c = frequencyTerm(normalised(hp2Hz));
        lp1.c = 1.0f / frequencyTerm(normalised(lp1Hz));
        lp2.c = 1.0f / frequencyTerm(normalised(lp2Hz));
    }
    // Section k's step on x.
    float process(int k, float x)
    {
        switch (k) {
        case 0:
            return hp1.process(x);
        case 1:
            return lp1.process(x);
        case 2:
            return hp2.process(x);
        default:
            return lp2.process(x);
        }
    }
    BiquadLanes::Sections sections() { return {&hp1, &lp1, &hp2, &lp2}; }
    // Whether every section's refresh leaves it as it is.
    bool refreshesKeepThem() const
    {
        return hp1.refreshKeeps(true, hp1.c, hp1.damping) && hp2.refreshKeeps(true, hp2.c, hp2.damping) &&
               lp1.refreshKeeps(false, lp1.c, lp1.damping) && lp2.refreshKeeps(false, lp2.c, lp2.damping);
    }
};

// Four sections side by side in lanes (two high-passes, two low-passes, one of each with
// long ringing) step as the four sections step on their own, bit for bit: from ordinary,
// tiny, denormal, huge and non-finite histories, on inputs with such samples (and, after
// the tiny histories, on inputs around the flush threshold), over 300 steps whose
// refreshes keep the coefficients. Lanes that keepLanes holds for a step are sections that
// did not take it. The histories the lanes leave sanitize and reset as the sections' own.
TEST(BiquadLanes, EachLaneGivesItsSectionsBits)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct History {
        float x1, x2, y1, y2;
    };
    struct Set {
        History starts[4];
        float inputLevel;
    };
    const Set sets[] = {
        {{{0.3f, -0.2f, 0.1f, 0.05f},
          {0.0f, -0.0f, -0.0f, 0.0f},
          {-0.7f, 0.4f, 0.9f, -0.3f},
          {1.0f, 1.0f, 2.0f, 2.0f}},
         1.0f},
        {{{1e-21f, -1e-40f, -1e-21f, 1e-39f},
          {1e-20f, -1e-20f, 9.9999e-21f, -1.1e-20f},
          {1e-45f, 0.0f, -1e-45f, 0.0f},
          {2e-20f, 0.0f, -1.5e-20f, 1e-30f}},
         3e-20f},
        {{{3e38f, -3e38f, 1e30f, -2e20f},
          {1e20f, -1e20f, 3e38f, 3e38f},
          {inf, 0.5f, 0.25f, 0.0f},
          {0.1f, nan, -inf, nan}},
         1.0f},
    };
    // Samples at and around the flush threshold throughout; huge and non-finite ones only
    // from step 250 on, as they leave a section overflowing or NaN for good.
    const float belowThreshold = std::nextafter(1e-20f, 0.0f);
    const float quiet[] = {1e-20f, -belowThreshold, 1e-40f, -0.0f, -1e-20f, belowThreshold};
    const float wild[] = {nan, 3e38f, inf, -3e38f, -inf};
    const auto noise = testsig::noise(300, 19);
    for (const Set& set : sets) {
        FourSections four(20.0, 20000.0, 5000.0, 300.0);
        four.hp2.damping = 0.1f;
        four.lp2.damping = 0.1f;
        const BiquadLanes::Sections alone = four.sections();
        // The first call refreshes; then the histories are set and the sections copied.
        for (std::size_t k = 0; k < 4; ++k) {
            four.process(static_cast<int>(k), 0.0f);
            alone[k]->x1 = set.starts[k].x1;
            alone[k]->x2 = set.starts[k].x2;
            alone[k]->y1 = set.starts[k].y1;
            alone[k]->y2 = set.starts[k].y2;
        }
        ASSERT_TRUE(four.refreshesKeepThem());
        FourSections copies = four;
        const BiquadLanes::Sections laned = copies.sections();
        for (const BiquadCore* s : laned)
            ASSERT_TRUE(BiquadLanes::fits(*s));

        BiquadLanes lanes = BiquadLanes::from(laned);
        constexpr int kSteps = 300, kHeld = 150; // lanes 1 and 3 hold at step kHeld
        for (int n = 0; n < kSteps; ++n) {
            alignas(16) float x[4], y[4];
            for (int k = 0; k < 4; ++k)
                x[k] = (n + 7 * k) % 13 == 5     ? quiet[(n / 13 + k) % std::size(quiet)]
                       : n >= 250 && n % 11 == k ? wild[(n / 11 + k) % std::size(wild)]
                                                 : noise[n] * set.inputLevel * static_cast<float>(k + 1);
            const BiquadLanes before = lanes;
            _mm_store_ps(y, lanes.step(_mm_load_ps(x)));
            if (n == kHeld)
                lanes.keepLanes(before, _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1)));
            for (int k = 0; k < 4; ++k) {
                if (n == kHeld && k % 2 == 1)
                    continue;
                const float expected = four.process(k, x[k]);
                ASSERT_EQ(std::bit_cast<uint32_t>(y[k]), std::bit_cast<uint32_t>(expected))
                    << "lane " << k << " step " << n << ": " << y[k] << " against " << expected;
            }
        }
        lanes.storeTo(laned);
        for (std::size_t k = 0; k < 4; ++k)
            laned[k]->countCalls(k % 2 == 1 ? kSteps - 1 : kSteps);
        const auto expectSameHistories = [&] {
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(historyBits(*laned[k]), historyBits(*alone[k])) << "lane " << k;
        };
        expectSameHistories();
        for (std::size_t k = 0; k < 4; ++k) {
            alone[k]->sanitize();
            laned[k]->sanitize();
        }
        expectSameHistories();
        for (std::size_t k = 0; k < 4; ++k) {
            alone[k]->reset();
            laned[k]->reset();
        }
        expectSameHistories();
    }
}

// A run of stepAhead gives each section's bits as long as the flush changes no output
// (ordinary noise, and exact silence, which stays +0); where it changes one (a decay
// through the tiny values into silence) the run reports the miss. Either way step takes
// over from the histories it leaves.
TEST(BiquadLanes, StepAheadGivesTheSectionsBitsOrReportsTheMiss)
{
    struct Run {
        const char* name;
        float level; // of the noise in
        int noiseSteps, silentSteps;
        bool misses;
    };
    const Run runs[] = {
        {"noise", 1.0f, 400, 0, false},
        {"silence", 0.0f, 0, 400, false},
        {"decay into silence", 1e-15f, 20, 2000, true},
    };
    const auto noise = testsig::noise(400, 29);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        FourSections four(40.0, 18000.0, 3000.0, 500.0);
        four.lp2.damping = 0.3f;
        for (int k = 0; k < 4; ++k)
            four.process(k, run.level * 0.5f); // refreshes, leaves some history
        FourSections copies = four;
        const BiquadLanes::Sections laned = copies.sections();
        BiquadLanes lanes = BiquadLanes::from(laned);
        __m128 missed = _mm_setzero_ps();
        bool same = true;
        const int steps = run.noiseSteps + run.silentSteps;
        for (int n = 0; n < steps; ++n) {
            alignas(16) float x[4], y[4];
            for (int k = 0; k < 4; ++k)
                x[k] = n < run.noiseSteps
                           ? noise[static_cast<std::size_t>(n)] * run.level * static_cast<float>(k + 1)
                           : 0.0f;
            _mm_store_ps(y, lanes.stepAhead(_mm_load_ps(x), missed));
            for (int k = 0; k < 4; ++k)
                same =
                    same && std::bit_cast<uint32_t>(y[k]) == std::bit_cast<uint32_t>(four.process(k, x[k]));
        }
        const bool reported =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(missed), _mm_setzero_si128())) != 0xffff;
        EXPECT_EQ(reported, run.misses);
        if (run.misses)
            continue;
        EXPECT_TRUE(same);
        // Then step, from the histories the run leaves.
        lanes.finishAhead();
        for (int n = 0; n < 50; ++n) {
            alignas(16) float x[4], y[4];
            for (int k = 0; k < 4; ++k)
                x[k] = noise[static_cast<std::size_t>(n)] * static_cast<float>(4 - k);
            _mm_store_ps(y, lanes.step(_mm_load_ps(x)));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(y[k]), std::bit_cast<uint32_t>(four.process(k, x[k])))
                    << "lane " << k << " step " << n;
        }
        lanes.storeTo(laned);
        const BiquadLanes::Sections alone = four.sections();
        for (std::size_t k = 0; k < 4; ++k) {
            laned[k]->countCalls(steps + 50);
            EXPECT_EQ(historyBits(*laned[k]), historyBits(*alone[k])) << "lane " << k;
        }
    }
}

// A section joins the lanes in the float form only, and its refresh keeps it as it is
// only at the same kind, corner and damping: another corner, or one low enough for the
// wide form, does not.
TEST(BiquadLanes, OnlyFloatFormSectionsRunInLanesAndOnlyIdleRefreshesAreKept)
{
    const float K = frequencyTerm(normalised(1000.0));
    const float lowK = frequencyTerm(normalised(2.0)); // below kWideFrequencyTerm
    ASSERT_LT(lowK, kWideFrequencyTerm);
    BiquadHighPass hp;
    hp.c = K;
    hp.process(0.1f);
    EXPECT_TRUE(BiquadLanes::fits(hp));
    EXPECT_TRUE(hp.refreshKeeps(true, K, kButterworthDamping));
    EXPECT_FALSE(hp.refreshKeeps(true, frequencyTerm(normalised(1001.0)), kButterworthDamping));
    EXPECT_FALSE(hp.refreshKeeps(true, K, 1.0f));
    EXPECT_FALSE(hp.refreshKeeps(false, K, kButterworthDamping));
    EXPECT_FALSE(hp.refreshKeeps(true, lowK, kButterworthDamping));

    // Refreshed at the low corner it runs wide, and back at K it joins again.
    hp.c = lowK;
    hp.reset();
    hp.process(0.1f);
    EXPECT_FALSE(BiquadLanes::fits(hp));
    EXPECT_FALSE(hp.refreshKeeps(true, lowK, kButterworthDamping));
    hp.c = K;
    hp.reset();
    hp.process(0.1f);
    EXPECT_TRUE(BiquadLanes::fits(hp));

    // The counter as the calls leave it, and the calls before the next refresh.
    BiquadLowPass lp, counted;
    lp.c = counted.c = 1.0f / K;
    EXPECT_EQ(lp.callsBeforeRefresh(), 0);
    lp.process(0.0f);
    counted.process(0.0f);
    EXPECT_EQ(lp.callsBeforeRefresh(), kRefreshInterval - 1);
    for (int n : {5, 122, 1, 300, 128}) {
        for (int i = 0; i < n; ++i)
            lp.process(0.0f);
        counted.countCalls(n);
        EXPECT_EQ(counted.counter, lp.counter) << n;
    }
}

TEST(FrequencyTerm, InRangeFrequenciesAreUntouched)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0, 768000.0}) {
        for (double hz : {10.0, 100.0, 1000.0, 15000.0, 18000.0, 20000.0}) {
            const float f = normalised(hz, rate);
            EXPECT_EQ(frequencyTerm(f), fpm::tan(f * 0.25f * 6.2831855f)) << hz << " Hz at " << rate;
        }
    }
}

TEST(FrequencyTerm, FrequenciesAtAndBeyondNyquistStayBelowThePole)
{
    const float top = fpm::tan(kMaxNormalisedFrequency * 0.25f * 6.2831855f);
    const float bottom = fpm::tan(kMinNormalisedFrequency * 0.25f * 6.2831855f);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float fNorm;
        float K;
    } cases[] = {{1.0f, top},     {1.3f, top},    {1.9999f, top},
                 {2.5f, top},     {inf, top},     {0.0f, bottom},
                 {-0.3f, bottom}, {-inf, bottom}, {std::nanf(""), bottom}};
    for (const auto& c : cases) {
        EXPECT_EQ(frequencyTerm(c.fNorm), c.K) << c.fNorm;
    }

    // Resonant sections driven at such frequencies stay bounded: a 20 kHz cut at a host
    // rate of 22.05 kHz, and a negative frequency from an out-of-range preset value.
    for (float fNorm : {20000.0f / 11025.0f, 1.0f, -0.2f}) {
        const float K = frequencyTerm(fNorm);
        BiquadHighPass hp;
        BiquadLowPass lp;
        BandSplit split;
        PeakingBand bell;
        LowShelf shelf;
        hp.c = K;
        lp.c = 1.0f / K;
        hp.damping = lp.damping = 0.0707f;
        const auto x = testsig::noise(20000, 9);
        double worst = 0.0;
        for (float v : x) {
            const float ys[] = {hp.process(v), lp.process(v), split.process(v, K),
                                bell.process(v, fNorm, 1.0f, 1.0f), shelf.process(v, fNorm, 0.0f, 1.0f)};
            for (float y : ys) {
                ASSERT_TRUE(std::isfinite(y)) << fNorm;
                worst = std::max(worst, static_cast<double>(std::fabs(y)));
            }
        }
        EXPECT_LT(worst, 100.0) << fNorm;
    }
}

TEST(FrequencyTerm, LowPassAboveNyquistPassesTheAudioBand)
{
    // 20 kHz requested at 32 kHz: the section sits just below Nyquist and leaves 1 kHz alone.
    const float K = frequencyTerm(normalised(20000.0, 32000.0));
    BiquadLowPass lp;
    lp.c = 1.0f / K;
    const auto h = impulseResponse([&](float x) { return lp.process(x); }, 4096);
    EXPECT_NEAR(db(responseAt(h, 1000.0, 32000.0)), 0.0, 0.05);
}

} // namespace
