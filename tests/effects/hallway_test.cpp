// The reverb: the shared conformance tests, its identity and texts; the reverberator's
// lengths and taps, its early reflections against their closed form and its whole
// response against a golden file made offline (data/hallway_core_golden.py); the
// Roomsize and Damping rules, the predelay in frames, the input filters against their
// closed forms, the exact dry path and blocks of no frames.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "effects/hallway/plate_fours.h"
#include "effects/hallway/plugin.h"
#include "rate_sweep.h"

#include "signals.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

namespace fxrig {
namespace {

using namespace hallway;

struct HallwayCase : EffectCase<Plugin> {
    static Settings heavy()
    {
        return {{kPredelay, 0.2f}, {kLowCut, 0.3f}, {kHighCut, 0.7f}, {kRoomsize, 0.7f},
                {kDamping, 0.3f},  {kWidth, 0.6f},  {kMix, 0.6f},     {kDensity, 0.7f}};
    }
    // The core ramps predelay, feedback and its filters over each host block.
    static constexpr bool kBlockInvariant = false;
};

} // namespace
INSTANTIATE_TYPED_TEST_SUITE_P(Hallway, EffectConformance, HallwayCase);
namespace {

TEST(HallwayIdentity, NamePinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Hallway", vstFourCC('-', 'Q', '^', 'C'), 2, 10, nullptr});
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
}

TEST(HallwayTexts, HostDisplay)
{
    struct Row {
        int index;
        float value;
        bool sync;
        const char* text;
    };
    const Row rows[] = {
        {kPredelay, 0.0f, false, "0 ms"},   {kPredelay, 1.0f, false, "1000 ms"},
        {kPredelay, 1.0f, true, "1/4"},     {kPredelay, 0.0f, true, "1/32T"},
        {kLowCut, 0.0f, false, "10 Hz"},    {kLowCut, 1.0f, false, "2000 Hz"},
        {kHighCut, 0.0f, false, "1000 Hz"}, {kHighCut, 1.0f, false, "20000 Hz"},
        {kRoomsize, 0.5f, false, "50.0 %"}, {kDamping, 0.25f, false, "25.0 %"},
        {kWidth, 1.0f, false, "100.0 %"},   {kMix, 0.5f, false, "50.0 %"},
        {kDensity, 0.0f, false, "0.0 %"},   {kSync, 1.0f, true, "true"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, kSync, rows);
}

// ---- the reverberator ----

std::unique_ptr<PlateReverb> makeCore()
{
    auto core = std::make_unique<PlateReverb>(); // 5.8 MB: never on the stack
    core->init();
    return core;
}

// Lengths and tap offsets (tap index minus write index) of the eight tank lines.
std::vector<int32_t> tankGeometry(const PlateReverb& core)
{
    std::vector<int32_t> v;
    for (int i = 0; i < 4; ++i) {
        const TankAllpass& a = core.tankAllpasses[static_cast<std::size_t>(i)];
        v.insert(v.end(), {a.length, a.index[1], a.index[2], a.index[3]});
    }
    for (int i = 0; i < 4; ++i) {
        const TankDelay& d = core.tankDelays[static_cast<std::size_t>(i)];
        v.insert(v.end(), {d.length, d.index[1], d.index[2], d.index[3]});
    }
    return v;
}

// Single-precision lengths, truncated: the room's ends and the fixed lines.
TEST(HallwayCore, LinesHaveTheirLengthsAndTaps)
{
    auto core = makeCore();
    core->setRoomSize(1.0f);
    EXPECT_EQ(tankGeometry(*core),
              (std::vector<int32_t>{882,  0,    0,    0,   2646, 264,  1808, 0,    1323, 0,    0,
                                    0,    3924, 1367, 485, 0,    6615, 2954, 485,  5336, 5292, 1587,
                                    3924, 0,    6174, 392, 4365, 0,    4851, 2954, 180,  0}));
    core->setRoomSize(0.0f);
    EXPECT_FLOAT_EQ(core->roomScale, 0.05f);
    const std::vector<int32_t> small = tankGeometry(*core);
    EXPECT_EQ((std::vector<int32_t>{small[0], small[4], small[8], small[12], small[16], small[20], small[24],
                                    small[28]}),
              (std::vector<int32_t>{44, 132, 66, 196, 330, 264, 308, 242}));

    std::vector<int32_t> fixed;
    for (const DiffuserAllpass& d : core->diffusers)
        fixed.push_back(d.length);
    for (const MultiTapDelay* e : {&core->earlyLeft, &core->earlyRight})
        fixed.insert(fixed.end(), {e->length, e->index[1], e->index[2], e->index[3], e->index[4], e->index[5],
                                   e->index[6]});
    EXPECT_EQ(fixed, (std::vector<int32_t>{211, 158, 560, 410, 3924, 965, 1561, 1715, 1825, 3051, 0, 3042,
                                           485, 802, 833, 939, 1900, 0}));
}

// Early reflections only (density 0), the left side on the left output (width 0.5):
// an impulse on the left input reaches the left at once with weight 0.2 and the right
// with 0.1, then every tap of each line at its distance with its weight (the left line
// takes 0.5 of the left input, the right line 0.3 of it).
TEST(HallwayCore, EarlyReflectionsComeAtTheirTapsWithTheirWeights)
{
    auto core = makeCore();
    core->setRoomSize(0.5f);
    core->density = 0.0f;
    core->width = 0.5f;
    constexpr int kBlock = 512, kStart = 2048; // the input filters have opened by then
    Stereo out{std::vector<float>(kStart + 4096), std::vector<float>(kStart + 4096)};
    for (int n = 0; n < out.frames(); ++n) {
        if (n % kBlock == 0)
            core->beginBlock(kBlock);
        float l = n == kStart ? 1.0f : 0.0f, r = 0.0f;
        core->process(l, r);
        out.left[static_cast<std::size_t>(n)] = l;
        out.right[static_cast<std::size_t>(n)] = r;
    }
    const double direct = out.left[kStart];
    ASSERT_GT(direct, 0.01);
    EXPECT_NEAR(out.right[kStart] / direct, 0.5, 1e-6);
    struct Tap {
        bool left;
        int frames;
        double weight; // relative to the direct left sample
    };
    const Tap taps[] = {
        {true, 873, 0.25},   {true, 2099, 0.75}, {true, 2209, 0.75},  {true, 2363, 1.0},
        {true, 2959, 1.5},   {true, 3924, 2.75}, {false, 1142, 0.15}, {false, 2103, 0.45},
        {false, 2209, 0.45}, {false, 2240, 0.6}, {false, 2557, 0.9},  {false, 3042, 1.65},
    };
    for (const Tap& t : taps) {
        const std::vector<float>& c = t.left ? out.left : out.right;
        EXPECT_NEAR(c[static_cast<std::size_t>(kStart + t.frames)] / direct, t.weight, 1e-5)
            << (t.left ? "left " : "right ") << t.frames;
    }
    // Nothing between the direct sound and the first tap.
    EXPECT_LT(testsig::peak(out.left.data() + kStart + 20, 873 - 20), 1e-9);
    EXPECT_LT(testsig::peak(out.right.data() + kStart + 20, 1142 - 20), 1e-9);
}

// The whole reverberator against an independent single-precision model of it.
TEST(HallwayCore, ResponseMatchesTheGoldenFile)
{
    std::ifstream file(std::string(EFFECT_TEST_DATA) + "/hallway_core_golden.f32", std::ios::binary);
    ASSERT_TRUE(file.good());
    constexpr int kBlock = 512, kBlocks = 12, kFrames = kBlock * kBlocks;
    std::vector<float> golden(2 * kFrames);
    file.read(reinterpret_cast<char*>(golden.data()),
              static_cast<std::streamsize>(golden.size() * sizeof(float)));
    ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(golden.size() * sizeof(float)));

    auto core = makeCore();
    int mismatches = 0, first = -1;
    for (int n = 0; n < kFrames; ++n) {
        if (n % kBlock == 0) {
            core->predelayMs = 5.0f;
            core->setRoomSize(0.1f);
            core->decayControl = n / kBlock < 6 ? 0.7f : 0.2f;
            core->beginBlock(kBlock);
        }
        core->density = 0.6f;
        core->width = 0.35f;
        float l = n == 3 ? 1.0f : (n == 600 ? 0.8f : 0.0f);
        float r = n == 50 ? -0.5f : (n == 650 ? 0.6f : 0.0f);
        core->process(l, r);
        const bool same = std::fabs(l - golden[static_cast<std::size_t>(2 * n)]) <= 1e-6f &&
                          std::fabs(r - golden[static_cast<std::size_t>(2 * n + 1)]) <= 1e-6f;
        if (!same && mismatches++ == 0)
            first = n;
    }
    EXPECT_EQ(mismatches, 0) << "first at frame " << first;
}

TEST(HallwayCore, DampingSetsTheTankFeedbackAndSecondDiffusion)
{
    struct Row {
        float damping, feedback, diffusion2;
    };
    for (const Row r : {Row{0.0f, 0.8045f, 0.5f}, Row{0.5f, 0.40475f, 0.5f}, Row{1.0f, 0.005f, 0.25f}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kDamping, r.damping}});
        render(*plugin, both(std::vector<float>(1024, 0.0f)), {512});
        EXPECT_NEAR(plugin->reverb().feedback, r.feedback, 1e-5) << r.damping;
        EXPECT_FLOAT_EQ(plugin->reverb().diffusion2, r.diffusion2) << r.damping;
    }
}

