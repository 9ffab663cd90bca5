// The channel strip as a plug-in: identity and latency, the display texts, the null
// test at neutral settings, block-size independence, the bypass glide, the meters,
// presets through real files, and recovery from non-finite input and parameters.
#include "stripline_fixture.h"

#include "os/text.h"
#include "signals.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace striptests {
namespace {

using namespace stripline;
namespace fs = std::filesystem;

// Noise with a slow level swing and a loud stretch, so every section has work.
Stereo busyInput(int frames)
{
    const std::vector<float> n1 = testsig::noise(frames, 7, 0.5);
    const std::vector<float> n2 = testsig::noise(frames, 11, 0.5);
    Stereo x{n1, n2};
    for (int i = 0; i < frames; ++i) {
        const float swing = static_cast<float>(0.05 + 0.95 * (0.5 + 0.5 * std::sin(i * 0.0007)));
        const float boost = (i / 4000) % 3 == 1 ? 2.5f : 1.0f;
        x.left[static_cast<std::size_t>(i)] *= swing * boost;
        x.right[static_cast<std::size_t>(i)] *= swing * boost * 0.8f;
    }
    return x;
}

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
    struct Row {
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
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
    };
    auto plugin = makePlugin();
    for (const Row& r : rows) {
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value;
    }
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

TEST(StriplineBlocks, AnyBlockPatternGivesTheSameSamples)
{
    const Stereo in = busyInput(20000);
    auto reference = makePlugin(44100.0f, kHeavy);
    const Stereo whole = render(*reference, in);
    for (std::initializer_list<int> pattern :
         {std::initializer_list<int>{1}, {37}, {513}, {1, 37, 513, 64}}) {
        auto plugin = makePlugin(44100.0f, kHeavy);
        const Stereo out = render(*plugin, in, pattern);
        EXPECT_EQ(out.left, whole.left) << "first block size " << *pattern.begin();
        EXPECT_EQ(out.right, whole.right);
    }
}

TEST(StriplineBypass, GlidesOverFortyMillisecondsToTheUndelayedInput)
{
    // +10 dB input gain makes the processed signal 3.16 times the dry one.
    auto plugin = makePlugin(44100.0f, {{kInput, 0.75f}});
    const float dry = 0.1f;
    const float wet = dry * std::pow(10.0f, 0.5f);
    render(*plugin, both(testsig::dc(2000, dry)));
    plugin->setParameter(kBypass, 1.0f);
    const Stereo on = render(*plugin, both(testsig::dc(20000, dry)), {128});
    // m = (wet - out) / (wet - dry): at least 0.5 from the 195th frame, above 0.999 from the 1940th.
    auto mix = [&](int frame) { return (wet - on.left[static_cast<std::size_t>(frame)]) / (wet - dry); };
    EXPECT_LT(mix(193), 0.5f);
    EXPECT_GE(mix(194), 0.5f);
    EXPECT_LT(mix(1938), 0.999f);
    EXPECT_GT(mix(1939), 0.999f);

    // Once the glide has ended the output is the undelayed input, not the delayed one.
    const Stereo noise{testsig::noise(4000, 9, 0.5), testsig::noise(4000, 10, 0.5)};
    const Stereo out = render(*plugin, noise, {333});
    // (The smoother settles a few float steps short of 1, which leaves the processed
    // signal some 100 dB down.)
    for (int i = 0; i < noise.frames(); i += 97)
        ASSERT_NEAR(out.left[static_cast<std::size_t>(i)], noise.left[static_cast<std::size_t>(i)], 2e-5f)
            << i;

    // Switched off again, it glides back to the processed signal.
    plugin->setParameter(kBypass, 0.0f);
    const Stereo off = render(*plugin, both(testsig::dc(20000, dry)));
    EXPECT_NEAR(off.left.back(), wet, 1e-5f);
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

TEST_F(StriplineMeters, PublishedAtBlockEndFetchedOnceThenReset)
{
    EXPECT_EQ(fetchAll(), (std::vector<float>{0, 0, 1, 1, 0, 0}));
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
    EXPECT_EQ(fetchAll(), (std::vector<float>{0, 0, 1, 1, 0, 0})) << "a fetch resets";
    EXPECT_EQ(plugin->getMeter(-1), 0.0f);
    EXPECT_EQ(plugin->getMeter(6), 0.0f);

    // Within a block nothing is published yet.
    plugin->setParameter(kInput, 0.5f);
    plugin->suspend();
    plugin->beginBlock(1);
    float l = 0.8f, r = 0.4f, a1 = 0.0f, a2 = 0.0f;
    plugin->processSample(&l, &r, &a1, &a2, 0);
    EXPECT_EQ(plugin->getMeter(kMeterInLeft), 0.0f);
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

TEST_F(StriplineMeters, BypassShowsResetValuesAndParameterReloadsClearThem)
{
    plugin->setParameter(kCompOn, 1.0f);
    plugin->setParameter(kCompThresh, 0.5f);
    plugin->setParameter(kLimitOn, 1.0f);
    plugin->setParameter(kLimitThresh, 0.5f);
    plugin->setParameter(kBypass, 1.0f);
    play(1.2f);
    EXPECT_EQ(fetchAll(), (std::vector<float>{0, 0, 1, 1, 0, 0}));
    plugin->setParameter(kBypass, 0.0f);
    EXPECT_EQ(fetchAll(), (std::vector<float>{0, 0, 1, 1, 0, 0})) << "the bypassed fetch reset them too";

    play(1.2f);
    plugin->suspend(); // applyAllParameters
    EXPECT_EQ(fetchAll(), (std::vector<float>{0, 0, 1, 1, 0, 0}));
}

class StriplinePresets : public ::testing::Test
{
protected:
    StriplinePresets()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        folder = fs::temp_directory_path() / ("suite_stripline_presets_" + std::to_string(stamp));
        fs::create_directories(folder);
    }
    ~StriplinePresets() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    static std::wstring wide(const fs::path& p)
    {
#if defined(_WIN32)
        return p.wstring();
#else
        return os::narrowToWide(p.string());
#endif
    }

    fs::path folder;
};

TEST_F(StriplinePresets, EveryParameterRoundTripsThroughAFile)
{
    auto plugin = makePlugin();
    for (int i = 0; i < kNumParams; ++i)
        plugin->setParameter(i, 0.01f + 0.026f * static_cast<float>(i));
    const fs::path file = folder / "vocal.q01";
    ASSERT_EQ(plugin->savePreset(wide(file)), fx::kPresetDone);

    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("Bypass=0.010000\r\nInput=0.036000\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nGCEOrder=0.166000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nHFQ=0.946000\r\n"), std::string::npos);

    auto other = makePlugin();
    ASSERT_EQ(other->loadPreset(wide(file), kInfo.presetExtension), fx::kPresetDone);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR(other->param(i), 0.01f + 0.026f * static_cast<float>(i), 1e-6f) << kParams[i].name;
    // Another effect's preset is refused and changes nothing.
    const fs::path foreign = folder / "vocal.q02";
    fs::copy_file(file, foreign);
    auto third = makePlugin();
    EXPECT_EQ(third->loadPreset(wide(foreign), kInfo.presetExtension), fx::kPresetWrongPlugin);
    EXPECT_EQ(third->param(kLimitClip), 0.5f);
}

// After a non-finite sample the state comes back at the end of the block: the next
// blocks are finite and sound like a run that never saw it.
TEST(StriplineRobustness, RecoversAfterNonFiniteInput)
{
    const Stereo in = busyInput(30000);
    auto clean = makePlugin(44100.0f, kHeavy);
    const Stereo expected = render(*clean, in, {512});
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto plugin = makePlugin(44100.0f, kHeavy);
        Stereo poisoned = in;
        poisoned.left[5000] = bad;
        poisoned.right[5001] = -bad;
        const Stereo out = render(*plugin, poisoned, {512});
        // The block that held it and one lookahead later may carry it; nothing after that.
        const int from = 5120 + 66;
        ASSERT_TRUE(testsig::allFinite(out.left.data() + from, out.frames() - from));
        ASSERT_TRUE(testsig::allFinite(out.right.data() + from, out.frames() - from));
        const int tail = 20000;
        const double got = testsig::rms(out.left.data() + tail, out.frames() - tail);
        const double want = testsig::rms(expected.left.data() + tail, expected.frames() - tail);
        EXPECT_NEAR(testsig::toDb(got), testsig::toDb(want), 0.5) << bad;
    }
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

TEST(StriplineRobustness, NoDenormalsAndSilenceEndsInZeros)
{
    auto plugin = makePlugin(44100.0f, kHeavy);
    Stereo in = busyInput(20000);
    in.left.resize(200000, 0.0f);
    in.right.resize(200000, 0.0f);
    const Stereo out = render(*plugin, in, {512});
    EXPECT_TRUE(testsig::allFinite(out.left.data(), out.frames()));
    EXPECT_TRUE(testsig::noDenormals(out.left.data(), out.frames()));
    EXPECT_TRUE(testsig::noDenormals(out.right.data(), out.frames()));
    for (int i = out.frames() - 1000; i < out.frames(); ++i)
        ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 0.0f) << i;
}

} // namespace
} // namespace striptests
