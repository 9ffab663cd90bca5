// The instrument's output chain after the voice sum: a soft-clipping drive and seven
// fixed one-octave peaking bands. Both work in place, in double precision.
#pragma once

#include <cstdint>

namespace synth {

struct DriveStage {
    double preGain = 1.0;
    double postGain = 1.0;

    // "Drive" 0..1: the input is driven 0.1 to 20 times and scaled back by about the
    // clipper's gain at that drive.
    void SetDrive(double drive);

    static double Shape(double a)
    {
        // Rational tanh: meets +-1 at +-3 with zero slope.
        if (a < -3.0)
            return -1.0;
        if (a > 3.0)
            return 1.0;
        return a * (a * a + 27.0) / (9.0 * a * a + 27.0);
    }

    void ProcessDouble(double* buffer, int32_t count);
    void ProcessFloat(float* buffer, int32_t count);
};

constexpr int32_t kEqBandCount = 7;
constexpr double kEqCentresHz[kEqBandCount] = {100.0, 200.0, 400.0, 1000.0, 2500.0, 5000.0, 12000.0};

// Peaking band of the audio-EQ cookbook with a bandwidth of one octave.
struct EqBand {
    double sampleRate = 44100.0;
    double invSampleRate = 1.0 / 44100.0;
    double alpha = 0.0;
    double cosW = 0.0;
    double gainFactor = 1.0; // 10^(dB/40)
    double a0 = 1.0;         // not normalised
    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double denormal = 1e-13; // alternates sign every sample

    EqBand(); // 44.1 kHz, 1000 Hz, 0 dB

    // Takes the rate rounded to single precision when it differs from the current
    // one; the caller sets the frequency again afterwards. Histories are kept.
    void SetSampleRate(double rate);
    void SetFrequency(double hz);
    void SetGain(double db);

    void ProcessDouble(double* buffer, int32_t count);
    void ProcessFloat(float* buffer, int32_t count);

private:
    void UpdateCoefficients();
    template <typename Sample> void Process(Sample* buffer, int32_t count);
};

} // namespace synth
