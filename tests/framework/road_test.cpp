// The processing road of the test effect: hard clip, in place, double precision,
// block sizes, the transport watch, empty blocks, sidechain inputs and pins, and the
// identity the host reads.
#include "fixture.h"
#include "signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fxtests {
namespace {

using Road = EffectFixture<>;
using SidechainRoad = EffectFixture<fxtest::SidechainPlugin>;

// This is the bound the clip tests expect in both directions. 1.41255f, just above it, must come
// out as kClip.
constexpr float kClip = 1.41254f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(Road, HardClipFollowsTheTwoFlags)
{
    // At unity gain and no bypass the effect hands its input on, so the road's
    // output is what the clip makes of it.
    const std::vector<float> in = {0.5f, kClip, 1.5f, -3.0f, kNaN, 2.0f, -kClip, 1.41255f};
    // clamps is the expected result: clamping happens when either flag is set.
    struct Flags {
        bool enable;
        bool force;
        bool clamps;
    };
    for (const Flags f : {Flags{true, false, true}, Flags{false, true, true}, Flags{true, true, true},
                          Flags{false, false, false}}) {
        plugin->enableHardClip = f.enable;
        plugin->forceHardClip = f.force;
        // run returns the left output followed by the right, which is why the right-channel sample
        // is read at i + in.size().
        const std::vector<float> out = run(in, in);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float x = in[i];
            if (!f.clamps) {
                // NaN never compares equal, so a passed-through NaN is checked with isnan.
                if (std::isnan(x))
                    EXPECT_TRUE(std::isnan(out[i]));
                else
                    EXPECT_EQ(out[i], x);
                continue;
            }
            // fmax ignores a NaN operand, so NaN gives fmax(NaN, -kClip) = -kClip, which fmin
            // leaves as -kClip. A NaN sample is expected to clamp to the lower bound.
            const float expected = std::isnan(x) ? -kClip : std::fmin(std::fmax(x, -kClip), kClip);
            EXPECT_EQ(out[i], expected) << "x " << x << " enable " << f.enable << " force " << f.force;
            EXPECT_EQ(out[i + in.size()], expected);
        }
    }
}

TEST_F(Road, TheBaseClipAlsoClampsTheAuxiliarySamples)
{
    float l = 1.5f, r = kNaN, a1 = -2.0f, a2 = 0.25f;
    // The qualified call runs the base processSample rather than the test effect's override. 1.5
    // becomes kClip, NaN and -2 become -kClip, and 0.25 is left unchanged.
    plugin->fx::PluginBase::processSample(&l, &r, &a1, &a2, 0);
    EXPECT_EQ(l, kClip);
    EXPECT_EQ(r, -kClip);
    EXPECT_EQ(a1, -kClip);
    EXPECT_EQ(a2, 0.25f);
}

TEST_F(Road, InPlaceDoubleAndBlockSizesGiveTheSameSamples)
{
    // A gain other than the default makes the output differ from the input.
    e->setParameter(e, fxtest::kGain, 0.3f);
    const int frames = 2000;
    const std::vector<float> left = testsig::noise(frames, 3, 0.8);
    const std::vector<float> right = testsig::noise(frames, 4, 0.8);

    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f); // the smoothers start again
    const std::vector<float> whole = run(left, right);
    for (int block : {1, 37, 513}) {
        // The sample rate is set again before every run, so each block size starts from the same
        // state as the whole run.
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        EXPECT_EQ(run(left, right, block), whole) << "block " << block;
    }

    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::vector<float> l = left, r = right;
    float* both[2] = {l.data(), r.data()};
    // The same buffers are given as input and output, which is the in-place case.
    e->processReplacing(e, both, both, frames);
    // r is appended to l to match the layout that run returns.
    l.insert(l.end(), r.begin(), r.end());
    EXPECT_EQ(l, whole) << "in place";

    // Double precision: the same samples, and an input with more precision than a
    // float comes back with float precision.
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::vector<double> dl(left.begin(), left.end()), dr(right.begin(), right.end());
    // 0.1 is not a float, so the first sample tests how the double path rounds.
    dl[0] = 0.1; // not a float
    dr[0] = 0.1;
    std::vector<double> ol(frames), orr(frames);
    double* dins[2] = {dl.data(), dr.data()};
    double* douts[2] = {ol.data(), orr.data()};
    e->processDoubleReplacing(e, dins, douts, frames);
    for (int i = 1; i < frames; ++i) {
        // ASSERT stops at the first differing sample rather than reporting up to 2000 failures.
        ASSERT_EQ(ol[i], static_cast<double>(whole[i])) << i;
        ASSERT_EQ(orr[i], static_cast<double>(whole[i + frames])) << i;
    }
    // 0.1 is rounded to a float, multiplied by the gain's current float value, rounded to a float
    // again and then widened.
    EXPECT_EQ(ol[0], static_cast<double>(static_cast<float>(static_cast<float>(0.1) * plugin->gain.value)));

    // In bypass the double input still comes back as a float.
    e->setParameter(e, fxtest::kBypass, 1.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->processDoubleReplacing(e, dins, douts, 1);
    // Even when bypassed, the first sample comes back as 0.1f rather than 0.1.
    EXPECT_EQ(ol[0], static_cast<double>(0.1f));
}

