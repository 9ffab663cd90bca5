// The phaser unit's sweep set-up and recovery.
#include "phaser_unit.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <cmath>

namespace sweepstage {

void PhaserUnit::setSampleRate(float fs)
{
    sampleRate = fs;
    lastOut = 0.0f;
    inState.fill(0.0f);
    outState.fill(0.0f);
    // The sweep restarts at 100 Hz, e.g. 314.15927 / 44100 ≈ 0.00712 at 44.1 kHz; the ceiling
    // keeps its old value until updateSweep runs.
    floor = position = kFloorTerm / fs;
}

void PhaserUnit::updateSweep()
{
    ceiling = range * kFloorTerm / sampleRate;
    // range^(rate/(fs/2)): the position climbs by the whole range in half a period.
    upFactor = fpm::pow(range, rate / (sampleRate * 0.5f));
    downFactor = 1.0f / upFactor;
    stepFactor = descending ? downFactor : upFactor;
    // A smaller range or a changed sample rate can leave the position outside the new bounds; it
    // is clamped without turning the direction.
    if (floor > position)
        position = floor;
    if (position > ceiling)
        position = ceiling;
}

void PhaserUnit::sanitize()
{
    bool usable = dsp::isUsableState(lastOut);
    for (std::size_t k = 0; k < inState.size(); ++k)
        usable = usable && dsp::isUsableState(inState[k]) && dsp::isUsableState(outState[k]);
    // Clearing every stage together, rather than only the bad one, keeps the states in step for
    // the lane path.
    if (!usable) {
        lastOut = 0.0f;
        inState.fill(0.0f);
        outState.fill(0.0f);
    }
    if (!std::isfinite(position))
        position = floor;
}

} // namespace sweepstage