// ---- four frames at a time ----

// Where two cores differ in anything a frame reads or leaves ("" where nowhere), bit for
// bit.
std::string firstStateDifference(const PlateReverb& a, const PlateReverb& b)
{
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (std::size_t i = 0; i < 4; ++i) {
        const DiffuserAllpass &x = a.diffusers[i], &y = b.diffusers[i];
        if (!same(x.buffer, y.buffer) || x.index != y.index || x.length != y.length || !same(x.gain, y.gain))
            return "diffuser " + std::to_string(i);
        const TankAllpass &p = a.tankAllpasses[i], &q = b.tankAllpasses[i];
        if (!same(p.buffer, q.buffer) || p.index != q.index || p.length != q.length || !same(p.gain, q.gain))
            return "tank all-pass " + std::to_string(i);
        const TankDelay &u = a.tankDelays[i], &v = b.tankDelays[i];
        if (!same(u.buffer, v.buffer) || u.index != v.index || u.length != v.length)
            return "tank delay " + std::to_string(i);
    }
    for (const auto& [x, y] : {std::pair{&a.earlyLeft, &b.earlyLeft}, {&a.earlyRight, &b.earlyRight}})
        if (!same(x->buffer, y->buffer) || x->index != y->index || x->length != y->length)
            return "early line";
    if (!same(a.predelay.buffer, b.predelay.buffer) || a.predelay.index != b.predelay.index ||
        a.predelay.length != b.predelay.length)
        return "predelay";
    if (!same(a.filters, b.filters))
        return "filters";
    const float PlateReverb::*fields[] = {&PlateReverb::width,
                                          &PlateReverb::density,
                                          &PlateReverb::diffusion1,
                                          &PlateReverb::diffusion2,
                                          &PlateReverb::inputCutoff,
                                          &PlateReverb::tankCutoff,
                                          &PlateReverb::predelaySamples,
                                          &PlateReverb::feedback,
                                          &PlateReverb::feedbackIntoSecondHalf,
                                          &PlateReverb::feedbackIntoFirstHalf,
                                          &PlateReverb::updateCounter};
    for (std::size_t k = 0; k < std::size(fields); ++k)
        if (!same(a.*fields[k], b.*fields[k]))
            return "control field " + std::to_string(k);
    return "";
}

