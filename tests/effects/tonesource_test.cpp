// The signal generator: the shared conformance tests, its identity and texts, the
// sine against the closed form with its level, glide, phase and transport restart,
// the white and pink noise by their range and spectrum, and whole calls against
// single frames.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "host_clock.h"

#include "effects/tonesource/noise_source.h"
#include "effects/tonesource/plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace fxrig {
struct TonesourceCase : EffectCase<tonesource::Plugin> {
    // Pink noise at -6 dB.
    static Settings heavy()
    {
        return {{tonesource::kFreq, 0.4f}, {tonesource::kLevel, 0.7f}, {tonesource::kFunction, 0.45f}};
    }
    static void restartThreadState()
    {
        tonesource::setThreadNoiseState(tonesource::NoiseSource::kStartState);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Tonesource, EffectConformance, TonesourceCase);
} // namespace fxrig

namespace {

using namespace fxrig;
using namespace tonesource;

constexpr double kFs = 44100.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double freqHz(float v)
{
    return static_cast<double>(v * v * v * 19980.0f + 20.0f);
}

Stereo silence(int frames)
{
    return both(std::vector<float>(static_cast<std::size_t>(frames)));
}

TEST(TonesourceIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Tonesource", vstFourCC('-', 'Q', '^', 'E'), 2, 4, "q15"});
    char text[65] = {};
    plugin->getProductString(text);
    EXPECT_STREQ(text, "MF Tonesource");
    EXPECT_TRUE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Tonesource (*.q15)");
}

TEST(TonesourceIdentity, DisplayTexts)
{
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},    {kBypass, 1.0f, "true"},    {kFreq, 0.276f, "440 Hz"},
        {kFreq, 0.0f, "20 Hz"},      {kFreq, 1.0f, "20000 Hz"},  {kLevel, 0.0f, "-inf"},
        {kLevel, 0.5f, "-12.04 dB"}, {kLevel, 1.0f, "0.00 dB"},  {kFunction, 0.0f, "Sine"},
        {kFunction, 0.29f, "Sine"},  {kFunction, 0.3f, "Pink"},  {kFunction, 0.59f, "Pink"},
        {kFunction, 0.6f, "White"},  {kFunction, 1.0f, "White"}, {kLevel, 0.001f, "-120.00 dB"},
        {kLevel, 1.2f, "0.00 dB"},   {kFunction, 1.5f, "White"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
}

TEST(TonesourceSine, DefaultsAddNothing)
{
    auto plugin = makePlugin<Plugin>();
    const Stereo in = busyInput(10000);
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// The same sine of gain Level^2 on both channels, added to the input, rising from
// phase 0; at the ends of the knob 20 Hz and 20 kHz.
TEST(TonesourceSine, AddsTheSineAtTheLevelToBothChannels)
{
    for (float level : {1.0f, 0.5f}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, level}});
        Stereo in = busyInput(4410);
        for (std::vector<float>* x : {&in.left, &in.right})
            for (float& v : *x)
                v *= 0.15f; // room for the sine below the hard clip
        const Stereo out = render(*plugin, in);
        const double g = static_cast<double>(level) * level, hz = freqHz(0.276f);
        for (const auto& [o, i] : {std::pair{&out.left, &in.left}, {&out.right, &in.right}}) {
            std::vector<float> added(o->size());
            for (std::size_t n = 0; n < added.size(); ++n)
                added[n] = (*o)[n] - (*i)[n];
            EXPECT_LT(worstError(added, [&](int n) { return g * std::sin(kTwoPi * hz * n / kFs); }), 1e-3)
                << "level " << level;
        }
    }
    for (auto [freq, hz] : {std::pair{0.0f, 20.0}, {1.0f, 20000.0}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, 1.0f}, {kFreq, freq}});
        const std::vector<float> out = render(*plugin, silence(44100)).left;
        EXPECT_NEAR(testsig::magnitudeAt(out, hz, kFs), 1.0, 0.01) << hz << " Hz";
    }
}

// A new frequency glides along the 40 ms one-pole, and the phase runs on without a jump.
TEST(TonesourceSine, FrequencyGlidesOverFortyMilliseconds)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, 1.0f}});
    render(*plugin, silence(1000));
    plugin->setParameter(kFreq, 0.5f);
    const std::vector<float> out = render(*plugin, silence(6000)).left;

    // The one-pole in single precision, as it runs: it settles a few hundredths of a
    // hertz short of the target, which the phase would add up.
    const float c = static_cast<float>(std::exp(-kTwoPi / (kFs * 0.040)));
    const float target = static_cast<float>(freqHz(0.5f));
    float hz = static_cast<float>(freqHz(0.276f));
    double phase = std::fmod(1000.0 * kTwoPi * hz / kFs, kTwoPi);
    std::vector<double> expected;
    for (int n = 0; n < 6000; ++n) {
        hz = c * hz + (1.0f - c) * target;
        expected.push_back(std::sin(phase));
        phase += kTwoPi * hz / kFs;
    }
    EXPECT_LT(worstError(out, [&](int n) { return expected[static_cast<std::size_t>(n)]; }), 3e-3);
}

