// Envelope stage changes and setters; the per-sample step is inline in the header.
#include "synth/engine/envelope.h"

#include "synth/engine/pitch_table.h"

#include "platform/math/fpmath.h"

namespace synth {

double Envelope::Rate(double t) const
{
    return fpm::pow(10.0, 2.3 - 4.5 * t) * rateScale;
}

void Envelope::SetSampleRate(double sampleRate)
{
    // The clamp keeps rateScale finite. Coefficients already computed are not refreshed here, but
    // the voice goes Idle, so the next GateOn recomputes them.
    rateScale = 2.302585092994046 / ClampSampleRate(sampleRate);
    stage = EnvelopeStage::Idle;
    value = 0.0;
}

void Envelope::EndAttack()
{
    // Step overshoots toward 10/9, so the level is pinned at exactly 1 before decay starts from
    // full level.
    value = 1.0;
    stage = EnvelopeStage::Decay;
    coefficient = Rate(decay);
    target = sustain;
}

void Envelope::GateOn()
{
    stage = EnvelopeStage::Attack;
    target = 1.1111111111111112; // 10/9
    coefficient = Rate(attack);
}

void Envelope::GateOff()
{
    target = -0.1111111111111111; // -1/9
    stage = EnvelopeStage::Release;
    coefficient = Rate(release);
}

void Envelope::SetMode(bool ad)
{
    // A repeated call must return here, or it would overwrite savedSustain and savedRelease with
    // the forced AD values.
    if (ad == adMode)
        return;
    adMode = ad;
    if (ad) {
        savedSustain = sustain;
        savedRelease = release;
        sustain = 0.0;
        release = decay;
    } else {
        sustain = savedSustain;
        release = savedRelease;
    }
    // A running decay retargets, and a running release takes the new rate at once.
    if (stage == EnvelopeStage::Decay)
        target = sustain;
    if (stage == EnvelopeStage::Release)
        coefficient = Rate(release);
}

void Envelope::SetAttack(double t)
{
    attack = t;
    if (stage == EnvelopeStage::Attack)
        coefficient = Rate(t);
}

void Envelope::SetDecay(double t)
{
    decay = t;
    if (stage == EnvelopeStage::Decay)
        coefficient = Rate(t);
    if (adMode) {
        // In AD mode, release follows decay.
        release = t;
        if (stage == EnvelopeStage::Release)
            coefficient = Rate(t);
    }
}

void Envelope::SetSustain(double level)
{
    // A level passed in AD mode is not kept; leaving AD restores the sustain saved on entry.
    if (adMode)
        level = 0.0;
    sustain = level;
    if (stage == EnvelopeStage::Decay)
        target = level;
}

void Envelope::SetRelease(double t)
{
    if (adMode)
        t = decay;
    release = t;
    if (stage == EnvelopeStage::Release)
        coefficient = Rate(t);
}

} // namespace synth
