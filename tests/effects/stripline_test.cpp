// The channel strip as a plug-in: the shared conformance tests with its heavy and
// glide settings, identity and latency, the display texts, the null test at neutral
// settings, its meters' values, and odd parameter values.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "stripline_fixture.h"

#include "os/text.h"
#include "signals.h"

#include <cmath>
#include <limits>

namespace striptests {
namespace {

using namespace stripline;

// Every section on and away from neutral.
const Settings kHeavy = {
    {kInput, 0.6f},       {kHpfOn, 1.0f},       {kHpfCut, 0.3f},       {kLpfOn, 1.0f},
    {kLpfCut, 0.7f},      {kGceOrder, 0.5f},    {kEqOn, 1.0f},         {kLfFreq, 0.4f},
    {kLfQ, 0.3f},         {kLfGain, 0.7f},      {kLmfFreq, 0.6f},      {kLmfQ, 0.5f},
    {kLmfGain, 0.3f},     {kHmfFreq, 0.5f},     {kHmfQ, 0.2f},         {kHmfGain, 0.65f},
    {kHfFreq, 0.4f},      {kHfGain, 0.6f},      {kHfQ, 0.4f},          {kGateOn, 1.0f},
    {kGateThresh, 0.35f}, {kGateAttack, 0.1f},  {kGateHold, 0.15f},    {kGateRelease, 0.3f},
    {kCompOn, 1.0f},      {kCompThresh, 0.6f},  {kCompRatio, 0.5f},    {kCompAttack, 0.2f},
    {kCompRelease, 0.3f}, {kCompMakeup, 0.2f},  {kCompMix, 0.8f},      {kOutput, 0.55f},
    {kLimitOn, 1.0f},     {kLimitThresh, 0.9f}, {kLimitRelease, 0.2f}, {kLimitClip, 0.45f},
};

struct StriplineCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
    // +10 dB in, limiter off: with LimitOn the limiter stands aside while bypassed.
    static Settings glide() { return {{kInput, 0.75f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Stripline, EffectConformance, StriplineCase);

TEST(StriplineIdentity, NameIdPinsAndLatencyAtEachRate)
{
    auto plugin = makePlugin();
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Stripline");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', '0'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 37);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
    // The limiter's 1.5 ms lookahead, truncated.
    for (auto [rate, latency] : {std::pair{44100.0f, 66}, {48000.0f, 72}, {96000.0f, 144}, {22050.0f, 33}}) {
        plugin->setSampleRate(rate);
        EXPECT_EQ(e->initialDelay, latency) << rate;
    }
}

TEST(StriplineIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},
        {kBypass, 0.5f, "true"},
        {kInput, 0.75f, "+10.0 dB"},
        {kInput, 0.0f, "-20.0 dB"},
        {kHpfOn, 1.0f, "true"},
        {kHpfCut, 1.0f, "1500 Hz"},
        {kHpfCut, 0.0f, "10 Hz"},
        {kLpfCut, 0.0f, "1500 Hz"},
        {kLpfCut, 1.0f, "15000 Hz"},
        {kGceOrder, 0.0f, "G-C-E"},
        {kGceOrder, 0.33f, "G-E-C"},
        {kGceOrder, 0.66f, "E-G-C"},
        {kLfFreq, 1.0f, "600 Hz"},
        {kLfQ, 0.25f, "25.0 %"},
        {kLfGain, 0.0f, "-12.0 dB"},
        {kLmfFreq, 1.0f, "2000 Hz"},
        {kLmfGain, 1.0f, "+12.0 dB"},
        {kHmfFreq, 0.0f, "400 Hz"},
        {kHmfGain, 0.5f, "0.0 dB"},
        {kHfFreq, 1.0f, "20000 Hz"},
        {kGateThresh, 1.0f, "0.0 dB"},
        {kGateThresh, 0.0f, "-40.0 dB"},
        {kGateAttack, 1.0f, "200.0 ms"},
        {kGateHold, 0.5f, "250.0 ms"},
        {kGateRelease, 1.0f, "1000.0 ms"},
        {kCompThresh, 0.5f, "-20.0 dB"},
        {kCompRatio, 0.5f, "3.5:1"},
        {kCompRatio, 1.0f, "10.0:1"},
        {kCompAttack, 0.0f, "0.1 ms"},
        {kCompRelease, 0.0f, "50.0 ms"},
        {kCompMakeup, 1.0f, "20.0 dB"},
        {kCompMix, 1.0f, "100.0 %"},
        {kOutput, 0.25f, "-10.0 dB"},
        {kLimitThresh, 0.85f, "-6.0 dB"},
        {kLimitRelease, 0.5f, "287.5 ms"},
        {kLimitClip, 0.0f, "-40.0 dB"},
        {kLimitClip, 1.0f, "+3.0 dB"},
        {kHfQ, 1.0f, "100.0 %"},
        // Outside 0..1 the text says what the law plays: the clamped value, the default for NaN.
        {kInput, 1.2f, "+20.0 dB"},
        {kInput, std::numeric_limits<float>::quiet_NaN(), "0.0 dB"},
        {kHpfCut, -0.5f, "10 Hz"},
    };
    auto plugin = makePlugin();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(StriplineIdentity, NamesAndPresetKeysAreTheSameString)
{
    for (const fx::ParamInfo& p : kParams) {
        ASSERT_NE(p.name, nullptr);
        ASSERT_NE(p.key, nullptr);
        EXPECT_EQ(os::narrowToWide(p.name), std::wstring(p.key));
        EXPECT_LE(std::string(p.name).size(), 8u) << p.name;
    }
}

// Output equals the input delayed by the latency, bit for bit.
void expectDelayedCopy(const Stereo& in, const Stereo& out, int latency)
{
    int mismatches = 0;
    for (int i = 0; i < in.frames(); ++i) {
        const float l = i < latency ? 0.0f : in.left[static_cast<std::size_t>(i - latency)];
        const float r = i < latency ? 0.0f : in.right[static_cast<std::size_t>(i - latency)];
        mismatches +=
            out.left[static_cast<std::size_t>(i)] != l || out.right[static_cast<std::size_t>(i)] != r;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(StriplineNull, DefaultsGiveTheInputDelayedByTheLatency)
{
    for (float rate : {44100.0f, 48000.0f}) {
        auto plugin = makePlugin(rate);
        const Stereo in{testsig::noise(6000, 3, 0.9), testsig::noise(6000, 5, 0.9)};
        expectDelayedCopy(in, render(*plugin, in, {512}), plugin->getAeffect()->initialDelay);
    }
}

// With the limiter off and its detector resting under the threshold, a whole call runs
// at once through the gains, the meters and the limiter's delay, which it advances as the
// frames would: switched on afterwards, the limiter finds the lines and the detector as
// the frames left them. From a lookahead of 4 (2700 Hz) to the longest the lines give
// (700 kHz); below 4 frames every call takes the frame road.
TEST(StriplineWholeCalls, GiveWhatSingleFramesGive)
{
    const WholeCallCase cases[] = {
        {"defaults", {}, quietInput(20000)},
        {"defaults, loud and strays", {}, withStrays(busyInput(20000)), 44100.0f, false},
        {"gains and a lower threshold",
         {{kInput, 0.6f}, {kOutput, 0.45f}, {kLimitThresh, 0.95f}},
         quietInput(20000),
         44100.0f,
         false},
        {"lookahead 4", {}, quietInput(6000), 2700.0f},
        {"lookahead 3", {}, quietInput(6000), 2000.0f, false},
        {"the longest lookahead", {}, quietInput(20000), 700000.0f},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c,
                                           {{kLimitOn, 1.0f}, {kLimitThresh, 0.7f}, {kLimitRelease, 0.3f}});
}

// EQ on with every band at its centre, the compressor at 0 dB threshold and 1:1 (full
// mix, no make-up) and the limiter at a 0 dB threshold and clip pass signals below full
// scale exactly.
TEST(StriplineNull, NeutralSectionsSwitchedOnChangeNothing)
{
    for (float order : {0.0f, 0.5f, 1.0f}) {
        auto plugin =
            makePlugin(44100.0f, {{kEqOn, 1.0f}, {kCompOn, 1.0f}, {kLimitOn, 1.0f}, {kGceOrder, order}});
        const Stereo in{testsig::noise(6000, 3, 0.9), testsig::noise(6000, 5, 0.9)};
        expectDelayedCopy(in, render(*plugin, in, {256}), 66);
    }
}

class StriplineMeters : public ::testing::Test
{
protected:
    std::vector<float> fetchAll()
    {
        std::vector<float> v;
        for (int i = 0; i < 6; ++i)
            v.push_back(plugin->getMeter(i));
        return v;
    }
    void play(float level, int frames = 1024)
    {
        Stereo x{testsig::dc(frames, level), testsig::dc(frames, -0.5f * level)};
        render(*plugin, x);
    }
    std::unique_ptr<Plugin> plugin = makePlugin();
};

TEST_F(StriplineMeters, InputMetersAfterTheInputGainOutputMetersAtTheEnd)
{
    // Input meters read after the input gain, output meters the delayed output.
    plugin->setParameter(kInput, 0.75f);
    plugin->suspend(); // the gain jumps to +10 dB
    play(0.1f);
    const std::vector<float> m = fetchAll();
    EXPECT_NEAR(m[kMeterInLeft], 0.316228f, 1e-5f);
    EXPECT_NEAR(m[kMeterInRight], 0.158114f, 1e-5f);
    EXPECT_EQ(m[kMeterComp], 1.0f) << "the compressor is off";
    EXPECT_EQ(m[kMeterLimit], 1.0f) << "the limiter is off";
    EXPECT_NEAR(m[kMeterOutLeft], 0.316228f, 1e-5f);
    EXPECT_NEAR(m[kMeterOutRight], 0.158114f, 1e-5f);

    // One frame: the meters take its magnitudes when the block ends.
    plugin->setParameter(kInput, 0.5f);
    plugin->suspend();
    plugin->startBlock(1);
    float l = 0.8f, r = 0.4f, a1 = 0.0f, a2 = 0.0f;
    plugin->processSample(&l, &r, &a1, &a2, 0);
    plugin->endBlock();
    EXPECT_EQ(plugin->getMeter(kMeterInLeft), 0.8f);
    EXPECT_EQ(plugin->getMeter(kMeterInRight), 0.4f);
}

TEST_F(StriplineMeters, UnreadPeaksAndGainsAccumulateOverBlocks)
{
    plugin->setParameter(kCompOn, 1.0f);
    plugin->setParameter(kCompThresh, 0.5f); // -20 dB
    plugin->setParameter(kCompRatio, 1.0f);
    play(0.9f);
    play(0.05f);
    const std::vector<float> m = fetchAll();
    EXPECT_EQ(m[kMeterInLeft], 0.9f) << "the loud block's peak is held until read";
    // 0.9 is 19.08 dB over the threshold: at 10:1 a reduction of 17.2 dB.
    EXPECT_NEAR(testsig::toDb(m[kMeterComp]), -19.0849 * 0.9, 0.05);
}

TEST_F(StriplineMeters, CompressorMeterShowsTheGainEvenAtZeroMix)
{
    plugin->setParameter(kCompOn, 1.0f);
    plugin->setParameter(kCompThresh, 0.5f);
    plugin->setParameter(kCompRatio, 1.0f);
    plugin->setParameter(kCompMix, 0.0f);
    Stereo x = both(testsig::dc(2048, 0.5f));
    const Stereo out = render(*plugin, x);
    EXPECT_EQ(out.left.back(), 0.5f) << "no compressed signal in the mix";
    EXPECT_LT(plugin->getMeter(kMeterComp), 0.5f);
}

TEST_F(StriplineMeters, LimiterMeterOnlyWhileLimitingAndNotBypassed)
{
    plugin->setParameter(kLimitThresh, 0.85f); // -6 dB
    play(0.9f);
    EXPECT_EQ(plugin->getMeter(kMeterLimit), 1.0f) << "LimitOn is off";
    plugin->setParameter(kLimitOn, 1.0f);
    play(0.9f);
    EXPECT_NEAR(plugin->getMeter(kMeterLimit), 0.501187f / 0.9f, 0.01f);
    plugin->setParameter(kBypass, 1.0f);
    play(0.9f);
    plugin->setParameter(kBypass, 0.0f); // fetch without the bypass rule: nothing was written
    EXPECT_EQ(plugin->getMeter(kMeterLimit), 1.0f);
}

// A non-finite parameter value acts as its default; values outside 0..1 (a hand-edited
// preset) act as the nearest end of the range instead of making the bells or the ratio
// law unstable.
TEST(StriplineRobustness, OddParameterValuesGiveFiniteSound)
{
    const Stereo in = busyInput(8000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Settings odd, same;
    };
    const Case cases[] = {
        {{{kInput, nan}, {kOutput, std::numeric_limits<float>::infinity()}}, {}},
        {{{kEqOn, 1.0f}, {kLmfGain, 1.0f}, {kLmfQ, 3.0f}, {kHmfGain, 0.0f}, {kHmfQ, -2.0f}},
         {{kEqOn, 1.0f}, {kLmfGain, 1.0f}, {kLmfQ, 1.0f}, {kHmfGain, 0.0f}, {kHmfQ, 0.0f}}},
        {{{kCompOn, 1.0f}, {kCompThresh, 0.5f}, {kCompRatio, -0.5f}, {kCompMakeup, 40.0f}},
         {{kCompOn, 1.0f}, {kCompThresh, 0.5f}, {kCompRatio, 0.0f}, {kCompMakeup, 1.0f}}},
        {{{kInput, 1e6f}, {kLimitOn, 1.0f}, {kLimitClip, -3.0f}},
         {{kInput, 1.0f}, {kLimitOn, 1.0f}, {kLimitClip, 0.0f}}},
    };
    for (const Case& c : cases) {
        auto odd = makePlugin(44100.0f, c.odd);
        auto same = makePlugin(44100.0f, c.same);
        const Stereo a = render(*odd, in, {512});
        const Stereo b = render(*same, in, {512});
        ASSERT_TRUE(testsig::allFinite(a.left.data(), a.frames()));
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
    auto plugin = makePlugin(44100.0f, {{kCompRatio, -0.5f}});
    EXPECT_EQ(plugin->param(kCompRatio), -0.5f) << "values are stored as they come";
}

// The filters' and the detectors' denormal guards bring every state to exact zero.
TEST(StriplineRobustness, SilenceAfterNoiseEndsInExactZeros)
{
    auto plugin = makePlugin(44100.0f, kHeavy);
    Stereo in = busyInput(20000);
    in.left.resize(200000, 0.0f);
    in.right.resize(200000, 0.0f);
    const Stereo out = render(*plugin, in, {512});
    for (int i = out.frames() - 1000; i < out.frames(); ++i) {
        ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 0.0f) << i;
        ASSERT_EQ(out.right[static_cast<std::size_t>(i)], 0.0f) << i;
    }
}

TEST(StriplineRates, FiltersAndBandsAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    expectLevelsHoldAcrossRates<Plugin>(filterRateCases(kHfQ));
}

// A frame no audio reaches, kept by a band while the equaliser is off, is gone when the
// equaliser comes back on.
TEST(StriplineRobustness, AHugeFrameInAPausedBandIsForgotten)
{
    expectHugeFrameForgotten<Plugin>({{kEqOn, 1.0f}, {kLmfGain, 0.9f}, {kLmfQ, 1.0f}}, {kEqOn, 0.0f},
                                     {kEqOn, 1.0f});
}

} // namespace
} // namespace striptests
