// Coefficient refresh, reset and recovery of the second-order sections.
#include "effects/dsp/biquad.h"

#include "platform/math/fpmath.h"

#include <cmath>

namespace dsp {

namespace {

struct Coefficients {
    float b0, b1, a1, a2;
};

// Bilinear transform of s*s/(s*s + d*s + 1) with c = K = tan(pi*f/fs).
Coefficients highPass(float c, float d)
{
    const float n = 1.0f / (c * c + d * c + 1.0f);
    return {n, -2.0f * n, 2.0f * (c * c - 1.0f) * n, (1.0f - d * c + c * c) * n};
}

// Bilinear transform of 1/(s*s + d*s + 1) with c = 1/K.
Coefficients lowPass(float c, float d)
{
    const float n = 1.0f / (c * c + d * c + 1.0f);
    return {n, 2.0f * n, 2.0f * (1.0f - c * c) * n, (1.0f - d * c + c * c) * n};
}

bool allFinite(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

} // namespace

float frequencyTerm(float fNorm)
{
    return fpm::tan(clampNormalisedFrequency(fNorm) * 0.25f * 6.2831855f);
}

void BiquadCore::setHighPass(float c, float damping)
{
    const Coefficients k = highPass(c, damping);
    b0 = k.b0;
    b1 = k.b1;
    a1 = k.a1;
    a2 = k.a2;
}

void BiquadCore::setLowPass(float c, float damping)
{
    const Coefficients k = lowPass(c, damping);
    b0 = k.b0;
    b1 = k.b1;
    a1 = k.a1;
    a2 = k.a2;
}

void BiquadCore::reset()
{
    counter = 0;
    x1 = x2 = y1 = y2 = 0.0f;
}

void BiquadCore::sanitize()
{
    if (!allFinite(x1, x2, y1, y2))
        x1 = x2 = y1 = y2 = 0.0f;
    if (!allFinite(b0, b1, a1, a2))
        counter = 0;
}

void BandSplit::refresh(float K)
{
    const Coefficients h = highPass(K, damping);
    const Coefficients l = lowPass(1.0f / K, damping);
    hb0 = h.b0;
    hb1 = h.b1;
    ha1 = h.a1;
    ha2 = h.a2;
    lb0 = l.b0;
    lb1 = l.b1;
    la1 = l.a1;
    la2 = l.a2;
}

void BandSplit::reset()
{
    counter = 0;
    x1 = x2 = hy1 = hy2 = ly1 = ly2 = 0.0f;
}

void BandSplit::sanitize()
{
    if (!allFinite(x1, x2, hy1, hy2) || !allFinite(ly1, ly2, 0.0f, 0.0f))
        x1 = x2 = hy1 = hy2 = ly1 = ly2 = 0.0f;
    if (!allFinite(hb0, hb1, ha1, ha2) || !allFinite(lb0, lb1, la1, la2))
        counter = 0;
}

} // namespace dsp
