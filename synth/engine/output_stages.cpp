// Output drive and equaliser bands.
#include "synth/engine/output_stages.h"

#include "synth/engine/pitch_table.h"

#include "platform/math/fpmath.h"

#include <cmath>

namespace synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// ln(2)/2, the bandwidth term of a one-octave band (a literal, so that no static
// initialisation order matters).
constexpr double kHalfLn2 = 0.34657359027997264;

template <typename Sample> void Drive(const DriveStage& drive, Sample* buffer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const double a = drive.preGain * static_cast<double>(buffer[i]);
        buffer[i] = static_cast<Sample>(DriveStage::Shape(a) * drive.postGain);
    }
}

} // namespace

void DriveStage::SetDrive(double drive)
{
    preGain = 19.9 * drive + 0.1;
    postGain = 1.0 / (4.9 * fpm::tanh(3.0 * drive) + 0.1);
}

void DriveStage::ProcessDouble(double* buffer, int32_t count)
{
    Drive(*this, buffer, count);
}

void DriveStage::ProcessFloat(float* buffer, int32_t count)
{
    Drive(*this, buffer, count);
}

EqBand::EqBand()
{
    SetFrequency(1000.0);
}

void EqBand::SetSampleRate(double rate)
{
    const double r = static_cast<double>(static_cast<float>(ClampSampleRate(rate)));
    if (sampleRate != r) {
        sampleRate = r;
        invSampleRate = 1.0 / r;
    }
}

void EqBand::SetFrequency(double hz)
{
    const double w = hz * kTwoPi * invSampleRate;
    const double s = fpm::sin(w);
    cosW = fpm::cos(w);
    alpha = s * fpm::sinh(kHalfLn2 * w / s);
    UpdateCoefficients();
}

void EqBand::SetGain(double db)
{
    gainFactor = fpm::pow(10.0, db * 0.025);
    UpdateCoefficients();
}

void EqBand::UpdateCoefficients()
{
    const double gainA = gainFactor;
    a0 = 1.0 + alpha / gainA;
    a1 = -2.0 * cosW / a0;
    a2 = (1.0 - alpha / gainA) / a0;
    b0 = (1.0 + alpha * gainA) / a0;
    b1 = -2.0 * cosW / a0;
    b2 = (1.0 - alpha * gainA) / a0;
    // A centre on a multiple of Nyquist (12 kHz at a 24 kHz rate) has sin(w) = 0 and no
    // finite design; such a band passes the signal unchanged instead of turning to NaN.
    if (!std::isfinite(a1) || !std::isfinite(a2) || !std::isfinite(b0) || !std::isfinite(b2)) {
        a1 = a2 = b1 = b2 = 0.0;
        b0 = 1.0;
    }
}

template <typename Sample> void EqBand::Process(Sample* buffer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const double d = denormal;
        const double xin = static_cast<double>(buffer[i]) + d;
        const double y = (((x1 * b1 + xin * b0) + x2 * b2) - y1 * a1) - y2 * a2 + d;
        x2 = x1;
        x1 = xin;
        y2 = y1;
        y1 = y;
        denormal = -d;
        buffer[i] = static_cast<Sample>(y);
    }
}

void EqBand::ProcessDouble(double* buffer, int32_t count)
{
    Process(buffer, count);
}

void EqBand::ProcessFloat(float* buffer, int32_t count)
{
    Process(buffer, count);
}

} // namespace synth