// The sine stands still while noise plays and goes on from where it stopped.
TEST(TonesourceSine, ContinuesWhereItStoppedAfterNoise)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, 1.0f}});
    render(*plugin, silence(1000));
    plugin->setParameter(kFunction, 1.0f);
    render(*plugin, silence(777));
    plugin->setParameter(kFunction, 0.0f);
    const std::vector<float> out = render(*plugin, silence(2000)).left;
    const double hz = freqHz(0.276f);
    EXPECT_LT(worstError(out, [&](int n) { return std::sin(kTwoPi * hz * (n + 1000) / kFs); }), 1e-3);
}

TEST(TonesourceSine, TransportStartRestartsAtARisingZeroCrossing)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kLevel, 1.0f}});
    render(*plugin, silence(1234));
    const std::vector<float> out = renderStartingTransport(*plugin, silence(2000)).left;
    EXPECT_EQ(out[0], 0.0f);
    const double hz = freqHz(0.276f);
    EXPECT_LT(worstError(out, [&](int n) { return std::sin(kTwoPi * hz * n / kFs); }), 1e-3);
}

// At rates below 20 kHz the top frequencies step past a whole turn per frame: the
// sine stays the clean alias however long it runs.
TEST(TonesourceSine, StaysCleanAboveTheSampleRate)
{
    auto plugin = makePlugin<Plugin>(16000.0f, {{kLevel, 1.0f}, {kFreq, 1.0f}});
    const Stereo in = silence(16000);
    for (int second = 0; second < 200; ++second)
        render(*plugin, in);
    const std::vector<float> out = render(*plugin, in).left;
    EXPECT_NEAR(testsig::magnitudeAt(out, 4000.0, 16000.0), 1.0, 0.01);
}

// Mean power over a band of single-bin magnitudes, in dB.
double bandDb(const std::vector<float>& x, double fromHz, double toHz)
{
    double power = 0.0;
    int bins = 0;
    for (double f = fromHz; f <= toHz; f += (toHz - fromHz) / 40.0, ++bins) {
        const double m = testsig::magnitudeAt(x, f, kFs);
        power += m * m;
    }
    return 10.0 * std::log10(power / bins);
}

// White noise spans -0.99997..1.00009 with a flat spectrum; pink falls by about 3 dB
// an octave (15 dB over the five octaves measured). The thresholds pick them at
// exactly 0.6 and 0.3.
TEST(TonesourceNoise, WhiteSpansItsRangeAndPinkFallsThreeDecibelsAnOctave)
{
    struct Case {
        float function;
        double dropDb;
    };
    for (const Case& c : {Case{0.6f, 0.0}, {1.0f, 0.0}, {0.3f, 15.0}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, 1.0f}, {kFunction, c.function}});
        const Stereo out = render(*plugin, silence(44100));
        EXPECT_EQ(firstDifference(out.left, out.right), -1) << "one signal on both channels";
        const double drop = bandDb(out.left, 150.0, 250.0) - bandDb(out.left, 4800.0, 8000.0);
        EXPECT_NEAR(drop, c.dropDb, 3.0) << "function " << c.function;
        if (c.dropDb != 0.0)
            continue;
        const auto [lo, hi] = std::minmax_element(out.left.begin(), out.left.end());
        EXPECT_GE(*lo, -0.99997f);
        EXPECT_LE(*hi, 1.0001f);
        EXPECT_LT(*lo, -0.99f);
        EXPECT_GT(*hi, 0.99f);
        EXPECT_NEAR(std::accumulate(out.left.begin(), out.left.end(), 0.0) / out.frames(), 0.0, 0.02);
    }
}

// FNV-1a of the samples' bits: a fingerprint of a whole render.
std::uint64_t fingerprint(const std::vector<float>& x)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    for (float v : x) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 0x100000001b3u;
        }
    }
    return h;
}

// Runs f on a thread of its own, which starts with a fresh generator, as a host's
// audio thread does.
void onFreshThread(const std::function<void()>& f)
{
    std::thread(f).join();
}

// The generator is the Windows run-time's rand() from a fresh thread, whatever else
// draws random numbers; one instance on a fresh thread plays the noise it always has
// (fingerprints of the white and the pink noise recorded from the generator each
// instance used to hold).
TEST(TonesourceNoise, OneInstanceOnAFreshThreadPlaysTheRunTimesSequence)
{
    NoiseSource a;
    std::srand(12345);
    for (int expected : {41, 18467, 6334, 26500, 19169}) {
        EXPECT_EQ(a.draw(), expected);
        (void)std::rand();
    }
    struct Case {
        float function;
        std::uint64_t fingerprint;
    };
    for (const Case& c : {Case{1.0f, 0x44ed320e9d5f02f5u}, {0.45f, 0xd709a117ba70cb0au}}) {
        std::uint64_t got = 0;
        onFreshThread([&] {
            auto plugin = makePlugin<Plugin>(44100.0f, {{kLevel, 1.0f}, {kFunction, c.function}});
            got = fingerprint(render(*plugin, silence(44100), {512}).left);
        });
        EXPECT_EQ(got, c.fingerprint) << "function " << c.function;
    }
}