TEST_F(Road, TransportStartNeedsBothFlags)
{
    struct Transport {
        bool given;
        VstInt32 flags;
        int starts;
    };
    // A start counts only when the host gives time information and both the changed and playing
    // flags are set. Extra flags do not matter.
    const Transport cases[] = {
        {true, 0, 0},
        {true, kVstTransportChanged, 0},
        {true, kVstTransportPlaying, 0},
        {true, kVstTransportChanged | kVstTransportPlaying, 1},
        {true, kVstTransportChanged | kVstTransportPlaying | kVstTransportRecording | kVstTempoValid, 1},
        {false, kVstTransportChanged | kVstTransportPlaying, 0},
    };
    std::vector<float> x(16, 0.25f);
    for (const Transport& c : cases) {
        plugin->transportStarts = 0;
        host().timeFilters.clear();
        host().giveTime = c.given;
        host().time.flags = c.flags;
        run(x, x);
        EXPECT_EQ(plugin->transportStarts, c.starts) << "flags " << c.flags << " given " << c.given;
        // Each block asks the host exactly once, with the two flags as its filter, whether or not
        // a time comes back.
        ASSERT_EQ(host().timeFilters.size(), 1u);
        EXPECT_EQ(host().timeFilters[0], kVstTransportChanged | kVstTransportPlaying);
    }

    // Without watchTransport the host is never asked.
    plugin->watchTransport = false;
    host().giveTime = true;
    host().opcodes.clear();
    run(x, x);
    EXPECT_EQ(host().count(audioMasterGetTime), 0);
    EXPECT_EQ(plugin->transportStarts, 0);
}

TEST_F(Road, EmptyBlocksStillBeginEndAndAskTheTransport)
{
    host().time.flags = kVstTransportChanged | kVstTransportPlaying;
    // Zero and negative frame counts are both tried, with the float and the double entry points in
    // turn.
    for (VstInt32 frames : {0, -5}) {
        const int begun = plugin->blocksBegun;
        const int ended = plugin->blocksEnded;
        const int seen = plugin->framesSeen;
        const int starts = plugin->transportStarts;
        float dummy = 7.0f;
        // Both pointers point at one variable, so any sample write would change it.
        float* ptrs[2] = {&dummy, &dummy};
        e->processReplacing(e, ptrs, ptrs, frames);
        double ddummy = 7.0;
        double* dptrs[2] = {&ddummy, &ddummy};
        e->processDoubleReplacing(e, dptrs, dptrs, frames);
        EXPECT_EQ(plugin->blocksBegun, begun + 2);
        EXPECT_EQ(plugin->blocksEnded, ended + 2);
        // The frame count is recorded as given, even -5, while framesSeen does not grow.
        EXPECT_EQ(plugin->lastBlockFrames, frames);
        EXPECT_EQ(plugin->framesSeen, seen);
        // The host time has both flags set, so each of the two calls counts a start.
        EXPECT_EQ(plugin->transportStarts, starts + 2);
        EXPECT_EQ(dummy, 7.0f);
        EXPECT_EQ(ddummy, 7.0);
    }
}

