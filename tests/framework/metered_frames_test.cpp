// The whole-call loop of the resting metered effects against the frame road's own steps
// taken frame by frame (the gains, raisePeak, mixBypass at +0, the hard clip): unit and
// other gains, with and without an input gain stage, the clip on and off, quiet, loud,
// subnormal and non-finite samples, both precisions, in place and apart, odd call sizes,
// in the road's floating-point mode and in the host's (denormals-are-zero set as a host
// may).
#include "effects/framework/metered_frames.h"
#include "effects/framework/param_smoother.h"
#include "effects/framework/plugin_base.h"
#include "platform/math/float_mode.h"
#include "signals.h"
#include "tests/support/host_flags.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a resting effect's processSample does to the frames: the reference.
void frameByFrame(std::vector<float>& left, std::vector<float>& right, const fx::PassThrough& how,
                  dsp::MeterBank& meters)
{
    for (std::size_t i = 0; i < left.size(); ++i) {
        const float dry[2] = {left[i], right[i]};
        float wet[2];
        for (std::size_t c = 0; c < 2; ++c) {
            float x = how.inGainStage ? dry[c] * how.inGain[c] : dry[c];
            meters.raisePeak(how.inMeters[c], x);
            for (float g : how.outGains[c])
                x = x * g;
            wet[c] = x;
        }
        fx::mixBypass(0.0f, dry[0], dry[1], &wet[0], &wet[1]);
        for (std::size_t c = 0; c < 2; ++c) {
            meters.raisePeak(how.outMeters[c], wet[c]);
            if (how.hardClip)
                wet[c] = fx::PluginBase::hardClip(wet[c]);
        }
        left[i] = wet[0];
        right[i] = wet[1];
    }
}

struct Signal {
    const char* name;
    double scale;
    std::vector<double> strays;  // scattered over both channels
    bool metersFromZero = false; // else from kStart, some above the signal
};

// Noise at the scale, in double precision with more than a float holds, and the strays.
std::vector<double> signal(const Signal& s, int frames, int seed)
{
    const std::vector<float> n = testsig::noise(frames, static_cast<std::uint32_t>(seed), 1.0);
    std::vector<double> x(n.size());
    for (std::size_t i = 0; i < n.size(); ++i)
        x[i] = n[i] * s.scale * (1.0 + 1e-12 * static_cast<double>(i));
    for (std::size_t k = 0; k < s.strays.size(); ++k)
        x[(k * 97 + static_cast<std::size_t>(seed) * 13) % x.size()] = s.strays[k];
    return x;
}

// The sample out of the loop against the frame road's float: the same bits (a double
// output the float widened), or NaNs both, since which of two NaNs meeting in an
// addition comes out is the compiler's choice.
template <class T> bool same(T got, float expected)
{
    const auto f = static_cast<float>(got);
    if (std::isnan(f) && std::isnan(expected))
        return true;
    return std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(expected) &&
           static_cast<T>(f) == got;
}

// The floating-point mode around both: the road's (subnormal results flushed), or a
// host's own with or without denormals-are-zero.
enum class Mode { road, host, hostDaz };

struct ScopedMode {
    explicit ScopedMode(Mode mode) : host(mode == Mode::hostDaz ? testsupport::kDenormalsAreZero : 0u)
    {
        if (mode == Mode::road)
            road.emplace();
    }
    testsupport::ScopedHostFlags host;
    std::optional<fpm::AudioFloatMode> road;
};

fx::PassThrough through(bool unity, bool clip, bool inGainStage)
{
    fx::PassThrough how;
    how.inGainStage = inGainStage;
    if (!unity) {
        if (inGainStage)
            how.inGain = {0.5f, 1.25f};
        how.outGains = {{{-1.0f, 1.5f, 0.75f}, {1.0f, 0.8f, 2.0f}}};
    }
    how.inMeters = {0, 1};
    how.outMeters = {4, 5};
    how.hardClip = clip;
    return how;
}

constexpr std::array<float, dsp::MeterBank::kCount> kStart = {0.25f, 0.0f, 1.0f, 0.0f, 0.125f, 3.0f};
constexpr std::array<float, dsp::MeterBank::kCount> kZero = {};

