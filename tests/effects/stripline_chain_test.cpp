// The channel strip's processing by what it does to signals: the input filters and the
// equaliser bands against their closed-form designs, the compressor's static curve,
// the gate's hold and release, the limiter's ceiling and clip, the three stage orders,
// and the smoothers' stepping rules.
#include "stripline_fixture.h"

#include "signals.h"
#include "tests/dsp/response.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace striptests {
namespace {

using namespace stripline;
using dsptest::Complex;

constexpr double kRate = 44100.0;
constexpr int kLatency = 66;
constexpr double kSqrt2 = 1.4142135;

// Level in dB of a steady sine at f through the strip with these settings.
double sineGainDb(const Settings& settings, double hz)
{
    auto plugin = makePlugin(static_cast<float>(kRate), settings);
    const int settle = 8192, measure = 16384;
    const Stereo out = render(*plugin, both(testsig::sine(settle + measure, hz, kRate, 0.25)), {512});
    return dsptest::db(testsig::magnitudeAt(out.left, hz, kRate, settle) / 0.25);
}

double peakDb(const std::vector<float>& x, int from)
{
    return testsig::toDb(testsig::peak(x.data() + from, static_cast<int>(x.size()) - from));
}

TEST(StriplineFilters, InputFiltersAreButterworthAtTheirLawFrequencies)
{
    struct Row {
        int onSwitch, cutParam;
        double cornerHz; // the law at 0.5: 10 + 1490/4 and 1500 + 13500/4
        bool highPass;
    };
    for (const Row& r : {Row{kHpfOn, kHpfCut, 382.5, true}, Row{kLpfOn, kLpfCut, 4875.0, false}}) {
        for (double ratio : {0.125, 0.5, 1.0, 2.0, 4.0}) {
            const double hz = r.cornerHz * ratio;
            const Complex s = dsptest::warped(hz, r.cornerHz, kRate);
            const double expected =
                dsptest::db(r.highPass ? dsptest::highPass(s, kSqrt2) : dsptest::lowPass(s, kSqrt2));
            EXPECT_NEAR(sineGainDb({{r.onSwitch, 1.0f}, {r.cutParam, 0.5f}}, hz), expected, 0.05)
                << (r.highPass ? "high-pass" : "low-pass") << " at " << hz << " Hz";
        }
    }
}

enum class Band { bell, lowShelf, highShelf };

// 1 + G*(shape) of a band: G = 0.75g for cuts and 3g for boosts, g = 2*(gain - 0.5).
Complex bandResponse(Band band, double hz, double cornerHz, double q, double gain)
{
    const double g = 2.0 * (gain - 0.5);
    const double G = g < 0.0 ? 0.75 * g : 3.0 * g;
    const Complex s = dsptest::warped(hz, cornerHz, kRate);
    const double h = 0.5 - 0.5 * q;
    switch (band) {
    case Band::bell:
        return 1.0 + G * dsptest::bandPass(s, kSqrt2 - q * 1.3142135);
    case Band::lowShelf:
        return 1.0 + G * (dsptest::lowPass(s, kSqrt2) + h * dsptest::bandPass(s, kSqrt2));
    case Band::highShelf:
        return 1.0 + G * (dsptest::highPass(s, kSqrt2) + h * dsptest::bandPass(s, kSqrt2));
    }
    return 1.0;
}

TEST(StriplineEq, BandsFollowTheirDesignsAroundTheirFrequencies)
{
    struct Row {
        const char* name;
        Band band;
        int freqParam, qParam, gainParam;
        double cornerHz; // each band's law at 0.5
        float q, gain;
    };
    const Row rows[] = {
        {"LF", Band::lowShelf, kLfFreq, kLfQ, kLfGain, 172.5, 1.0f, 1.0f},
        {"LF bump", Band::lowShelf, kLfFreq, kLfQ, kLfGain, 172.5, 0.0f, 0.0f},
        {"LMF", Band::bell, kLmfFreq, kLmfQ, kLmfGain, 612.5, 0.0f, 1.0f},
        {"LMF narrow cut", Band::bell, kLmfFreq, kLmfQ, kLmfGain, 612.5, 0.8f, 0.2f},
        {"HMF", Band::bell, kHmfFreq, kHmfQ, kHmfGain, 2300.0, 0.5f, 0.0f},
        {"HF", Band::highShelf, kHfFreq, kHfQ, kHfGain, 6125.0, 1.0f, 1.0f},
        {"HF bump", Band::highShelf, kHfFreq, kHfQ, kHfGain, 6125.0, 0.0f, 0.75f},
    };
    for (const Row& r : rows) {
        const Settings settings{{kEqOn, 1.0f}, {r.freqParam, 0.5f}, {r.qParam, r.q}, {r.gainParam, r.gain}};
        for (double ratio : {0.125, 0.5, 1.0, 2.0, 3.0}) {
            const double hz = r.cornerHz * ratio;
            const double expected = dsptest::db(bandResponse(r.band, hz, r.cornerHz, r.q, r.gain));
            EXPECT_NEAR(sineGainDb(settings, hz), expected, 0.05) << r.name << " at " << hz << " Hz";
        }
    }
    // At a bell's centre the extremes are a factor 4 and 0.25.
    EXPECT_NEAR(sineGainDb({{kEqOn, 1.0f}, {kHmfFreq, 0.5f}, {kHmfGain, 1.0f}}, 2300.0), 12.0412, 0.02);
    EXPECT_NEAR(sineGainDb({{kEqOn, 1.0f}, {kHmfFreq, 0.5f}, {kHmfGain, 0.0f}}, 2300.0), -12.0412, 0.02);
    // Switched off, the bands do nothing.
    EXPECT_NEAR(sineGainDb({{kLmfGain, 1.0f}}, 612.5), 0.0, 1e-3);
}

TEST(StriplineCompressor, StaticCurve)
{
    struct Row {
        float ratio, makeup, mix;
        double inDb;
        double slope; // 1/ratio: 10:1 at 1, and at 0.125 (cube root 0.5) 1/(0.5*0.9 + 0.1)
    };
    const Row rows[] = {
        {1.0f, 0.0f, 1.0f, -30.0, 0.1},       {1.0f, 0.0f, 1.0f, -20.5, 0.1},
        {1.0f, 0.0f, 1.0f, -10.0, 0.1},       {1.0f, 0.0f, 1.0f, 0.0, 0.1},
        {0.125f, 0.0f, 1.0f, -10.0, 0.55},    {0.125f, 0.0f, 1.0f, -2.0, 0.55},
        {0.0f, 0.0f, 1.0f, -3.0, 1.0},        {1.0f, 1.0f / 9.0f, 1.0f, -6.0, 0.1},
        {1.0f, 1.0f / 9.0f, 0.5f, -6.0, 0.1}, {1.0f, 0.0f, 0.0f, -6.0, 0.1},
    };
    const double thresholdDb = -20.0;
    for (const Row& r : rows) {
        auto plugin = makePlugin(static_cast<float>(kRate), {{kCompOn, 1.0f},
                                                             {kCompThresh, 0.5f},
                                                             {kCompRatio, r.ratio},
                                                             {kCompMakeup, r.makeup},
                                                             {kCompMix, r.mix}});
        const double in = std::pow(10.0, r.inDb / 20.0);
        const Stereo out = render(*plugin, both(testsig::dc(8000, static_cast<float>(in))), {256});
        const double compressedDb =
            r.inDb > thresholdDb ? thresholdDb + (r.inDb - thresholdDb) * r.slope : r.inDb;
        const double makeup = 1.0 + 9.0 * r.makeup;
        const double expected = r.mix * std::pow(10.0, compressedDb / 20.0) * makeup + (1.0 - r.mix) * in;
        EXPECT_NEAR(testsig::toDb(out.left.back()), testsig::toDb(expected), 0.02)
            << "ratio " << r.ratio << " makeup " << r.makeup << " mix " << r.mix << " at " << r.inDb << " dB";
    }
}

TEST(StriplineGate, OpensAboveTheThresholdHoldsThenReleases)
{
    // -20 dB threshold, 0.1 ms attack, 10 ms hold, 50 ms release.
    auto plugin = makePlugin(static_cast<float>(kRate),
                             {{kGateOn, 1.0f}, {kGateThresh, 0.5f}, {kGateHold, 0.1f}, {kGateRelease, 0.0f}});
    const int loud = 4410, quiet = 22050;
    std::vector<float> x = testsig::dc(loud, 0.3f);
    x.resize(loud + quiet, 0.05f);
    const Stereo out = render(*plugin, both(x), {64});
    auto gainAt = [&](int inputFrame) {
        return out.left[static_cast<std::size_t>(inputFrame + kLatency)] /
               x[static_cast<std::size_t>(inputFrame)];
    };
    EXPECT_NEAR(gainAt(loud - 1), 1.0f, 1e-6f);
    EXPECT_NEAR(gainAt(loud + 430), 1.0f, 1e-6f) << "still holding";
    // 441 hold frames (the length rounds up), then the 50 ms release: e^-1 after 2205 frames.
    EXPECT_NEAR(gainAt(loud + 442 + 2205), std::exp(-1.0f), 0.005f);
    EXPECT_LT(gainAt(loud + quiet - kLatency - 1), 1e-4f) << "ten release times later";
    // Below the threshold from the start, nothing passes.
    auto closed = makePlugin(static_cast<float>(kRate), {{kGateOn, 1.0f}, {kGateThresh, 0.5f}});
    const Stereo silent = render(*closed, both(testsig::dc(4000, 0.09f)));
    EXPECT_LT(testsig::peak(silent.left.data(), silent.frames()), 1e-20);
}

TEST(StriplineLimiter, HoldsTheThresholdAndClampsAtTheClip)
{
    const double thresholdDb = -6.0; // LMThresh 0.85
    const Stereo loud = both(testsig::sine(44100, 1000.0, kRate, 1.0));
    auto plugin = makePlugin(static_cast<float>(kRate), {{kLimitOn, 1.0f}, {kLimitThresh, 0.85f}});
    const Stereo out = render(*plugin, loud, {512});
    EXPECT_LT(peakDb(out.left, 0), thresholdDb + 0.1);
    EXPECT_NEAR(peakDb(out.left, 30000), thresholdDb, 0.1);

    // A clip below the threshold clamps exactly at the clip level (-8 dB).
    auto clipped =
        makePlugin(static_cast<float>(kRate), {{kLimitOn, 1.0f}, {kLimitThresh, 0.85f}, {kLimitClip, 0.4f}});
    const Stereo c = render(*clipped, loud, {512});
    const float clip = static_cast<float>(testsig::peak(c.left.data(), c.frames()));
    EXPECT_NEAR(clip, std::pow(10.0f, -8.0f / 20.0f), 1e-6f);
    EXPECT_GT(std::count(c.left.begin(), c.left.end(), clip), 1000) << "the tops are flat";

    // A lone full-scale click comes out once the envelope has covered 99 % of the step:
    // a hair above the threshold.
    auto click = makePlugin(static_cast<float>(kRate), {{kLimitOn, 1.0f}, {kLimitThresh, 0.85f}});
    const Stereo k = render(*click, both(testsig::impulse(4000, 2000)));
    const double peak = testsig::peak(k.left.data(), k.frames());
    EXPECT_GT(peak, 0.5012);
    EXPECT_LT(peak, 0.51);
    EXPECT_NE(k.left[2000 + kLatency], 0.0f) << "delayed by the lookahead";
}

// The gate, compressor and equaliser orders, told apart by a sine that the equaliser
// lifts from below the gate's and compressor's -20 dB thresholds to above them.
TEST(StriplineOrder, OrderSwitchPicksTheStageSequence)
{
    enum Result { silent, boosted, compressed };
    struct Row {
        float order;
        bool gate;
        Result result;
    };
    const Row rows[] = {
        {0.0f, true, silent},       {0.32f, true, silent},     {0.33f, true, silent},
        {0.65f, true, silent},      {0.66f, true, compressed}, {1.0f, true, compressed},
        {0.0f, false, boosted},     {0.32f, false, boosted},   {0.33f, false, compressed},
        {0.66f, false, compressed},
    };
    const double hz = 612.5, inDb = -26.0;
    const Stereo in = both(testsig::sine(22050, hz, kRate, std::pow(10.0, inDb / 20.0)));
    for (const Row& r : rows) {
        auto plugin = makePlugin(static_cast<float>(kRate), {{kGceOrder, r.order},
                                                             {kEqOn, 1.0f},
                                                             {kLmfFreq, 0.5f},
                                                             {kLmfGain, 1.0f},
                                                             {kGateOn, r.gate ? 1.0f : 0.0f},
                                                             {kGateThresh, 0.5f},
                                                             {kGateHold, 0.1f},
                                                             {kCompOn, 1.0f},
                                                             {kCompThresh, 0.5f},
                                                             {kCompRatio, 1.0f},
                                                             {kCompRelease, 1.0f}});
        const double out = peakDb(render(*plugin, in, {512}).left, 16000);
        switch (r.result) {
        case silent:
            EXPECT_LT(out, -100.0) << r.order;
            break;
        case boosted: // +12.04 dB at the bell's centre
            EXPECT_NEAR(out, inDb + 12.04, 0.2) << r.order;
            break;
        case compressed: // 6 dB over the threshold at 10:1
            EXPECT_NEAR(out, -20.0 + 0.6, 0.6) << r.order;
            break;
        }
    }
}

// Smoothers of a section that is off stand still, with a reload's jump pending until
// the section runs again; the filter frequencies move whatever their switches say.
TEST(StriplineSmoothers, SectionsThatAreOffDoNotAdvance)
{
    auto plugin = makePlugin(static_cast<float>(kRate));
    const Stereo quiet = both(testsig::dc(100, 0.01f));
    plugin->setParameter(kCompThresh, 0.5f);
    plugin->setParameter(kHpfCut, 0.5f);
    plugin->suspend(); // a reload: every smoother but the bypass jumps at its next step
    render(*plugin, quiet);
    EXPECT_EQ(plugin->smoother(Plugin::kSmoothCompThresh).value, 0.0f) << "never stepped";
    EXPECT_EQ(plugin->smoother(Plugin::kSmoothHpfFreq).value, 382.5f / 22050.0f) << "HPF off, yet smoothed";

    plugin->setParameter(kCompOn, 1.0f);
    render(*plugin, both(testsig::dc(1, 0.01f)));
    EXPECT_EQ(plugin->smoother(Plugin::kSmoothCompThresh).value, -20.0f) << "the pending jump";

    plugin->setParameter(kCompOn, 0.0f);
    plugin->setParameter(kCompThresh, 0.0f); // -40 dB
    render(*plugin, quiet);
    EXPECT_EQ(plugin->smoother(Plugin::kSmoothCompThresh).value, -20.0f);
    plugin->setParameter(kCompOn, 1.0f);
    render(*plugin, both(testsig::dc(1, 0.01f)));
    const float glided = plugin->smoother(Plugin::kSmoothCompThresh).value;
    EXPECT_LT(glided, -20.0f);
    EXPECT_GT(glided, -20.2f) << "one step of the glide";
}

} // namespace
} // namespace striptests