TEST_F(SidechainRoad, InputsThreeAndFourAreTheAuxiliarySamples)
{
    EXPECT_EQ(e->numInputs, 4);
    // With AuxMix at 1, the third input is added to the left output and the fourth to the right.
    e->setParameter(e, fxtest::kAuxMix, 1.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::vector<float> l = {0.1f, 0.2f}, r = {0.3f, 0.4f}, a = {0.01f, -0.02f}, b = {0.03f, 0.5f};
    std::vector<float> outL(2), outR(2);
    float* ins[4] = {l.data(), r.data(), a.data(), b.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(e, ins, outs, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(outL[i], l[i] + a[i]);
        EXPECT_EQ(outR[i], r[i] + b[i]);
    }

    VstPinProperties pin{};
    // Index 3 is the fourth input, and its label is the one-based number "4".
    ASSERT_EQ(dispatch(effGetInputProperties, 3, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "4");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    // Index 4 lies past the four inputs and output index 2 lies past the two outputs, so both
    // calls return 0.
    EXPECT_EQ(dispatch(effGetInputProperties, 4, 0, &pin), 0);
    EXPECT_EQ(dispatch(effGetOutputProperties, 2, 0, &pin), 0);
}

TEST_F(Road, PlainEffectHasTwoPinsEachWayAndNoAuxiliarySamples)
{
    EXPECT_EQ(e->numInputs, 2);
    // With only two inputs there are no auxiliary samples, so AuxMix at 1 leaves the output equal
    // to the input.
    e->setParameter(e, fxtest::kAuxMix, 1.0f);
    const std::vector<float> x = {0.1f, -0.2f};
    EXPECT_EQ(run(x, x), (std::vector<float>{0.1f, -0.2f, 0.1f, -0.2f}));

    for (VstInt32 opcode : {effGetInputProperties, effGetOutputProperties}) {
        for (VstInt32 index : {0, 1}) {
            VstPinProperties pin{};
            // These marker values show that the dispatcher writes only the label and the flags.
            std::memset(pin.shortLabel, 'z', sizeof pin.shortLabel);
            pin.arrangementType = 77;
            ASSERT_EQ(dispatch(opcode, index, 0, &pin), 1);
            // The label is the one-based pin number as a single digit.
            EXPECT_EQ(pin.label, std::string(1, static_cast<char>('1' + index)));
            EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
            EXPECT_EQ(pin.shortLabel[0], 'z') << "only the label and flags are written";
            EXPECT_EQ(pin.arrangementType, 77);
        }
        VstPinProperties pin{};
        EXPECT_EQ(dispatch(opcode, 2, 0, &pin), 0);
        // A negative index is refused, just as an index past the end is.
        EXPECT_EQ(dispatch(opcode, -1, 0, &pin), 0);
    }
}

TEST_F(Road, IdentityAsTheHostReadsIt)
{
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'x'));
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, fxtest::kNumParams);
    EXPECT_EQ(e->numPrograms, 1);
    const VstInt32 flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsHasEditor;
    // effFlagsProgramChunks is inside the mask but not in the expected value, so it must be clear
    // while the other three flags are set.
    EXPECT_EQ(e->flags & (flags | effFlagsProgramChunks), flags);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(text(effGetEffectName), "MF FxTest");
    EXPECT_EQ(text(effGetProductString), "MF FxTest");
    EXPECT_EQ(text(effGetVendorString), "Marrowfen Software");
    EXPECT_EQ(dispatch(effGetVendorVersion), 1600);
    EXPECT_EQ(dispatch(effGetProgram), 0);
    char canDo[] = "bypass";
    // The effect answers 0 to the "bypass" capability.
    EXPECT_EQ(dispatch(effCanDo, 0, 0, canDo), 0);
}