struct LoopCase {
    bool unity, clip, inGainStage;
    Mode mode;
    bool inPlace;
};

template <class T> void expectFramesOfTheRoad(const LoopCase& c)
{
    const fx::PassThrough how = through(c.unity, c.clip, c.inGainStage);
    const double inf = std::numeric_limits<double>::infinity();
    const Signal signals[] = {
        {"quiet", 0.5, {}},
        {"loud", 2.0, {}},
        {"a hair over the clip", 0.5, {1.4126, -1.4126}},
        {"denormal", 0.5, {1e-40, -1e-42}},
        {"all subnormal", 1e-39, {}, true},
        {"special",
         0.5,
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN(), inf, -inf,
          3e38, -3e38, 1e39, -0.0, 1e-40, -1e-42, 1.41254, -1.5}},
    };
    for (const Signal& s : signals) {
        for (int frames : {1, 3, 4, 7, 37, 512, 515}) {
            const std::vector<double> left = signal(s, frames, 3), right = signal(s, frames, 4);
            std::vector<T> inL(left.begin(), left.end()), inR(right.begin(), right.end());
            std::vector<T> outL(inL.size()), outR(inR.size());
            const std::array<float, dsp::MeterBank::kCount> start = s.metersFromZero ? kZero : kStart;
            dsp::MeterBank meters(start), expectedMeters(start);
            meters.running = expectedMeters.running = start;
            std::vector<float> expL, expR;
            {
                ScopedMode scope(c.mode);
                // Rounded to float as the frame road rounds them, in the mode.
                expL.assign(inL.begin(), inL.end());
                expR.assign(inR.begin(), inR.end());
                T* ins[2] = {inL.data(), inR.data()};
                T* outs[2] = {outL.data(), outR.data()};
                fx::passThroughFrames(ins, c.inPlace ? ins : outs, frames, how, meters);
                frameByFrame(expL, expR, how, expectedMeters);
            }
            const std::vector<T>& gotL = c.inPlace ? inL : outL;
            const std::vector<T>& gotR = c.inPlace ? inR : outR;
            const std::string where = std::string(s.name) + ", " + std::to_string(frames) + " frames";
            for (std::size_t i = 0; i < expL.size(); ++i) {
                ASSERT_TRUE(same(gotL[i], expL[i]) && same(gotR[i], expR[i]))
                    << where << ", frame " << i << ": " << gotL[i] << ", " << gotR[i] << " against "
                    << expL[i] << ", " << expR[i];
            }
            for (int m = 0; m < dsp::MeterBank::kCount; ++m)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(meters.running[m]),
                          std::bit_cast<std::uint32_t>(expectedMeters.running[m]))
                    << where << ", meter " << m << ": " << meters.running[m] << " against "
                    << expectedMeters.running[m];
        }
    }
}

std::string describe(const LoopCase& c)
{
    constexpr const char* kModes[] = {"the road's mode", "the host's mode", "denormals-are-zero"};
    return std::string(c.unity ? "unit gains" : "other gains") + (c.clip ? ", clip" : ", no clip") +
           (c.inGainStage ? "" : ", no input gain stage") + ", " + kModes[static_cast<int>(c.mode)] +
           (c.inPlace ? ", in place" : "");
}

TEST(MeteredFrames, GiveWhatTheFrameRoadGivesBitForBit)
{
    using enum Mode;
    const LoopCase cases[] = {
        {true, true, true, road, false},     {true, true, false, road, true},
        {true, false, false, road, false},   {false, true, true, road, false},
        {false, false, false, road, true},   {true, true, true, host, false},
        {true, true, true, host, true},      {true, false, true, host, false},
        {true, true, true, hostDaz, true},   {true, false, false, hostDaz, false},
        {false, true, true, host, false},    {false, false, true, host, true},
        {false, true, true, hostDaz, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(describe(c));
        expectFramesOfTheRoad<float>(c);
        expectFramesOfTheRoad<double>(c);
    }
}

} // namespace