// PlateFours against PlateReverb::process, block by block: its samples and every state
// it leaves, bit for bit. The blocks move the room (down to the shortest lines), the
// predelay (at 0, through the lengths of a few frames, ramping, long) and the damping,
// and come in sizes with and without frames left over after the groups of four; the
// input has the samples the core counts as silence.
TEST(HallwayCore, FourFramesAtATimeGiveWhatTheFramesGive)
{
    struct Block {
        int frames;
        float roomsize, predelayMs, decay, density, width;
    };
    const Block blocks[] = {
        {512, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f},    {512, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f},
        {1000, 0.0f, 0.0f, 0.9f, 0.8f, 0.2f},   {37, 0.0f, 0.05f, 0.9f, 0.8f, 0.2f},
        {64, 0.0f, 0.05f, 0.9f, 0.8f, 0.2f},    {511, 0.3f, 0.08f, 0.1f, 0.3f, 0.4f},
        {3, 0.3f, 20.0f, 0.1f, 0.3f, 0.4f},     {700, 0.3f, 20.0f, 0.1f, 0.3f, 0.4f},
        {2048, 0.3f, 20.0f, 0.6f, 1.0f, 0.0f},  {256, 0.3f, 3.0f, 0.6f, 0.0f, 0.5f},
        {4096, 1.0f, 0.0f, 1.0f, 0.6f, 0.35f},  {4, 1.0f, 90.0f, 1.0f, 0.6f, 0.35f},
        {3001, 1.0f, 90.0f, 0.0f, 0.6f, 0.35f}, {0, 0.7f, 0.0f, 0.5f, 0.5f, 0.5f},
        {6000, 0.7f, 0.0f, 0.5f, 0.5f, 0.5f},
    };
    Stereo in = busyInput(30000);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -3e38f,
                              2e20f,
                              -0.0f,
                              1e-40f};
    for (std::size_t k = 0; k < std::size(specials); ++k) {
        in.left[1500 + 911 * k] = specials[k];
        in.right[1800 + 911 * k] = specials[(k + 2) % std::size(specials)];
    }
    auto frames = makeCore(), fours = makeCore();
    int at = 0;
    for (const Block& b : blocks) {
        for (PlateReverb* core : {frames.get(), fours.get()}) {
            core->predelayMs = b.predelayMs;
            core->setRoomSize(b.roomsize);
            core->decayControl = b.decay;
            core->density = b.density;
            core->width = b.width * 0.5f;
            core->beginBlock(b.frames);
        }
        ASSERT_TRUE(PlateFours::fits(*fours)) << "block at " << at;
        PlateFours lanes(*fours);
        // Each group's outputs come with the next group's step (the last with end).
        int i = 0;
        // Where a group's outputs differ from the frames' ("" where nowhere).
        const auto check = [&](int first, __m128 l, __m128 r) -> std::string {
            alignas(16) float outL[4], outR[4];
            _mm_store_ps(outL, l);
            _mm_store_ps(outR, r);
            for (std::size_t j = 0; j < 4; ++j) {
                const auto f = static_cast<std::size_t>(at + first) + j;
                float x = in.left[f], y = in.right[f];
                frames->process(x, y);
                if (std::bit_cast<uint32_t>(outL[j]) != std::bit_cast<uint32_t>(x) ||
                    std::bit_cast<uint32_t>(outR[j]) != std::bit_cast<uint32_t>(y))
                    return "frame " + std::to_string(f);
            }
            return "";
        };
        for (; i + 4 <= b.frames; i += 4) {
            const auto f = static_cast<std::size_t>(at + i);
            __m128 l = _mm_loadu_ps(in.left.data() + f), r = _mm_loadu_ps(in.right.data() + f);
            if (i == 0) {
                lanes.begin(l, r);
                continue;
            }
            lanes.step(l, r);
            ASSERT_EQ(check(i - 4, l, r), "");
        }
        if (i > 0) {
            __m128 l, r;
            lanes.end(l, r);
            ASSERT_EQ(check(i - 4, l, r), "");
        }
        lanes.store();
        for (; i < b.frames; ++i) {
            const auto f = static_cast<std::size_t>(at + i);
            float x = in.left[f], y = in.right[f], u = x, v = y;
            frames->process(x, y);
            fours->process(u, v);
            ASSERT_EQ(std::bit_cast<uint32_t>(u), std::bit_cast<uint32_t>(x)) << "frame " << f;
            ASSERT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(y)) << "frame " << f;
        }
        ASSERT_EQ(firstStateDifference(*frames, *fours), "") << "after the block at " << at;
        at += b.frames;
    }
}

