// The detector front end that the compressor, the expander and the gate share, as typed
// tests each of them joins with its case: Listen plays the trimmed, high-passed detector
// (also while bypassed, and through the hard clip), the low cut is a Butterworth
// high-pass, External picks the detector's inputs. Also the gain rig of their own tests:
// a steady main signal whose output shows the effect's gain frame by frame, with the
// detector fed a Nyquist tone, which its high-pass passes at unity as a constant level.
//
//   struct SqueezerFront : SidechainCase<squeezer::Plugin> {
//       static Settings active() { ... } // settings under which the detector changes the sound
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Squeezer, SidechainFrontEnd, SqueezerFront);
#pragma once

#include "effect_conformance.h"
#include "rate_sweep.h"

#include <cmath>
#include <numbers>

namespace fxrig {

// The parameter indices the three effects share.
namespace sidechain {
enum { kBypass = 0, kExternal = 1, kListen = 2, kTrim = 3, kLowCut = 4, kInput = 5 };
} // namespace sidechain

template <class P> struct SidechainCase {
    using Plugin = P;
};

// +-amplitude on alternate frames.
inline std::vector<float> nyquistTone(int frames, float amplitude)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = i % 2 == 0 ? amplitude : -amplitude;
    return x;
}

inline float dbToAmplitude(double dB)
{
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

// The main level of gainTrace: the effect's gain times this comes out.
inline constexpr float kTraceLevel = 0.25f;

// The effect's gain at every frame while the detector hears `side` on the sidechain
// (External is switched on here).
inline std::vector<double> gainTrace(fx::PluginBase& plugin, const std::vector<float>& side,
                                     std::initializer_list<int> blocks = {512})
{
    plugin.setParameter(sidechain::kExternal, 1.0f);
    const int frames = static_cast<int>(side.size());
    const Stereo aux{side, side};
    const Stereo out = render(plugin, both(testsig::dc(frames, kTraceLevel)), blocks, &aux);
    std::vector<double> gain(side.size());
    for (std::size_t i = 0; i < side.size(); ++i)
        gain[i] = out.left[i] / kTraceLevel;
    return gain;
}

template <class Case> class SidechainFrontEnd : public ::testing::Test
{
protected:
    using Plugin = typename Case::Plugin;
    static constexpr float kRate = 44100.0f;

    static std::unique_ptr<Plugin> make(Settings settings)
    {
        Settings all = Case::active();
        all.insert(all.end(), settings.begin(), settings.end());
        return makePlugin<Plugin>(kRate, all);
    }

    // The magnitude response of the detector's Butterworth high-pass (bilinear, corner
    // prewarped) at f.
    static double highPassDb(double cornerHz, double f)
    {
        const double w =
            std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * cornerHz / kRate);
        return 10.0 * std::log10(std::pow(w, 4) / (1.0 + std::pow(w, 4)));
    }
};

TYPED_TEST_SUITE_P(SidechainFrontEnd);

// Input +10 dB and Trim -10 dB: the main signal reaches the detector at its own level
// and Listen plays it; the sidechain skips the Input gain.
TYPED_TEST_P(SidechainFrontEnd, ListenPlaysTheTrimmedHighPassedDetectorAlsoWhileBypassed)
{
    using namespace sidechain;
    auto plugin = TestFixture::make({{kInput, 0.75f}, {kTrim, 0.25f}, {kListen, 1.0f}});
    const double rate = TestFixture::kRate;
    const int frames = 8820;
    const Stereo main = both(testsig::sine(frames, 1000.0, rate, 0.3));
    const double atKHz = TestFixture::highPassDb(10.0, 1000.0);

    Stereo out = render(*plugin, main);
    EXPECT_NEAR(testsig::toDb(testsig::magnitudeAt(out.left, 1000.0, rate, 4410)), testsig::toDb(0.3) + atKHz,
                0.01);
    EXPECT_NEAR(plugin->getMeter(0), 0.3f, 0.01f) << "the input meters show the detector";

    plugin->setParameter(kBypass, 1.0f);
    render(*plugin, main);
    out = render(*plugin, main);
    EXPECT_NEAR(testsig::toDb(testsig::magnitudeAt(out.right, 1000.0, rate, 4410)),
                testsig::toDb(0.3) + atKHz, 0.01);
    plugin->setParameter(kBypass, 0.0f);

    plugin->setParameter(kExternal, 1.0f);
    const Stereo side = both(testsig::sine(frames, 500.0, rate, 0.2));
    out = render(*plugin, main, {512}, &side);
    EXPECT_NEAR(testsig::toDb(testsig::magnitudeAt(out.left, 500.0, rate, 4410)),
                testsig::toDb(0.2) - 10.0 + TestFixture::highPassDb(10.0, 500.0), 0.01);
    EXPECT_LT(testsig::magnitudeAt(out.left, 1000.0, rate, 4410), 1e-4) << "no main signal";
}

