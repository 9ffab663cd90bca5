// The overdrive: the shared conformance tests, identity and texts, its small-signal
// gain (zero stuffing, drive and the clipper's slope), odd harmonics when driven,
// exact silence, level, the framework's clip at its end, and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "rate_sweep.h"

#include "effects/scorcher/cascade_lanes.h"
#include "effects/scorcher/plugin.h"
#include "signals.h"
#include "tests/dsp/response.h"
#include "vstgui/vstgui.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace fxrig {
namespace {

using namespace scorcher;

constexpr double kRate = 44100.0;

struct ScorcherCase : EffectCase<Plugin> {
    static Settings heavy() { return {{kDrive, 0.7f}, {kLevel, 0.8f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Scorcher, EffectConformance, ScorcherCase);

TEST(ScorcherIdentity, NameIdPinsAndTexts)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getProductString(text);
    EXPECT_STREQ(text, "MF Scorcher");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'L'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(std::string(plugin->effectInfo().presetFilterLabel), "Scorcher (*.q22)");

    struct Row {
        int index;
        float value;
        const char* text;
    };
    for (const Row& r :
         {Row{kBypass, 0.0f, "false"}, Row{kDrive, 0.0f, "0.0 %"}, Row{kDrive, 0.5f, "50.0 %"},
          Row{kLevel, 0.0f, "-inf"}, Row{kLevel, 0.5f, "-12.0 dB"}, Row{kLevel, 1.0f, "0.0 dB"}}) {
        plugin->setParameter(r.index, r.value);
        char display[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, display);
        EXPECT_STREQ(display, r.text) << kParams[r.index].name << " at " << r.value;
    }
}

// Level of a steady sine at hz through the overdrive, relative to its input.
double sineGainDb(const Settings& settings, double hz, double amplitude, double measuredHz = 0.0)
{
    auto plugin = makePlugin<Plugin>(static_cast<float>(kRate), settings);
    // 16380 samples hold whole periods of 1050 Hz and of each of its harmonics.
    const int settle = 4096, measure = 16380;
    const Stereo out = render(*plugin, both(testsig::sine(settle + measure, hz, kRate, amplitude)), {512});
    return dsptest::db(testsig::magnitudeAt(out.left, measuredHz > 0.0 ? measuredHz : hz, kRate, settle) /
                       amplitude);
}

// A small sine stays on the clipper's slope of 2: the gain is 1/8 (the stuffed zeros)
// times the drive 5..50 times 2, times the level's square.
TEST(ScorcherGain, SmallSignalGainIsAnEighthOfDriveTimesTwo)
{
    struct Row {
        float drive, level;
        double gain;
    };
    for (const Row& r :
         {Row{0.0f, 1.0f, 1.25}, Row{0.5f, 1.0f, 6.875}, Row{1.0f, 1.0f, 12.5}, Row{0.0f, 0.5f, 0.3125}})
        for (double hz : {100.0, 1000.0})
            EXPECT_NEAR(sineGainDb({{kDrive, r.drive}, {kLevel, r.level}}, hz, 1e-4), dsptest::db(r.gain),
                        0.02)
                << "drive " << r.drive << " level " << r.level << " at " << hz << " Hz";
}

// Driven hard, the odd-symmetric clipper adds odd harmonics and no even ones.
TEST(ScorcherGain, DrivenSineGainsOddHarmonicsOnly)
{
    const Settings hot{{kDrive, 1.0f}};
    const double fundamental = sineGainDb(hot, 1050.0, 0.5);
    EXPECT_LT(fundamental, dsptest::db(1.3 / 0.5)) << "the clipper bounds the level";
    EXPECT_GT(sineGainDb(hot, 1050.0, 0.5, 3150.0), fundamental - 20.0);
    EXPECT_LT(sineGainDb(hot, 1050.0, 0.5, 2100.0), fundamental - 100.0);
}

TEST(ScorcherSilence, SilenceGivesExactSilenceAndLevelZeroSilencesEverything)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDrive, 1.0f}});
    Stereo in = busyInput(4000);
    in.left.resize(20000, 0.0f);
    in.right.resize(20000, 0.0f);
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(testsig::peak(out.left.data() + 15000, 5000), 0.0);

    auto quiet = makePlugin<Plugin>(44100.0f, {{kLevel, 0.0f}});
    const Stereo silent = render(*quiet, busyInput(4000), {512});
    EXPECT_EQ(testsig::peak(silent.left.data(), silent.frames()), 0.0);
    EXPECT_EQ(testsig::peak(silent.right.data(), silent.frames()), 0.0);
}