// ---- the effect ----

double tankContent(const PlateReverb& core)
{
    double sum = 0.0;
    for (const TankDelay& d : core.tankDelays)
        for (int32_t i = 0; i < d.length; ++i)
            sum += std::fabs(d.buffer[static_cast<std::size_t>(i)]);
    for (const TankAllpass& a : core.tankAllpasses)
        for (int32_t i = 0; i < a.length; ++i)
            sum += std::fabs(a.buffer[static_cast<std::size_t>(i)]);
    return sum;
}

double earlyContent(const PlateReverb& core)
{
    double sum = 0.0;
    for (int32_t i = 0; i < core.earlyLeft.length; ++i)
        sum += std::fabs(core.earlyLeft.buffer[static_cast<std::size_t>(i)]);
    return sum;
}

// Even a block of no frames applies the Roomsize: the same value keeps the tank, any
// other empties it at once; the early reflections ring on.
TEST(HallwayEffect, ANewRoomsizeEmptiesOnlyTheTank)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kRoomsize, 0.5f}});
    render(*plugin, busyInput(8192), {512});
    float* none[2] = {nullptr, nullptr};
    plugin->setParameter(kRoomsize, 0.5f);
    plugin->processReplacing(none, none, 0);
    EXPECT_GT(tankContent(plugin->reverb()), 1.0);
    plugin->setParameter(kRoomsize, std::nextafter(0.5f, 1.0f));
    plugin->processReplacing(none, none, 0);
    EXPECT_EQ(tankContent(plugin->reverb()), 0.0);
    EXPECT_GT(earlyContent(plugin->reverb()), 1.0);
}

