// Exponential ADSR/AD envelope stepped once per sample. Attack and release aim past
// their goals (10/9 and -1/9) so that they end in finite time.
#pragma once

#include <cstdint>

namespace synth {

enum class EnvelopeStage : int32_t { Idle = 0, Attack = 1, Decay = 2, Release = 3 };

struct Envelope {
    double value = 0.0;
    bool adMode = false;
    double attack = 0.0; // parameter values 0..1 of the rate law
    double decay = 0.0;
    double sustain = 0.0; // level
    double savedSustain = 0.0;
    double release = 0.0;
    double savedRelease = 0.0;
    EnvelopeStage stage = EnvelopeStage::Idle;
    double rateScale = 2.302585092994046 / 1000.0; // ln(10) / sample rate
    double target = 0.0;
    double coefficient = 0.0;

    // A decay heading for silence is over once it falls this low (-400 dB): a tail
    // left to run on would spend minutes in denormal arithmetic before reaching 0.
    static constexpr double kSilentLevel = 1e-20;

    // Fraction of the remaining distance covered per sample: 10^(2.3 - 4.5 t) * ln(10)/rate,
    // so a full attack or release lasts about 5 ms at t = 0 and 158 s at t = 1.
    double Rate(double t) const;

    void SetSampleRate(double sampleRate); // also silences: stage Idle, value 0

    void Step()
    {
        if (stage == EnvelopeStage::Idle)
            return;
        value = (target - value) * coefficient + value;
        if (stage == EnvelopeStage::Attack) {
            if (value >= 1.0)
                EndAttack();
        } else if (value <= 0.0 ||
                   (stage == EnvelopeStage::Decay && value < kSilentLevel && target < kSilentLevel)) {
            value = 0.0;
            stage = EnvelopeStage::Idle;
        }
    }

    void GateOn();
    void GateOff();
    void SetMode(bool ad);
    void SetAttack(double t);
    void SetDecay(double t);
    void SetSustain(double level);
    void SetRelease(double t);

private:
    void EndAttack();
};

} // namespace synth