// The last step is the framework's clip at +3 dB, which the settings file can turn off.
TEST(ScorcherClip, FrameworkClipAtTheEndFollowsTheSettings)
{
    const Stereo loud = both(testsig::dc(4096, 2.0f));
    {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kBypass, 1.0f}});
        EXPECT_EQ(render(*plugin, loud).left.back(), 1.41254f);
    }
    ScopedSettings settings("enableHardClip=0\r\n");
    auto plugin = makePlugin<Plugin>(44100.0f, {{kBypass, 1.0f}});
    EXPECT_FALSE(plugin->enableHardClip);
    EXPECT_EQ(render(*plugin, loud).left.back(), 2.0f);
}

TEST(ScorcherEditor, ControlsWhereTheLayoutPutsThem)
{
    auto plugin = makePlugin<Plugin>();
    fx::EditorBase editor(plugin.get(), plugin->defaults.data(), 1.0f, true, kEditorLayout);
    int parentWindow = 0;
    ASSERT_TRUE(editor.open(&parentWindow));
    EXPECT_EQ(editor.getFrame()->getSurface().width(), 312);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), 136);
    EXPECT_EQ(editor.control(kBypass)->getViewSize(), vstgui::CRect(280, 8, 304, 32));
    EXPECT_EQ(editor.control(kDrive)->getViewSize(), vstgui::CRect(24, 32, 88, 96));
    EXPECT_EQ(editor.control(kLevel)->getViewSize(), vstgui::CRect(112, 32, 176, 96));
    EXPECT_EQ(editor.display(kDrive)->getViewSize(), vstgui::CRect(16, 96, 96, 120));
    EXPECT_EQ(editor.display(kLevel)->getViewSize(), vstgui::CRect(104, 96, 184, 120));
    editor.close();
}

// The oversampling filters sit at 17 kHz of eight times the rate: drive at both ends.
TEST(ScorcherRates, OversamplingFiltersHoldTheLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {{"least drive", {{kDrive, 0.0f}}},
                                              {"most drive", {{kDrive, 1.0f}}}};
    // At 8 kHz the fixed 17 kHz corner lies beyond the host's Nyquist frequency, so the
    // stuffed images fold back into the output by design: from 44.1 kHz up the level is held.
    expectLevelsHoldAcrossRates<Plugin>(cases, 44100.0f, 44100.0f);
}

// Samples of a whole-call test: noise with non-finite, huge, denormal, tiny and
// signed-zero samples; noise quiet enough for the sections' outputs to fall below the
// flush now and then; silence long enough for them to decay into exact zeros; noise.
std::vector<double> wholeCallInput(int seed, double scale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, 3e38f, 1e-40f, -0.0f, -1e-25f};
    const std::vector<float> noise = testsig::noise(40000, seed, 0.5);
    std::vector<double> x(noise.size() + 45000, 0.0);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // Not all floats; quiet from 5000 on, then quieter and quieter.
        const double quiet = i < 5000 ? 1.0 : i < 7000 ? 1e-14 : i < 9000 ? 1e-15 : i < 11000 ? 4e-18 : 1.0;
        x[i] = noise[i] * scale * quiet * (1.0 + 1e-9 * static_cast<double>(i % 7));
        x[x.size() - 1 - i % 5000] = noise[i] * scale;
    }
    for (std::size_t k = 0; k < std::size(specials); ++k)
        x[3000 + 2501 * k + static_cast<std::size_t>(seed)] = specials[k];
    return x;
}