// Whole calls four frames at a time give what single frames give, with the input
// filters refreshing among them (every 128 frames) and at their ends, in small and
// large rooms, with and without a predelay; and leave the state the frames leave (the
// filters' refresh phase shows when a corner moves).
TEST(HallwayEffect, WholeCallsGiveWhatFramesGive)
{
    const WholeCallCase cases[] = {
        {"defaults", {}, withStrays(busyInput(20000))},
        {"small room, short predelay",
         {{kRoomsize, 0.0f}, {kPredelay, 0.07f}, {kDamping, 0.9f}, {kDensity, 0.8f}, {kWidth, 0.3f}},
         withStrays(busyInput(20000))},
        {"large room, long predelay, filters in",
         {{kRoomsize, 1.0f},
          {kPredelay, 0.6f},
          {kDamping, 0.0f},
          {kLowCut, 0.4f},
          {kHighCut, 0.3f},
          {kMix, 0.8f}},
         withStrays(busyInput(20000))},
        {"bypassed", {{kBypass, 1.0f}}, withStrays(busyInput(8000))},
        {"at 96 kHz", {{kLowCut, 0.1f}}, withStrays(busyInput(8000)), 96000.0f},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c, {{kLowCut, 0.7f}, {kRoomsize, 0.2f}, {kPredelay, 0.1f}});
}

