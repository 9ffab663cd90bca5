// Coefficient refresh, reset and recovery of the second-order sections.
#include "effects/dsp/biquad.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <bit>
#include <cmath>

namespace dsp {

namespace {

// Normalised coefficients with a0 divided out; b2 is not kept, as it equals b0 for both the
// high-pass and the low-pass.
template <typename T> struct Coefficients {
    T b0, b1, a1, a2;
};

// Bilinear transform of s*s/(s*s + d*s + 1) with c = K = tan(pi*f/fs).
template <typename T> Coefficients<T> highPass(T c, T d)
{
    // n is 1/a0, with a0 = c*c + d*c + 1. For a Butterworth section at K = 1 (fs/4), n = 0.2929,
    // so b0 = 0.2929, b1 = -0.5858, a1 = 0 and a2 = 0.5858*0.2929 = 0.1716.
    const T n = T(1) / (c * c + d * c + T(1));
    return {n, T(-2) * n, T(2) * (c * c - T(1)) * n, (T(1) - d * c + c * c) * n};
}

// Bilinear transform of 1/(s*s + d*s + 1) with c = 1/K.
template <typename T> Coefficients<T> lowPass(T c, T d)
{
    // The same denominator with c = 1/K; only b1's sign and a1's factor (1 - c*c) differ from the
    // high-pass.
    const T n = T(1) / (c * c + d * c + T(1));
    return {n, T(2) * n, T(2) * (T(1) - c * c) * n, (T(1) - d * c + c * c) * n};
}

bool allFinite(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

bool allUsable(double a, double b, double c, double d)
{
    return isUsableState(a) && isUsableState(b) && isUsableState(c) && isUsableState(d);
}

template <typename T> void assign(const Coefficients<T>& k, T& b0, T& b1, T& a1, T& a2)
{
    b0 = k.b0;
    b1 = k.b1;
    a1 = k.a1;
    a2 = k.a2;
}

// A corner whose frequency term K lies below kWideFrequencyTerm runs in double precision.
bool isLowCorner(float K)
{
    return K < kWideFrequencyTerm;
}

} // namespace

float frequencyTerm(float fNorm)
{
    // fNorm*0.25*2*pi is pi*fNorm/2, which is pi*f/fs; fNorm = 0.5 (fs/4) gives tan(pi/4) = 1.
    return fpm::tan(clampNormalisedFrequency(fNorm) * 0.25f * 6.2831855f);
}

void WideHalf::setHighPass(float c, float damping)
{
    assign(highPass<double>(c, damping), b0, b1, a1, a2);
}

void WideHalf::setLowPass(float c, float damping)
{
    assign(lowPass<double>(c, damping), b0, b1, a1, a2);
}

bool WideHalf::coefficientsFinite() const
{
    return allFinite(b0, b1, a1, a2);
}

void BiquadCore::useWide(bool on)
{
    // Histories move only when the form changes; a refresh in the same form keeps them.
    if (on == wide)
        return;
    if (on) {
        wideHalf.y1 = y1;
        wideHalf.y2 = y2;
    } else {
        y1 = static_cast<float>(wideHalf.y1);
        y2 = static_cast<float>(wideHalf.y2);
    }
    wide = on;
}

float BiquadCore::slowStep(float x, bool highPass, float c, float damping)
{
    if (counter == 0) {
        if (highPass)
            setHighPass(c, damping);
        else
            setLowPass(c, damping);
    }
    if (!wide)
        return step(x);
    // The wide form counts down from 0; at -128 it wraps to 0, so the next call refreshes after as
    // many calls as in the float form.
    if (--counter == -kRefreshInterval)
        counter = 0;
    const double y = wideHalf.step(x, x1, x2);
    x2 = x1;
    x1 = flushTiny(x);
    return static_cast<float>(y);
}

void BiquadCore::setHighPass(float c, float damping)
{
    useWide(isLowCorner(c));
    if (wide)
        wideHalf.setHighPass(c, damping);
    else
        assign(highPass<float>(c, damping), b0, b1, a1, a2);
}

void BiquadCore::setLowPass(float c, float damping)
{
    // A low-pass carries 1/K, so its own c is inverted to test the frequency term.
    useWide(isLowCorner(1.0f / c));
    if (wide)
        wideHalf.setLowPass(c, damping);
    else
        assign(lowPass<float>(c, damping), b0, b1, a1, a2);
}

bool BiquadCore::refreshKeeps(bool highPass, float c, float damping) const
{
    BiquadCore probe = *this;
    if (highPass)
        probe.setHighPass(c, damping);
    else
        probe.setLowPass(c, damping);
    // The comparison is by bits rather than ==, so +0 and -0 count as different and a NaN matches
    // only its own bits.
    const auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    return !wide && !probe.wide && same(probe.b0, b0) && same(probe.b1, b1) && same(probe.a1, a1) &&
           same(probe.a2, a2);
}

void BiquadCore::reset()
{
    // Both forms' histories are cleared, whichever is in use, so a later switch of form cannot
    // carry old outputs over.
    counter = 0;
    x1 = x2 = y1 = y2 = 0.0f;
    wideHalf.y1 = wideHalf.y2 = 0.0;
}

void BiquadCore::sanitize()
{
    // Only the histories and coefficients of the form in use are read.
    if (!(wide ? allUsable(x1, x2, wideHalf.y1, wideHalf.y2) : allUsable(x1, x2, y1, y2))) {
        // All histories of both forms go to zero together, as in reset, but the counter is kept.
        x1 = x2 = y1 = y2 = 0.0f;
        wideHalf.y1 = wideHalf.y2 = 0.0;
    }
    if (!(wide ? wideHalf.coefficientsFinite() : allFinite(b0, b1, a1, a2)))
        counter = 0;
}

float BandSplit::slowNotch(float x, float K)
{
    if (counter == 0)
        refresh(K);
    if (!wide)
        return notchStep(x);
    if (--counter == -kRefreshInterval)
        counter = 0;
    // Both halves read the same input history before it shifts once for the pair; their sum is the
    // notch.
    const double yHigh = wideHigh.step(x, x1, x2);
    const double yLow = wideLow.step(x, x1, x2);
    x2 = x1;
    x1 = BiquadCore::flushTiny(x);
    return static_cast<float>(yLow + yHigh);
}

void BandSplit::refresh(float K)
{
    // Either test sends both halves wide. With d = 0.5 and K = 3.4e-4, K passes 3e-4 but d*K =
    // 1.7e-4 lies below 1.8e-4, so the split goes wide.
    const bool low = isLowCorner(K) || K * damping < kWideBandwidthTerm;
    if (low != wide) {
        // The histories move to the other form; the shared input history is floats in both.
        if (low) {
            wideHigh.y1 = hy1;
            wideHigh.y2 = hy2;
            wideLow.y1 = ly1;
            wideLow.y2 = ly2;
        } else {
            hy1 = static_cast<float>(wideHigh.y1);
            hy2 = static_cast<float>(wideHigh.y2);
            ly1 = static_cast<float>(wideLow.y1);
            ly2 = static_cast<float>(wideLow.y2);
        }
        wide = low;
    }
    if (wide) {
        wideHigh.setHighPass(K, damping);
        // The low-pass half takes 1/K, so both halves share one corner frequency.
        wideLow.setLowPass(1.0f / K, damping);
    } else {
        assign(highPass<float>(K, damping), hb0, hb1, ha1, ha2);
        assign(lowPass<float>(1.0f / K, damping), lb0, lb1, la1, la2);
    }
}

void BandSplit::reset()
{
    counter = 0;
    x1 = x2 = hy1 = hy2 = ly1 = ly2 = 0.0f;
    wideHigh.y1 = wideHigh.y2 = wideLow.y1 = wideLow.y2 = 0.0;
}

void BandSplit::sanitize()
{
    const bool usable =
        wide ? allUsable(x1, x2, wideHigh.y1, wideHigh.y2) && allUsable(wideLow.y1, wideLow.y2, 0.0, 0.0)
             : allUsable(x1, x2, hy1, hy2) && allUsable(ly1, ly2, 0.0, 0.0);
    if (!usable) {
        x1 = x2 = hy1 = hy2 = ly1 = ly2 = 0.0f;
        wideHigh.y1 = wideHigh.y2 = wideLow.y1 = wideLow.y2 = 0.0;
    }
    // Non-finite coefficients in either half force a refresh of both on the next call.
    const bool finite = wide ? wideHigh.coefficientsFinite() && wideLow.coefficientsFinite()
                             : allFinite(hb0, hb1, ha1, ha2) && allFinite(lb0, lb1, la1, la2);
    if (!finite)
        counter = 0;
}

} // namespace dsp
