// Filter settings at every sample rate a host may run, 8 to 384 kHz: the same physical
// signal in at every rate, and the level that comes out held to its level at a rate
// where single precision is fine and the design is the same.
#pragma once

#include "effect_rig.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace fxrig {

// Periodic noise: 60 sines of one amplitude, log-spaced from 5 Hz to 500 Hz with fixed
// random phases, at -20 dBFS. The same waveform in seconds at every rate, so a filter at
// a fixed corner in Hz gives the same level at every rate, to within the bilinear warp,
// and no rate sees another stretch of random noise. Its band lies below the lowest
// rate's top corner (0.95 of 4 kHz).
inline const Stereo& periodicNoise(float rate)
{
    static std::map<float, Stereo> made;
    auto found = made.find(rate);
    if (found != made.end())
        return found->second;
    constexpr int kSines = 60;
    constexpr double kSeconds = 0.75;
    const double amplitude = 0.1 * std::sqrt(2.0 / kSines);
    const int frames = static_cast<int>(kSeconds * rate);
    std::vector<double> sum(static_cast<std::size_t>(frames), 0.0);
    std::uint32_t seed = 2024;
    for (int k = 0; k < kSines; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const double phase = 2.0 * std::numbers::pi * (seed >> 8) / 16777216.0;
        const double hz = 5.0 * std::pow(100.0, k / (kSines - 1.0));
        // A rotating phasor in double precision: exact to far below float resolution.
        const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * hz / rate);
        std::complex<double> z = std::polar(amplitude, phase);
        for (int n = 0; n < frames; ++n) {
            sum[static_cast<std::size_t>(n)] += z.imag();
            z *= turn;
        }
    }
    Stereo x;
    for (double v : sum) {
        x.left.push_back(static_cast<float>(v));
        x.right.push_back(static_cast<float>(-0.5 * v));
    }
    return made.emplace(rate, std::move(x)).first->second;
}

struct RateSweepCase {
    std::string name;
    Settings settings;
};

// An equaliser band's frequency, q and gain each at both ends, in four cases, with the
// settings that switch it on: low and high corner, each at the narrowest full boost and
// the widest full cut.
inline std::vector<RateSweepCase> bandAtItsEnds(const std::string& name, const Settings& on, int freq, int q,
                                                int gain)
{
    std::vector<RateSweepCase> cases;
    for (float f : {0.0f, 1.0f})
        for (float g : {1.0f, 0.0f}) {
            Settings s = on;
            s.insert(s.end(), {{freq, f}, {q, g}, {gain, g}});
            cases.push_back({name + (f == 0.0f ? " low" : " high") + (g == 1.0f ? " boost" : " cut"), s});
        }
    return cases;
}

// A low cut and a high cut at both ends of their ranges, in four cases, on top of the
// settings given.
inline std::vector<RateSweepCase> cutsAtTheirEnds(const Settings& base, int lowCut, int highCut)
{
    std::vector<RateSweepCase> cases;
    for (float low : {0.0f, 1.0f})
        for (float high : {0.0f, 1.0f}) {
            Settings s = base;
            s.insert(s.end(), {{lowCut, low}, {highCut, high}});
            cases.push_back({std::string("low cut ") + (low == 0.0f ? "lowest" : "highest") + ", high cut " +
                                 (high == 0.0f ? "lowest" : "highest"),
                             s});
        }
    return cases;
}

// The level of both channels over 0.25..0.75 s, in dB against the input's, and whether
// every sample came out finite.
template <class P> std::pair<double, bool> levelAtRate(const Settings& settings, float rate)
{
    const Stereo& in = periodicNoise(rate);
    auto plugin = makePlugin<P>(rate, settings);
    const Stereo out = render(*plugin, in, {512});
    const int from = static_cast<int>(0.25 * rate), frames = out.frames() - from;
    const bool finite = testsig::allFinite(out.left.data(), out.frames()) &&
                        testsig::allFinite(out.right.data(), out.frames());
    const auto power = [&](const Stereo& s) {
        const double l = testsig::rms(s.left.data() + from, frames),
                     r = testsig::rms(s.right.data() + from, frames);
        return l * l + r * r;
    };
    return {10.0 * std::log10(power(out) / power(in)), finite};
}

// Every case at every rate from 8 to 384 kHz comes out finite; at the rates from
// `comparedFrom` up its level stays within 3 dB of its level at `reference`. The
// default reference is 8 kHz, where every corner near the input's band lies far enough
// from 0 Hz for single precision and the bilinear design matches the one at any higher
// rate. Levels are compared above a floor 30 dB below the input: beneath it lies a stop
// band whose depth depends on where each rate's Nyquist frequency puts a corner near it.
template <class P>
void expectLevelsHoldAcrossRates(std::span<const RateSweepCase> cases, float reference = 8000.0f,
                                 float comparedFrom = 8000.0f)
{
    constexpr double kFloorDb = -30.0;
    for (const RateSweepCase& c : cases) {
        const auto [referenceLevel, referenceFinite] = levelAtRate<P>(c.settings, reference);
        ASSERT_TRUE(referenceFinite) << c.name << " at " << reference << " Hz";
        for (float rate : {8000.0f, 44100.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f}) {
            if (rate == reference)
                continue;
            const auto [level, finite] = levelAtRate<P>(c.settings, rate);
            EXPECT_TRUE(finite) << c.name << " at " << rate << " Hz";
            if (rate < comparedFrom)
                continue;
            EXPECT_NEAR(std::max(level, kFloorDb), std::max(referenceLevel, kFloorDb), 3.0)
                << c.name << " at " << rate << " Hz (" << level << " dB; " << referenceLevel << " dB at "
                << reference << " Hz)";
        }
    }
}

template <class P>
void expectLevelsHoldAcrossRates(const std::vector<RateSweepCase>& cases, float reference = 8000.0f,
                                 float comparedFrom = 8000.0f)
{
    expectLevelsHoldAcrossRates<P>(std::span<const RateSweepCase>(cases), reference, comparedFrom);
}

} // namespace fxrig