// A preset that puts the low cut so low at a high rate that its sections take their
// double-precision form: the smoother jumps there and rests, the sections change form
// at their next refresh, in the middle of a whole call, and the frames after it go
// through the frames' own steps.
TEST(HallwayEffect, WholeCallsFollowTheSectionsIntoTheirWideForm)
{
    const Stereo in = busyInput(8192);
    const auto run = [&in](bool wholeCalls) {
        auto plugin = makePlugin<Plugin>(192000.0f, {{kLowCut, 0.3f}});
        Stereo x = in;
        for (int at = 0, n = 0; at < x.frames(); at += n) {
            // A call of a few frames, which steps the smoother to its rest, right after
            // the preset.
            n = std::min(at == 2100 ? 4 : 300, x.frames() - at);
            if (at == 2100) {
                plugin->setParameter(kLowCut, 0.0f);
                plugin->applyAllParameters();
            }
            if (wholeCalls) {
                float* io[2] = {x.left.data() + at, x.right.data() + at};
                plugin->processReplacing(io, io, n);
                continue;
            }
            plugin->startBlock(n);
            for (int i = 0; i < n; ++i) {
                float aux1 = 0.0f, aux2 = 0.0f;
                const auto f = static_cast<std::size_t>(at + i);
                plugin->processSample(&x.left[f], &x.right[f], &aux1, &aux2, i);
            }
            plugin->endBlock();
        }
        return x;
    };
    const Stereo whole = run(true), frames = run(false);
    EXPECT_EQ(firstDifference(whole.left, frames.left), -1);
    EXPECT_EQ(firstDifference(whole.right, frames.right), -1);
}

// Blocks of no frames in between change nothing: their ramp steps are replaced before
// any frame uses them.
TEST(HallwayEffect, BlocksOfNoFramesChangeNothing)
{
    const Stereo in = busyInput(6144);
    const Settings settings = {{kPredelay, 0.3f}, {kDamping, 0.2f}};
    auto plain = makePlugin<Plugin>(44100.0f, settings);
    const Stereo expected = render(*plain, in, {512});
    auto gapped = makePlugin<Plugin>(44100.0f, settings);
    Stereo out;
    float* none[2] = {nullptr, nullptr};
    for (int at = 0; at < in.frames(); at += 512) {
        gapped->processReplacing(none, none, 0);
        append(out, render(*gapped, slice(in, at, at + 512)));
    }
    EXPECT_EQ(firstDifference(out.left, expected.left), -1);
    EXPECT_EQ(firstDifference(out.right, expected.right), -1);
}

TEST(HallwayEffect, MixZeroIsTheDrySignalExactly)
{
    const Stereo in = busyInput(8000);
    auto plugin = makePlugin<Plugin>(44100.0f, {{kMix, 0.0f}, {kLowCut, 0.5f}, {kHighCut, 0.2f}});
    const Stereo out = render(*plugin, in, {512});
    EXPECT_EQ(firstDifference(out.left, in.left), -1);
    EXPECT_EQ(firstDifference(out.right, in.right), -1);
}

// The frame at which the tank first answers an impulse, after the ramps have settled.
int tankOnset(float rate, const Settings& settings)
{
    Settings all = {{kMix, 1.0f}, {kDensity, 1.0f}};
    all.insert(all.end(), settings.begin(), settings.end());
    auto plugin = makePlugin<Plugin>(rate, all);
    constexpr int kStart = 4096;
    const Stereo out = render(*plugin, both(testsig::impulse(kStart + 60000, kStart)), {512});
    for (int n = kStart; n < out.frames(); ++n)
        if (std::fabs(out.left[static_cast<std::size_t>(n)]) > 1e-7f)
            return n - kStart;
    return -1;
}

// The predelay runs on the core's own 44100 Hz, whatever the host's rate: "1/4" at the
// default 120 BPM is 22050 frames; 100 ms at a 96 kHz host are 4410 frames (45.9 ms).
TEST(HallwayEffect, PredelayInFramesOfTheCore)
{
    const int base = tankOnset(44100.0f, {});
    ASSERT_GT(base, 0);
    EXPECT_NEAR(tankOnset(44100.0f, {{kSync, 1.0f}, {kPredelay, 1.0f}}) - base, 22050, 1);
    EXPECT_NEAR(tankOnset(96000.0f, {{kPredelay, std::sqrt(0.1f)}}) - tankOnset(96000.0f, {}), 4410, 1);
}

