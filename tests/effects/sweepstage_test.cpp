// The phaser: the shared conformance tests, identity and texts, the all-pass chain's
// response against its closed form, the sweep's bounds and period, tempo sync, the
// transport restart and the editor's layout.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "rate_sweep.h"
#include "tempo_host.h"

#include "effects/sweepstage/phaser_lanes.h"
#include "effects/sweepstage/plugin.h"
#include "signals.h"

#include <bit>
#include <complex>
#include <cstdint>
#include <numbers>
#include <utility>

namespace fxrig {
namespace {

using namespace sweepstage;
using Complex = std::complex<double>;

// A fast sweep that turns several times in the conformance renders, deep feedback.
const Settings kHeavy = {{kRate, 0.6f}, {kRange, 0.8f}, {kStages, 0.7f}, {kFeedback, 0.8f}, {kDepth, 0.7f}};

struct SweepstageCase : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Sweepstage, EffectConformance, SweepstageCase);

TEST(SweepstageIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Sweepstage", vstFourCC('-', 'Q', '^', '7'), 2, 7, "q08"});
    EXPECT_TRUE(plugin->forceHardClip);
    EXPECT_TRUE(plugin->watchTransport);
}

TEST(SweepstageIdentity, DisplayTexts)
{
    const SyncedDisplayRow rows[] = {
        {kBypass, 1.0f, 0.0f, "true"},     {kSync, 0.0f, 0.0f, "false"},
        {kRate, 0.1379f, 0.0f, "0.20 Hz"}, {kRate, 0.0f, 0.0f, "0.01 Hz"},
        {kRate, 1.0f, 0.0f, "10.00 Hz"},   {kRate, 0.5f, 1.0f, "1/2T"},
        {kRate, 0.0f, 1.0f, "8/1"},        {kRate, 1.0f, 1.0f, "1/32T"},
        {kRange, 0.5f, 0.0f, "1100 Hz"},   {kRange, 0.51f, 0.0f, "1100 Hz"},
        {kRange, 0.0f, 0.0f, "200 Hz"},    {kRange, 1.0f, 0.0f, "2000 Hz"},
        {kStages, 0.5f, 0.0f, "6"},        {kStages, 0.0f, 0.0f, "2"},
        {kStages, 0.99f, 0.0f, "10"},      {kStages, 1.0f, 0.0f, "12"},
        {kFeedback, 0.5f, 0.0f, "50.0 %"}, {kDepth, 1.0f, 0.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// The chain's response with the corner held at w = pi*f/fs: each stage
// (a - z^-1)/(1 - a z^-1) with a = (1 - w)/(1 + w), the chain's output fed back one
// sample later, and the mix with the dry input.
Complex phaserResponse(double hz, double rate, double cornerHz, int stages, double feedback, double mix)
{
    const double w = std::numbers::pi * cornerHz / rate;
    const double a = (1.0 - w) / (1.0 + w);
    const Complex z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate); // z^-1
    const Complex chain = std::pow((a - z1) / (1.0 - a * z1), stages);
    return (1.0 - mix) + mix * chain / (1.0 - feedback * z1 * chain);
}

// Synced to "8/1" at 0.01 BPM the sweep takes days: the corner stays at its 100 Hz
// floor while the impulse response dies away.
TEST(SweepstageResponse, ChainMatchesTheAllPassClosedForm)
{
    struct Case {
        float stages;
        int n;
        float feedback;
        float depth;
    };
    const Case cases[] = {
        {0.0f, 2, 0.0f, 0.5f},  {0.5f, 6, 0.4f, 0.5f}, {0.99f, 10, 0.0f, 0.25f},
        {1.0f, 12, 0.5f, 1.0f}, {0.0f, 2, 1.0f, 1.0f},
    };
    constexpr double kFs = 44100.0;
    constexpr int kLength = 65536;
    for (const Case& c : cases) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f},
                                                           {kRate, 0.0f},
                                                           {kRange, 0.0f},
                                                           {kStages, c.stages},
                                                           {kFeedback, c.feedback},
                                                           {kDepth, c.depth}});
        hostClock().tempo = 0.01;
        const Stereo out = render(*plugin, both(testsig::impulse(kLength, 0, 0.1f)), {512});
        for (double hz : {30.0, 70.0, 100.0, 160.0, 400.0, 1500.0, 9000.0}) {
            const Complex want = phaserResponse(hz, kFs, 100.0, c.n, 0.95 * c.feedback, c.depth);
            EXPECT_LT(std::abs(responseAt(out.right, hz, kFs, 0.1) - want), 2e-3)
                << c.n << " stages, feedback " << c.feedback << ", depth " << c.depth << " at " << hz
                << " Hz";
        }
    }
}