TYPED_TEST_P(SidechainFrontEnd, LowCutIsAButterworthHighPassOfTheDetector)
{
    struct Row {
        float lowCut;
        double cornerHz, frequencyHz;
    };
    // 10 + 1990 v^2 Hz; the last but one row: a 100 Hz tone hardly reaches a 2 kHz detector.
    const Row rows[] = {{0.0f, 10.0, 20.0},    {0.0f, 10.0, 5000.0},  {0.5f, 507.5, 250.0},
                        {0.5f, 507.5, 507.5},  {1.0f, 2000.0, 100.0}, {1.0f, 2000.0, 2000.0},
                        {1.0f, 2000.0, 8000.0}};
    for (const Row& r : rows) {
        auto plugin = TestFixture::make({{sidechain::kListen, 1.0f}, {sidechain::kLowCut, r.lowCut}});
        const Stereo out =
            render(*plugin, both(testsig::sine(44100, r.frequencyHz, TestFixture::kRate, 0.5)));
        const double dB =
            testsig::toDb(testsig::magnitudeAt(out.left, r.frequencyHz, TestFixture::kRate, 22050));
        EXPECT_NEAR(dB - testsig::toDb(0.5), TestFixture::highPassDb(r.cornerHz, r.frequencyHz), 0.05)
            << r.lowCut << " at " << r.frequencyHz << " Hz";
    }
}

// With External off the sidechain inputs change nothing; switched on, they are what
// the detector hears.
TYPED_TEST_P(SidechainFrontEnd, ExternalPicksTheDetectorsInputs)
{
    const Stereo main = busyInput(20000);
    const Stereo loud{testsig::noise(20000, 3, 0.9), testsig::noise(20000, 4, 0.9)};
    const Stereo silent{std::vector<float>(20000), std::vector<float>(20000)};
    auto withLoud = TestFixture::make({});
    auto withSilent = TestFixture::make({});
    const Stereo a = render(*withLoud, main, {512}, &loud);
    const Stereo b = render(*withSilent, main, {512}, &silent);
    EXPECT_EQ(firstDifference(a.left, b.left), -1);
    EXPECT_EQ(firstDifference(a.right, b.right), -1);

    auto external = TestFixture::make({{sidechain::kExternal, 1.0f}});
    const Stereo c = render(*external, main, {512}, &loud);
    EXPECT_NE(firstDifference(a.left, c.left), -1);
}

// +20 dB of trim on a 0.5 tone: the detector signal is played through the framework's
// hard clip at +3 dBFS.
TYPED_TEST_P(SidechainFrontEnd, ListenPassesTheHardClip)
{
    auto plugin = TestFixture::make({{sidechain::kListen, 1.0f}, {sidechain::kTrim, 1.0f}});
    const Stereo out = render(*plugin, both(testsig::sine(4410, 1000.0, TestFixture::kRate, 0.5)));
    EXPECT_EQ(testsig::peak(out.left.data(), out.frames()), 1.41254f);
}

// What Listen plays with the low cut at both ends.
TYPED_TEST_P(SidechainFrontEnd, LowCutAtItsEndsHoldsTheLevelFromEightTo384Kilohertz)
{
    using namespace sidechain;
    const std::vector<RateSweepCase> cases = {{"10 Hz", {{kListen, 1.0f}, {kLowCut, 0.0f}}},
                                              {"2000 Hz", {{kListen, 1.0f}, {kLowCut, 1.0f}}}};
    expectLevelsHoldAcrossRates<typename TypeParam::Plugin>(cases);
}

REGISTER_TYPED_TEST_SUITE_P(SidechainFrontEnd, ListenPlaysTheTrimmedHighPassedDetectorAlsoWhileBypassed,
                            LowCutIsAButterworthHighPassOfTheDetector, ExternalPicksTheDetectorsInputs,
                            ListenPassesTheHardClip, LowCutAtItsEndsHoldsTheLevelFromEightTo384Kilohertz);

} // namespace fxrig