// The reverberator is linear: a sine's level out of it changes with the input filters
// exactly as the sections' closed forms say.
TEST(HallwayEffect, InputFiltersShapeWhatEntersAsTheirClosedForms)
{
    constexpr double kRate = 44100.0;
    auto level = [&](double f, const Settings& settings) {
        Settings all = {{kMix, 1.0f}, {kDamping, 1.0f}, {kRoomsize, 0.0f}};
        all.insert(all.end(), settings.begin(), settings.end());
        auto plugin = makePlugin<Plugin>(44100.0f, all);
        const Stereo out = render(*plugin, both(testsig::sine(44100, f, kRate, 0.5)), {512});
        return testsig::magnitudeAt(out.left, f, kRate, 22050);
    };
    auto warped = [&](double f, double fc) {
        return std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * fc / kRate);
    };
    // High-pass at 2000 Hz against 10 Hz, at 100 Hz.
    const double hp = [&] {
        const double a = warped(100.0, 2000.0), b = warped(100.0, 10.0);
        return (a * a / std::sqrt(1.0 + a * a * a * a)) / (b * b / std::sqrt(1.0 + b * b * b * b));
    }();
    EXPECT_NEAR(level(100.0, {{kLowCut, 1.0f}}) / level(100.0, {{kLowCut, 0.0f}}), hp, 2e-3 * hp);
    // Low-pass at 1000 Hz against 20000 Hz, at 4410 Hz.
    const double lp = [&] {
        const double a = warped(4410.0, 1000.0), b = warped(4410.0, 20000.0);
        return std::sqrt(1.0 + b * b * b * b) / std::sqrt(1.0 + a * a * a * a);
    }();
    EXPECT_NEAR(level(4410.0, {{kHighCut, 0.0f}}) / level(4410.0, {{kHighCut, 1.0f}}), lp, 2e-3 * lp);
}

// The reverberation alone, its input filters at their ends.
TEST(HallwayRates, InputFiltersAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    const std::vector<RateSweepCase> cases = cutsAtTheirEnds({{kMix, 1.0f}}, kLowCut, kHighCut);
    // The core runs at its own 44.1 kHz whatever the host's rate, so a host at 8 kHz
    // hears a room more than five times larger: from 44.1 kHz up the level is held.
    expectLevelsHoldAcrossRates<Plugin>(cases, 44100.0f, 44100.0f);
}

} // namespace
} // namespace fxrig

namespace fxrig {
namespace {

using namespace hallway;

VstTimeInfo hostTime{};

VstIntPtr VST_CALLBACK tempoHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&hostTime);
    return 0;
}

// A synced predelay follows the tempo block by block; a tempo so slow that "1/4" has no
// finite length holds the predelay at its longest and lets it come back afterwards.
TEST(HallwayEffect, SyncedPredelayFollowsTheTempoAndComesBackFromAnAbsurdOne)
{
    isolateSettings();
    auto plugin = std::make_unique<Plugin>(&tempoHost);
    plugin->setSampleRate(44100.0f);
    plugin->setParameter(kSync, 1.0f);
    plugin->setParameter(kPredelay, 1.0f);
    plugin->resume();
    hostTime.timeSigDenominator = 4;
    const Stereo silence = both(std::vector<float>(2048, 0.0f));
    for (const auto& [tempo, frames] : {std::pair{60.0, 44100}, {1e-37, kLineSize}, {120.0, 22050}}) {
        hostTime.tempo = tempo;
        render(*plugin, silence, {512});
        EXPECT_NEAR(plugin->reverb().predelay.length, frames, 1) << tempo;
    }
}

} // namespace
} // namespace fxrig