// While the knobs rest, calls run whole (processCall answers true for a call of plain
// noise) and give the samples of single frames through processSample bit for bit:
// across rates (at 8 kHz the corner lies past a quarter of the raised rate), drive and
// level (where the clipper's outputs may fall below the flush, or be -0 at level 0),
// the bypass, both precisions, calls of many sizes, the flush of quiet outputs and
// decays, non-finite inputs (those calls run frame by frame), and after the knobs and
// the rate move.
TEST(ScorcherCalls, WholeCallsAtRestGiveTheFramesBits)
{
    struct Case {
        float rate;
        Settings settings;
    };
    const Case cases[] = {
        {44100.0f, {}},
        {48000.0f, {{kDrive, 0.7f}, {kLevel, 0.8f}}},
        {44100.0f, {{kLevel, 0.3f}}},
        {44100.0f, {{kLevel, 0.1f}}},
        {44100.0f, {{kLevel, 0.0f}, {kDrive, 0.2f}}},
        {44100.0f, {{kBypass, 1.0f}, {kDrive, 1.0f}}},
        {8000.0f, {{kDrive, 0.4f}}},
        {192000.0f, {}},
    };
    constexpr int kSizes[] = {512, 1, 37, 256, 513, 100, 64, 4096, 255, 257};
    for (const Case& c : cases) {
        for (const bool doubles : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " Hz, case " << (&c - cases) << (doubles ? ", double" : ", float"));
            const std::vector<double> inL = wholeCallInput(3, 1.0), inR = wholeCallInput(5, 0.8);
            auto calls = makePlugin<Plugin>(c.rate, c.settings);
            auto single = makePlugin<Plugin>(c.rate, c.settings);
            // The drive and level glide to new values and rest there; then a reload and a
            // new rate, which the sections take at their next refresh.
            expectCallsGiveTheFramesBits(*calls, *single, inL, inR, doubles, kSizes, {12000, 15000, 4},
                                         [&c](Plugin& p, int move) {
                                             p.setParameter(kDrive, move % 2 ? 0.1f : 0.6f);
                                             p.setParameter(kLevel, p.lawValue(kLevel) * 0.9f);
                                             if (move >= 2)
                                                 p.applyAllParameters();
                                             if (move == 3)
                                                 p.setSampleRate(c.rate * 2.0f);
                                         });
            std::vector<float> l(512, 0.25f), r(512, -0.25f);
            float* io[2] = {l.data(), r.data()};
            EXPECT_TRUE(calls->processCall(io, io, 512));
            r[100] = std::numeric_limits<float>::infinity();
            EXPECT_FALSE(calls->processCall(io, io, 512));
        }
    }
}

// The eight sections as processSample runs them and as CascadeLanes holds them: the
// first sections of the left and right pre filter, their second sections, then the
// same for the post filter.
struct Cascade {
    std::array<dsp::BiquadLowPass, 8> s;

    CascadeLanes::Sections pre() { return {&s[0], &s[1], &s[2], &s[3]}; }
    CascadeLanes::Sections post() { return {&s[4], &s[5], &s[6], &s[7]}; }

    // One frame of one channel (0 left, 1 right): eight sub-samples, the first kept.
    float frame(int channel, float x, float drive, float level)
    {
        const auto at = [&](int k) -> dsp::BiquadLowPass& {
            return s[static_cast<std::size_t>(k + channel)];
        };
        float first = 0.0f;
        for (int i = 0; i < kOversampling; ++i) {
            const float clipped = softClip(drive * at(2).process(at(0).process(i == 0 ? x : 0.0f))) * level;
            const float y = at(6).process(at(4).process(clipped));
            if (i == 0)
                first = y;
        }
        return first;
    }

    std::vector<std::uint32_t> historyBits() const
    {
        std::vector<std::uint32_t> bits;
        for (const dsp::BiquadLowPass& section : s)
            for (float v : {section.x1, section.x2, section.y1, section.y2})
                bits.push_back(std::bit_cast<std::uint32_t>(v));
        return bits;
    }
};

