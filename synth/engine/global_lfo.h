// The instrument's one LFO: a triangle stepped once per 1 ms control tick and read
// by every voice. In the "Repeat" mode each cycle end re-arms the held voices.
#pragma once

#include <cstdint>

namespace synth {

class Voice;

struct GlobalLfo {
    double output = 0.0;    // -1..1
    double phase = -1.0;    // -1..3: rising over -1..1, falling over 1..3
    double increment = 0.0; // phase per tick

    // One cycle of 4 phase units per 1/hz seconds of ticks.
    void SetFrequency(double hz) { increment = hz * 4 / 1000; }

    // Once per control tick, after the tick's MIDI and before the voices' ticks. The
    // first voiceCount voices are those the plug-in plays; freePeriod is the free
    // repeat period in samples.
    void Tick(Voice* voices, int32_t voiceCount, int32_t repeatMode, double freePeriod);
};

} // namespace synth