// Depth 0 passes the input exactly, although the chains keep running.
TEST(SweepstageResponse, DepthZeroIsTheDrySignal)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDepth, 0.0f}, {kFeedback, 1.0f}, {kStages, 1.0f}});
    const Stereo in = quietInput(8000);
    const Stereo out = render(*plugin, in, {256});
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// The corner's position frame by frame: it turns exactly at the floor (100 Hz) and at
// the ceiling (Range), one whole cycle every 1/rate seconds; the left unit runs from
// 0.9 times the Rate knob.
TEST(SweepstageSweep, TurnsAtFloorAndCeilingOncePerPeriod)
{
    struct Case {
        float range, rate;
        double ceilingHz;
    };
    const Case cases[] = {{0.0f, 0.6f, 200.0}, {0.51f, 0.8f, 1118.0}, {1.0f, 0.45f, 2000.0}};
    constexpr float kFs = 44100.0f;
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(kFs, {{kRange, c.range}, {kRate, c.rate}});
        const double ratesHz[2] = {0.01 + 9.99 * (0.9 * c.rate) * (0.9 * c.rate),
                                   0.01 + 9.99 * c.rate * c.rate};
        const int frames = static_cast<int>(2.2 * kFs / ratesHz[0]);
        const auto position =
            tracePerFrame(*plugin, frames, [](Plugin& p, int ch) { return p.unit(ch).position; });
        const float floor = 314.15927f / kFs;
        const float ceiling = (c.range * 18.0f + 2.0f) * 314.15927f / kFs;
        EXPECT_NEAR(ceiling * kFs / std::numbers::pi, c.ceilingHz, 0.5);
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<int> tops;
            for (std::size_t i = 0; i < position[ch].size(); ++i) {
                ASSERT_GE(position[ch][i], floor);
                ASSERT_LE(position[ch][i], ceiling);
                if (position[ch][i] == ceiling)
                    tops.push_back(static_cast<int>(i));
            }
            ASSERT_GE(tops.size(), 2u) << "channel " << ch << ", range " << c.range;
            // A single-precision step factor keeps the period to about 0.05 %.
            EXPECT_NEAR(tops[1] - tops[0], kFs / ratesHz[ch], 1e-3 * kFs / ratesHz[ch])
                << "channel " << ch << ", range " << c.range;
            EXPECT_EQ(*std::min_element(position[ch].begin(), position[ch].end()), floor);
        }
    }
}

// Sync picks note values at the host's tempo and denominator (the left unit's row
// from 0.9 times the knob), read once per block: the transport query and two time
// queries.
TEST(SweepstageSweep, SyncedRatesFollowTheHostTempo)
{
    struct Case {
        bool answers;
        double tempo;
        int denominator;
        float rate;
        double leftHz, rightHz;
    };
    const Case cases[] = {
        {true, 120.0, 4, 0.5f, 1.0 / 1.5, 1.5}, // "1/2D" and "1/2T"
        {true, 90.0, 8, 0.5f, 0.25, 0.5625},    // the denominator scales every row
        {true, 0.0, 4, 1.0f, 32.0 / 3.0, 24.0}, // a tempo of 0 is read as 120: "1/32D", "1/32T"
        {false, 200.0, 8, 0.596f, 1.5, 2.0},    // no time info: 120 BPM in 4/4, "1/2T" and "1/4"
    };
    for (const Case& c : cases) {
        auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kSync, 1.0f}, {kRate, c.rate}});
        hostClock().answers = c.answers;
        EXPECT_EQ(timeQueriesOver(*plugin, 512, c.tempo, c.denominator), 3);
        EXPECT_NEAR(plugin->unit(0).rate, c.leftHz, 1e-5) << c.tempo << " BPM, rate " << c.rate;
        EXPECT_NEAR(plugin->unit(1).rate, c.rightHz, 1e-5) << c.tempo << " BPM, rate " << c.rate;
    }
}

// A transport start brings both sweeps back to 100 Hz for the block that sees it.
TEST(SweepstageSweep, TransportStartRestartsBothSweepsAtTheFloor)
{
    auto plugin = makeClockedPlugin<Plugin>(44100.0f, {{kRate, 0.5f}});
    const Stereo in = busyInput(3000);
    render(*plugin, in, {512});
    const float floor = 314.15927f / 44100.0f;
    ASSERT_GT(plugin->unit(0).position, floor * 1.5f);
    hostClock().startPending = true;
    render(*plugin, slice(in, 0, 1));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(plugin->unit(ch).position, floor * plugin->unit(ch).upFactor) << ch;
    render(*plugin, in, {512});
    EXPECT_GT(plugin->unit(0).position, floor * 1.5f) << "only one block saw the start";
}

