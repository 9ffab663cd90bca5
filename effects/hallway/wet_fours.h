// The reverb's wet path four frames at a time, for its whole calls: the input's sections
// in lanes into the reverberator, whose output for a group comes with the next group's
// step.
#pragma once

#include "input_lanes.h"
#include "plate_fours.h"

#include "effects/dsp/biquad.h"

#include <emmintrin.h>

namespace hallway {

// Groups of four frames, load(i, left, right) giving frames i..i+3 of each channel (at
// least one group), through the input's sections and the reverberator, until the last
// whole group or one whose refresh takes a section to its wide form. Where a refresh falls
// among a group's frames, stepFrames(left, right) steps them through the sections one by
// one. write(i, wetL, wetR, dryL, dryR) takes group i's wet frames with its dry ones, once
// the next group has stepped (or the run ended). Answers the frames run.
template <class Load, class StepFrames, class Write>
int wetFours(PlateReverb& core, dsp::BiquadCore& highL, dsp::BiquadCore& highR, dsp::BiquadCore& lowL,
             dsp::BiquadCore& lowR, int frames, Load&& load, StepFrames&& stepFrames, Write&& write)
{
    InputLanes filters(highL, highR, lowL, lowR);
    PlateFours reverb(core);
    __m128 waitingL = _mm_setzero_ps(), waitingR = _mm_setzero_ps();
    bool wide = false;
    int i = 0;
    for (; i + 4 <= frames && !wide; i += 4) {
        __m128 dryL, dryR;
        load(i, dryL, dryR);
        __m128 left = dryL, right = dryR;
        if (!filters.process(left, right)) {
            filters.store();
            stepFrames(left, right);
            wide = !InputLanes::inStep(highL, highR, lowL, lowR);
            if (!wide)
                filters = InputLanes(highL, highR, lowL, lowR);
        }
        if (i == 0) {
            reverb.begin(left, right);
        } else {
            reverb.step(left, right);
            write(i - 4, left, right, waitingL, waitingR);
        }
        waitingL = dryL;
        waitingR = dryR;
    }
    __m128 left, right;
    reverb.end(left, right);
    write(i - 4, left, right, waitingL, waitingR);
    if (!wide)
        filters.store();
    reverb.store();
    return i;
}

} // namespace hallway
