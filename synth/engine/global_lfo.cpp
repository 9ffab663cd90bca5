// Global LFO tick.
#include "synth/engine/global_lfo.h"

#include "synth/engine/params.h"
#include "synth/engine/voice.h"

namespace synth {

void GlobalLfo::Tick(Voice* voices, int32_t voiceCount, int32_t repeatMode, double freePeriod)
{
    output = phase < 1.0 ? phase : 2.0 - phase;
    phase += increment;
    if (phase < 3.0)
        return;
    // The excess beyond 3 is dropped, so a cycle lasts a whole number of ticks.
    phase = -1.0;
    if (repeatMode != kRepeatFree)
        return;
    for (int32_t v = 0; v < voiceCount; ++v)
        voices[v].ArmRepeat(freePeriod);
}

} // namespace synth