// Instances rendering in turn on one thread draw in turn from its one sequence: two of
// them never make the same noise (which would add up to +6 dB and stay mono when
// panned apart), and between them they play what one instance would alone. Another
// thread's sequence starts afresh.
TEST(TonesourceNoise, InstancesOnAThreadShareItsGenerator)
{
    const Settings white = {{kLevel, 1.0f}, {kFunction, 1.0f}};
    std::vector<float> alone, first, second, otherThread;
    onFreshThread([&] {
        auto plugin = makePlugin<Plugin>(44100.0f, white);
        alone = render(*plugin, silence(2048)).left;
    });
    onFreshThread([&] {
        auto a = makePlugin<Plugin>(44100.0f, white);
        auto b = makePlugin<Plugin>(44100.0f, white);
        for (int block = 0; block < 2; ++block) {
            const std::vector<float> x = render(*a, silence(512)).left;
            const std::vector<float> y = render(*b, silence(512)).left;
            first.insert(first.end(), x.begin(), x.end());
            second.insert(second.end(), y.begin(), y.end());
        }
        onFreshThread([&] {
            auto c = makePlugin<Plugin>(44100.0f, white);
            otherThread = render(*c, silence(512)).left;
        });
    });
    std::vector<float> turns;
    for (int block = 0; block < 2; ++block)
        for (const std::vector<float>* x : {&first, &second})
            turns.insert(turns.end(), x->begin() + block * 512, x->begin() + (block + 1) * 512);
    EXPECT_EQ(firstDifference(turns, alone), -1);
    double sum = 0.0, ab = 0.0;
    for (std::size_t n = 0; n < first.size(); ++n) {
        sum += static_cast<double>(first[n]) * first[n];
        ab += static_cast<double>(first[n]) * second[n];
    }
    EXPECT_LT(std::fabs(ab / sum), 0.1) << "the two instances' noise is uncorrelated";
    EXPECT_EQ(firstDifference(otherThread, std::vector<float>(alone.begin(), alone.begin() + 512)), -1);
}

// While every smoother rests, whole calls draw a chunk of the source ahead and add it in
// SSE2 lanes: for the sine (up to 20 kHz) and both noises, the level moved between
// calls (a glide, then rest again), the bypass settled off and on, in both precisions,
// they give what single frames give, and draw the thread's noise in the same order.
TEST(TonesourceCalls, RestingCallsGiveWhatSingleFramesGive)
{
    struct Row {
        float freq, function;
    };
    const Row rows[] = {{0.276f, 0.0f}, {1.0f, 0.0f}, {0.4f, 0.45f}, {0.4f, 0.9f}};
    for (const Row& row : rows)
        for (float bypass : {0.0f, 1.0f}) {
            const auto make = [&] {
                setThreadNoiseState(NoiseSource::kStartState);
                return makePlugin<Plugin>(
                    44100.0f,
                    {{kFreq, row.freq}, {kLevel, 0.7f}, {kFunction, row.function}, {kBypass, bypass}});
            };
            const auto between = [](fx::PluginBase& plugin, int call) {
                if (call == 3)
                    plugin.setParameter(kLevel, 0.5f);
            };
            const std::string what = "freq " + std::to_string(row.freq) + ", function " +
                                     std::to_string(row.function) + ", bypass " + std::to_string(bypass);
            const std::vector<int> sizes = {1, 37, 512, 3, 256, 130, 2, 64, 700};
            expectCallsGiveWhatFramesGive<float, Plugin>(make, sizes, between, what);
            expectCallsGiveWhatFramesGive<double, Plugin>(make, sizes, between, what);
        }
}

TEST(TonesourceEditor, FunctionSwitchShowsWhatIsGenerated)
{
    auto plugin = makePlugin<Plugin>();
    expectSwitchFollowsCuts(*plugin, kFunction, {0.3f, 0.6f},
                            [](float v) { return static_cast<int>(functionOf(v)); });
}

TEST(TonesourceEditor, ControlsWhereTheLayoutPutsThem)
{
    auto plugin = makePlugin<Plugin>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {
        {kBypass, 8, 8, 24}, {kFreq, 112, 32, 64}, {kLevel, 200, 32, 64}, {kFunction, 288, 32, 24, 72}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);
    EXPECT_EQ(editor->display(kFreq)->getText(), "440 Hz");
    EXPECT_EQ(editor->display(kLevel)->getText(), "-inf");
}

} // namespace