// The controls where the layout puts them, every knob's display under it, and the
// Rate display following the Sync switch on screen.
TEST(SweepstageEditor, ControlsDisplaysAndTheSyncedRateText)
{
    const ControlPlace places[] = {{kBypass, 616, 8, 24}, {kSync, 40, 72, 24},    {kRate, 112, 32, 64},
                                   {kRange, 200, 32, 64}, {kStages, 288, 32, 64}, {kFeedback, 376, 32, 64},
                                   {kDepth, 464, 32, 64}};
    expectSyncedRatePanel<Plugin>(kParams, places, kRate, kSync, 0.5f, "2.51 Hz", "1/2T");
}

// The all-pass stages swept up to either end of the range, with the most feedback.
TEST(SweepstageRates, RangeAtItsEndsHoldsTheLevelFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = {
        {"200 Hz", {{kRange, 0.0f}, {kFeedback, 1.0f}, {kStages, 1.0f}}},
        {"2000 Hz", {{kRange, 1.0f}, {kFeedback, 1.0f}, {kStages, 1.0f}}},
    };
    expectLevelsHoldAcrossRates<Plugin>(cases);
}

// Input that takes the chains through their flush: a near-silent stretch on one channel
// while the other is silent (-0 on the left), then the other way round, then busy noise
// with a few -0, 0 and denormal samples.
Stereo flushingInput()
{
    constexpr int kStretch = 1500;
    Stereo x = busyInput(3 * kStretch);
    const std::vector<float> faint = testsig::noise(kStretch, 5, 1e-19);
    for (int i = 0; i < kStretch; ++i) {
        const auto f = static_cast<std::size_t>(i);
        x.left[f] = faint[f];
        x.right[f] = 0.0f;
        x.left[f + kStretch] = -0.0f;
        x.right[f + kStretch] = faint[f];
    }
    for (int k = 0; k < 6; ++k) {
        const auto f = static_cast<std::size_t>(2 * kStretch + 100 + 200 * k);
        x.left[f] = k % 2 ? -0.0f : 1e-40f;
        x.right[f + 50] = k % 2 ? 0.0f : -1e-40f;
    }
    return x;
}

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every field that process changes, bit for bit.
void expectSameUnit(const PhaserUnit& lanes, const PhaserUnit& alone, const std::string& where)
{
    EXPECT_TRUE(sameBits(lanes.position, alone.position)) << where;
    EXPECT_TRUE(sameBits(lanes.stepFactor, alone.stepFactor)) << where;
    EXPECT_EQ(lanes.descending, alone.descending) << where;
    EXPECT_TRUE(sameBits(lanes.lastOut, alone.lastOut)) << where;
    for (std::size_t k = 0; k < alone.inState.size(); ++k) {
        EXPECT_TRUE(sameBits(lanes.inState[k], alone.inState[k])) << where << ", stage " << k;
        EXPECT_TRUE(sameBits(lanes.outState[k], alone.outState[k])) << where << ", stage " << k;
    }
}

// Both units side by side through PhaserLanes<N>, in runs of several lengths (each run
// loads the units and stores them back), against each unit's own process.
template <std::size_t N> void expectLanesGiveTheUnitsBits(float feedback, float mix, const Stereo& in)
{
    std::array<PhaserUnit, 2> alone;
    for (std::size_t c = 0; c < 2; ++c) {
        PhaserUnit& u = alone[c];
        u.setSampleRate(44100.0f);
        // Fast sweeps that turn several times, the right one starting downward.
        u.rate = c == 0 ? 20.0f : 13.0f;
        u.range = c == 0 ? 20.0f : 3.5f;
        u.descending = c == 1;
        u.stages = static_cast<std::int32_t>(N);
        u.updateSweep();
        u.feedback = feedback;
        u.mix = mix;
    }
    std::array<PhaserUnit, 2> lanes = alone;
    const std::string where = std::to_string(N) + " stages, feedback " + std::to_string(feedback);
    constexpr int kRuns[] = {1, 700, 37, 2048, 5};
    std::array<int, 2> turns{};
    for (int at = 0, r = 0; at < in.frames(); ++r) {
        const int n = std::min(kRuns[r % std::size(kRuns)], in.frames() - at);
        ASSERT_TRUE(isInStep(lanes[0], N) && isInStep(lanes[1], N)) << where;
        PhaserLanes<N> pair(lanes[0], lanes[1]);
        for (int i = at; i < at + n; ++i) {
            const auto f = static_cast<std::size_t>(i);
            const __m128 y = pair.process(dsp::lanes::pair(in.left[f], in.right[f]), _mm_set1_ps(feedback),
                                          _mm_set1_ps(mix));
            const std::array<bool, 2> wasDescending = {alone[0].descending, alone[1].descending};
            const float wantLeft = alone[0].process(in.left[f]);
            const float wantRight = alone[1].process(in.right[f]);
            for (std::size_t c = 0; c < 2; ++c)
                turns[c] += alone[c].descending != wasDescending[c];
            ASSERT_TRUE(sameBits(dsp::lanes::first(y), wantLeft) &&
                        sameBits(dsp::lanes::second(y), wantRight))
                << where << ", frame " << i << ": " << dsp::lanes::first(y) << ", " << dsp::lanes::second(y)
                << " against " << wantLeft << ", " << wantRight;
        }
        pair.store(lanes[0], lanes[1], feedback, mix);
        at += n;
        expectSameUnit(lanes[0], alone[0], where + ", left");
        expectSameUnit(lanes[1], alone[1], where + ", right");
    }
    EXPECT_GE(turns[0], 3) << where;
    EXPECT_GE(turns[1], 3) << where;
}

