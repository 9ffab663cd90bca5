// Pitch in 1/128 semitone (index 0..17280 spans 8.176 Hz to 19912 Hz) and the
// per-instance tables derived from it: oscillator phase increments and filter cutoffs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int32_t kPitchUnitsPerSemitone = 128;
constexpr int32_t kPitchMax = 17280; // key 135
constexpr int32_t kPitchTableSize = kPitchMax + 1;

// Rates the engine works at. Below 1000 Hz a 1 ms control tick would hold no sample;
// the plug-in clamps the host's rate with ClampSampleRate before handing it on.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1000000.0;
double ClampSampleRate(double rate);

class PitchTable
{
public:
    // Hz of a pitch index, linear between semitones; negative indices go below 8.176 Hz.
    static double Frequency(int32_t pitch);
};

// Phase increment per sample of a 28-bit accumulator for every pitch index, at one
// sample rate. Entries are 64-bit: at low sample rates the top pitches step by more
// than 2^31 per sample.
struct IncrementTable {
    std::vector<int64_t> entries;
    double sampleRate = 0.0;

    IncrementTable(); // built for 44100 Hz
    void Rebuild(double sampleRate);
    // Indices below 0 take the lowest entry and above 17280 the highest.
    int64_t Lookup(int32_t pitch) const
    {
        return entries[static_cast<std::size_t>(pitch < 0 ? 0 : (pitch > kPitchMax ? kPitchMax : pitch))];
    }
};

// Radian frequency per sample of every pitch index, for the voice filters.
struct CutoffTable {
    std::vector<double> entries;
    float sampleRate = 0.0f;

    CutoffTable(); // built for 44100 Hz
    // Does nothing when the table already holds this rate, so the 64 voice filters
    // of an instance can each ask for it at a reset.
    void Rebuild(float sampleRate);
};

} // namespace synth