// The road compiled for one effect (fx::Road) gives the virtual road's samples: both
// precisions, in place or not, with and without the sidechain and the hard clip, in
// any block sizes; and it calls the same hooks.
TEST(CompiledRoad, GivesTheSamplesOfTheVirtualRoad)
{
    // This test has no fixture, so it calls isolateAppData itself before any effect is built.
    isolateAppData();
    const int frames = 1500;
    std::vector<std::vector<float>> in;
    for (unsigned seed : {3u, 4u, 5u, 6u})
        in.push_back(testsig::noise(frames, seed, 2.0));
    // A NaN and a negative zero go into the signals. Only a compare of bit patterns tells these
    // apart correctly.
    in[0][100] = kNaN;
    in[1][200] = -0.0f;
    // Every output of one configuration, and the hooks' counts.
    const auto renderAll = [&](fx::PluginBase& plugin, bool clip, int block) {
        plugin.setSampleRate(44100.0f);
        plugin.setParameter(fxtest::kGain, 0.7f);
        plugin.setParameter(fxtest::kAuxMix, 1.0f);
        plugin.enableHardClip = clip;
        plugin.resume();
        std::vector<double> out;
        for (bool inPlace : {false, true}) {
            for (int at = 0; at < frames; at += block) {
                const int n = std::min(block, frames - at);
                std::vector<float> f[4], fo[2] = {std::vector<float>(n), std::vector<float>(n)};
                std::vector<double> d[4], dout[2] = {std::vector<double>(n), std::vector<double>(n)};
                float* fi[4];
                double* di[4];
                for (int c = 0; c < 4; ++c) {
                    f[c].assign(in[c].begin() + at, in[c].begin() + at + n);
                    d[c].assign(f[c].begin(), f[c].end());
                    // The first sample of each block is moved by less than a float can hold, so
                    // the double path must round just as the virtual road does.
                    d[c][0] += 1e-12; // more precision than a float holds
                    fi[c] = f[c].data();
                    di[c] = d[c].data();
                }
                // In place, the outputs alias inputs 0 and 1.
                float* fouts[2] = {inPlace ? fi[0] : fo[0].data(), inPlace ? fi[1] : fo[1].data()};
                double* douts[2] = {inPlace ? di[0] : dout[0].data(), inPlace ? di[1] : dout[1].data()};
                plugin.processReplacing(fi, fouts, n);
                plugin.processDoubleReplacing(di, douts, n);
                for (int c = 0; c < 2; ++c) {
                    out.insert(out.end(), fouts[c], fouts[c] + n);
                    out.insert(out.end(), douts[c], douts[c] + n);
                }
            }
        }
        return out;
    };
    // Bit patterns make NaN equal to NaN and -0.0 differ from 0.0, where == on doubles would do
    // the opposite.
    const auto bits = [](const std::vector<double>& x) {
        std::vector<std::uint64_t> b(x.size());
        std::memcpy(b.data(), x.data(), x.size() * sizeof(double));
        return b;
    };
    // This gives 2 channel layouts times 2 clip settings times 3 block sizes, which is 12
    // configurations, each with fresh effects.
    for (const fx::EffectInfo* info : {&fxtest::kInfo, &fxtest::kSidechainInfo}) {
        for (bool clip : {true, false}) {
            for (int block : {1, 37, 513}) {
                fxtest::Plugin virtualRoad(hostCallback, *info);
                fxtest::RoadPlugin compiledRoad(hostCallback, *info);
                EXPECT_EQ(bits(renderAll(compiledRoad, clip, block)),
                          bits(renderAll(virtualRoad, clip, block)))
                    << info->numInputs << " inputs, clip " << clip << ", blocks of " << block;
                // The hook counts must match as well as the samples.
                EXPECT_EQ(compiledRoad.framesSeen, virtualRoad.framesSeen);
                EXPECT_EQ(compiledRoad.blocksBegun, virtualRoad.blocksBegun);
                EXPECT_EQ(compiledRoad.blocksEnded, virtualRoad.blocksEnded);
            }
        }
    }
}

TEST(RoadIdentity, LongNamesAreCutAtTheHostLimits)
{
    static const std::string longName(70, 'n');
    fx::EffectInfo info = fxtest::kInfo;
    info.effectName = longName.c_str();
    // The base class is built with no host callback, enough for the name queries.
    fx::PluginBase plugin(nullptr, info, fxtest::kParams);
    char name[80];
    // The '#' fill shows where writing stopped: name[32] holds the terminator, so name[33] must
    // still be '#'.
    std::memset(name, '#', sizeof name);
    EXPECT_TRUE(plugin.getEffectName(name));
    EXPECT_EQ(std::string(name), std::string(32, 'n'));
    EXPECT_EQ(name[33], '#');
    std::memset(name, '#', sizeof name);
    EXPECT_TRUE(plugin.getProductString(name));
    // The product string is cut at 64 characters rather than at 32.
    EXPECT_EQ(std::string(name), std::string(64, 'n'));
    EXPECT_EQ(name[65], '#');
}

} // namespace
} // namespace fxtests