// Each lane gives its unit's samples and states, for every stage count the state arrays
// allow, through both ends of both sweeps and the flush of near-silent stages. A
// negative feedback gain (no knob gives one) makes a flushed value's product -0.
TEST(SweepstageLanes, EachLaneGivesItsUnitsBitsAtEveryStageCount)
{
    const Stereo in = flushingInput();
    for (const float feedback : {0.475f, 0.95f, -0.0f, -0.6f})
        [&]<std::size_t... K>(std::index_sequence<K...>)
        {
            (expectLanesGiveTheUnitsBits<K + 1>(feedback, 0.7f, in), ...);
        }
    (std::make_index_sequence<PhaserUnit::kMaxStages>());
}

// Whole process calls in single and double precision give what frames through
// processSample give, at every stage count the knob gives, the count moved in the
// middle (the call after it runs frame by frame), with Feedback at 0 and at -0.
TEST(SweepstageCalls, BothPrecisionsGiveTheFramesSamplesAtEveryStageCount)
{
    const Stereo in = flushingInput();
    const int frames = in.frames();
    constexpr int kSizes[] = {512, 37, 1, 300, 2000};
    for (const float stages : {0.0f, 0.2f, 0.4f, 0.5f, 0.7f, 0.99f, 1.0f})
        for (const float feedback : {1.0f, -0.0f}) {
            const Settings settings = {{kRate, 0.9f}, {kStages, stages}, {kFeedback, feedback}};
            auto single = makePlugin<Plugin>(44100.0f, settings);
            auto wide = makePlugin<Plugin>(44100.0f, settings);
            auto frameByFrame = makePlugin<Plugin>(44100.0f, settings);
            Stereo a = in, b = in;
            std::vector<double> wideLeft(in.left.begin(), in.left.end());
            std::vector<double> wideRight(in.right.begin(), in.right.end());
            for (int at = 0, k = 0; at < frames; ++k) {
                if (at >= frames / 2 && at - kSizes[(k - 1) % std::size(kSizes)] < frames / 2)
                    for (Plugin* p : {single.get(), wide.get(), frameByFrame.get()})
                        p->setParameter(kStages, 1.0f - stages);
                const int n = std::min(kSizes[k % std::size(kSizes)], frames - at);
                const auto f = static_cast<std::size_t>(at);
                float* ios[2] = {a.left.data() + at, a.right.data() + at};
                single->processReplacing(ios, ios, n);
                double* wideIos[2] = {wideLeft.data() + at, wideRight.data() + at};
                wide->processDoubleReplacing(wideIos, wideIos, n);
                frameByFrame->startBlock(n);
                for (std::size_t i = f; i < f + static_cast<std::size_t>(n); ++i) {
                    float aux1 = 0.0f, aux2 = 0.0f;
                    frameByFrame->processSample(&b.left[i], &b.right[i], &aux1, &aux2,
                                                static_cast<int>(i - f));
                }
                frameByFrame->endBlock();
                at += n;
            }
            for (std::size_t i = 0; i < in.left.size(); ++i) {
                ASSERT_TRUE(sameBits(a.left[i], b.left[i]) && sameBits(a.right[i], b.right[i]))
                    << "stages " << stages << ", feedback " << feedback << ", frame " << i;
                ASSERT_TRUE(wideLeft[i] == static_cast<double>(b.left[i]) &&
                            wideRight[i] == static_cast<double>(b.right[i]) &&
                            std::signbit(wideLeft[i]) == std::signbit(b.left[i]) &&
                            std::signbit(wideRight[i]) == std::signbit(b.right[i]))
                    << "double precision, stages " << stages << ", feedback " << feedback << ", frame " << i;
            }
        }
}

} // namespace
} // namespace fxrig
