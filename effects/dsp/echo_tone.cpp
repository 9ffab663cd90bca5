// The checks around a whole call of the echoes' tone sections in lanes, and their recovery.
#include "effects/dsp/echo_tone.h"

namespace dsp {

// Lanes run only when all four sections fit the lanes' float form and share highPassA's counter,
// since one refresh count then serves all four.
bool EchoTone::callFits(int32_t frames, float hp, float lp)
{
    const BiquadCore* const sections[] = {&highPassA, &highPassB, &lowPassA, &lowPassB};
    for (const BiquadCore* s : sections)
        if (!BiquadLanes::fits(*s) || s->counter != highPassA.counter)
            return false;
    // No refresh falls within the call's frames, so the cutoffs' terms need no check.
    if (highPassA.callsBeforeRefresh() >= frames)
        return true;
    const float highPassC = highPassTerm(hp, highPassLaw);
    const float lowPassC = lowPassTerm(lp, lowPassLaw);
    const float d = kButterworthDamping;
    return highPassA.refreshKeeps(true, highPassC, d) && highPassB.refreshKeeps(true, highPassC, d) &&
           lowPassA.refreshKeeps(false, lowPassC, d) && lowPassB.refreshKeeps(false, lowPassC, d);
}

void EchoTone::endCall(int32_t frames, float hp, float lp)
{
    // Read before countCalls advances the counters, so it tells whether a refresh fell within this
    // call's frames.
    const bool refreshed = highPassA.callsBeforeRefresh() < frames;
    for (BiquadCore* s : {static_cast<BiquadCore*>(&highPassA), static_cast<BiquadCore*>(&highPassB),
                          static_cast<BiquadCore*>(&lowPassA), static_cast<BiquadCore*>(&lowPassB)})
        s->countCalls(frames);
    if (refreshed) {
        // The terms a refresh within the frames would have set, with the same cached laws that
        // process and callFits use.
        highPassA.c = highPassB.c = highPassTerm(hp, highPassLaw);
        lowPassA.c = lowPassB.c = lowPassTerm(lp, lowPassLaw);
        highPassA.damping = highPassB.damping = lowPassA.damping = lowPassB.damping = kButterworthDamping;
    }
}

void EchoTone::sanitize()
{
    highPassA.sanitize();
    highPassB.sanitize();
    lowPassA.sanitize();
    lowPassB.sanitize();
}

} // namespace dsp