// An exact run gives every section's bits (outputs and histories); a run ahead gives them
// too or reports that a flush would have changed something: a decay through the tiny
// values, or (the last row) a clipper output below the flush between section outputs
// above it, which only the test of the clipper's outputs finds. There, a run ahead
// without that test holds the tiny value in the histories where the sections hold 0.
TEST(ScorcherLanes, RunsGiveTheSectionsBitsOrReportTheMiss)
{
    struct Row {
        const char* name;
        float inputLevel;
        int loudFrames;
        bool dc; // else noise
        float preHistory, postHistory;
        float drive, level;
        bool aheadHolds;
        bool onlyTheClipTestFinds = false;
        bool rightSilent = false; // its inputs and histories +0
    };
    const Row rows[] = {
        {"noise", 0.5f, 40, false, 0.1f, 0.2f, 5.0f, 1.0f, true},
        {"driven noise at a low level", 0.8f, 40, false, -0.3f, 0.05f, 50.0f, 0.01f, true},
        {"silence", 0.0f, 40, false, 0.0f, 0.0f, 5.0f, 1.0f, true},
        {"silence on the right only", 0.5f, 40, false, 0.1f, 0.2f, 5.0f, 1.0f, true, false, true},
        {"a decay into silence", 1e-12f, 2, false, 0.0f, 0.0f, 5.0f, 1.0f, false},
        // Offsets (the right one negative, as its histories): the pre outputs stay near
        // 1e-16, the post ones decay from 1e15.
        {"a clipper output below the flush", 1e-15f, 40, true, 1e-16f, 1e15f, 5.0f, 1e-5f, false, true},
    };
    constexpr int kFrames = 40;
    const float c =
        1.0f / dsp::frequencyTerm(kCornerHz * 2.0f / (44100.0f * static_cast<float>(kOversampling)));
    const std::vector<float> noiseL = testsig::noise(kFrames, 7), noiseR = testsig::noise(kFrames, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Cascade start;
        for (std::size_t k = 0; k < start.s.size(); ++k) {
            dsp::BiquadLowPass& section = start.s[k];
            section.c = c;
            section.process(0.0f); // the first refresh
            // Histories as the flush leaves them: never -0.
            const float v = k < 4 ? row.preHistory : row.postHistory;
            const float h = k % 2 ? (row.rightSilent ? 0.0f : 0.0f - v) : v;
            section.x1 = section.y1 = h;
            section.x2 = section.y2 = 0.5f * h;
        }
        alignas(16) float left[kFrames], right[kFrames];
        for (int n = 0; n < kFrames; ++n) {
            const auto f = static_cast<std::size_t>(n);
            // Every row but the offsets takes a -0 now and then, in silence and in noise:
            // a run ahead need not avoid it.
            const auto sample = [&](bool on, float noise, float offset) {
                if (row.dc)
                    return offset * row.inputLevel;
                return n % 7 == 3 ? -0.0f : on ? noise * row.inputLevel + 0.0f : 0.0f;
            };
            left[n] = sample(n < row.loudFrames, noiseL[f], 1.0f);
            right[n] = sample(n < row.loudFrames && !row.rightSilent, noiseR[f], -0.5f);
        }

        Cascade alone = start;
        std::vector<std::uint32_t> expected;
        for (int n = 0; n < kFrames; ++n) {
            expected.push_back(std::bit_cast<std::uint32_t>(alone.frame(0, left[n], row.drive, row.level)));
            expected.push_back(std::bit_cast<std::uint32_t>(alone.frame(1, right[n], row.drive, row.level)));
        }

        const auto runLanes = [&](auto ahead, auto checkClip, bool& holds) {
            Cascade laned = start;
            CascadeLanes lanes(laned.pre(), laned.post(), row.drive, row.level);
            alignas(16) float wet[2 * kFrames];
            holds = lanes.run<decltype(ahead)::value, decltype(checkClip)::value>(left, right, wet, kFrames);
            lanes.storeTo(laned.pre(), laned.post());
            std::vector<std::uint32_t> bits;
            for (float v : wet)
                bits.push_back(std::bit_cast<std::uint32_t>(v));
            return std::pair{bits, laned.historyBits()};
        };
        bool clean = false;
        const auto exact = runLanes(std::false_type{}, std::false_type{}, clean);
        EXPECT_EQ(exact.first, expected);
        EXPECT_EQ(exact.second, alone.historyBits());
        EXPECT_EQ(clean, row.aheadHolds || row.onlyTheClipTestFinds) << "whether the flush changed no output";

        const bool vouched = keepsFlushedValues(row.drive, row.level);
        bool holds = false;
        const auto ahead = vouched ? runLanes(std::true_type{}, std::false_type{}, holds)
                                   : runLanes(std::true_type{}, std::true_type{}, holds);
        EXPECT_EQ(holds, row.aheadHolds);
        if (holds) {
            EXPECT_EQ(ahead.first, expected);
            EXPECT_EQ(ahead.second, alone.historyBits());
        }
        if (row.onlyTheClipTestFinds) {
            EXPECT_FALSE(vouched);
            const auto unchecked = runLanes(std::true_type{}, std::false_type{}, holds);
            EXPECT_TRUE(holds);
            EXPECT_NE(unchecked.second, alone.historyBits());
        }
    }
}

} // namespace
} // namespace fxrig
