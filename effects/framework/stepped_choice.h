// Stepped choices: a parameter value decoded into one of n positions by fixed cuts.
// An effect's processing, its texts and its editor's n-way switch all decode through
// the one function, so what the switch shows is always what the effect runs.
#pragma once

namespace fx {

// Decodes a law's input (0..1) into a position 0..n-1.
using ChoiceOf = int (*)(float v);

// The index of the first cut the value lies below, else the number of cuts:
// v < c0 ? 0 : (v < c1 ? 1 : ...). The cuts stand in ascending order.
template <float... Cuts> constexpr int stepChoice(float v)
{
    constexpr float cuts[] = {Cuts...};
    int position = 0;
    for (const float cut : cuts) {
        if (v < cut)
            return position;
        ++position;
    }
    return position;
}

// The channel strips' order switch: gate, compressor, EQ below 0.33; gate, EQ,
// compressor below 0.66; else EQ, gate, compressor.
inline constexpr auto& gceOrderChoice = stepChoice<0.33f, 0.66f>;

} // namespace fx
