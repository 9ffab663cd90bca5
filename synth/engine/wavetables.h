// Band-limited square and 25 % pulse wavetables, one per octave of table step.
// Built once per process and only read afterwards.
#pragma once

#include <cstdint>

namespace synth {

constexpr int32_t kWavetableLength = 4096;
constexpr int32_t kWavetableCount = 11; // table t holds 2^(10 - t) harmonics

struct WavetableSet {
    double squareTables[kWavetableCount][kWavetableLength];
    double pulseTables[kWavetableCount][kWavetableLength];

    // Builds the process-wide set on the first call (thread-safe: two instances may
    // start at once) and returns it; later calls only return it.
    static const WavetableSet& Build();

    static constexpr int32_t HarmonicLimit(int32_t table) { return 1 << (10 - table); }
};

} // namespace synth
