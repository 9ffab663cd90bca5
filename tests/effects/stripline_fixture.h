// The channel strip's tests on the shared effect rig: its plug-in made at a rate
// with settings, and the rig's renders and signals.
#pragma once

#include "effect_rig.h"
#include "effects/stripline/plugin.h"
#include "rate_sweep.h"

#include <memory>
#include <tuple>
#include <vector>

namespace striptests {

using namespace fxrig;

inline std::unique_ptr<stripline::Plugin> makePlugin(float rate = 44100.0f, const Settings& settings = {})
{
    return fxrig::makePlugin<stripline::Plugin>(rate, settings);
}

// The input filters and every equaliser band of a strip at the ends of their ranges;
// hfQ is the index of the high shelf's q, which differs between the two strips.
inline std::vector<RateSweepCase> filterRateCases(int hfQ)
{
    using namespace strip;
    std::vector<RateSweepCase> cases = {
        {"high-pass 10 Hz", {{kHpfOn, 1.0f}, {kHpfCut, 0.0f}}},
        {"high-pass 1500 Hz", {{kHpfOn, 1.0f}, {kHpfCut, 1.0f}}},
        {"low-pass 1500 Hz", {{kLpfOn, 1.0f}, {kLpfCut, 0.0f}}},
        {"low-pass 15 kHz", {{kLpfOn, 1.0f}, {kLpfCut, 1.0f}}},
    };
    const Settings eqOn{{kEqOn, 1.0f}};
    const std::tuple<const char*, int, int, int> bands[] = {{"LF", kLfFreq, kLfQ, kLfGain},
                                                            {"LMF", kLmfFreq, kLmfQ, kLmfGain},
                                                            {"HMF", kHmfFreq, kHmfQ, kHmfGain},
                                                            {"HF", kHfFreq, hfQ, kHfGain}};
    for (const auto& [name, freq, q, gain] : bands)
        for (RateSweepCase& c : bandAtItsEnds(name, eqOn, freq, q, gain))
            cases.push_back(std::move(c));
    return cases;
}

} // namespace striptests
