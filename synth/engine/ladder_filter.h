// Four-stage ladder filter of a voice: bilinear one-pole stages, low-pass or
// high-pass, 6 to 24 dB/oct, with a zero-delay estimate of the clipped feedback.
#pragma once

#include "synth/engine/pitch_table.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace synth {

struct LadderFilter {
    enum Mode : int32_t { kHighpass = 0, kLowpass = 1 };
    enum Slope : int32_t { k6dB = 0, k12dB = 1, k18dB = 2, k24dB = 3 };
    static constexpr int32_t kNoIndex = std::numeric_limits<int32_t>::min();

    int32_t mode = kHighpass;
    int32_t slope = k6dB;
    double baseCutoff = 0.0; // pitch units
    double resonance = 0.0;  // 0..1
    // Cutoff modulation inputs, pitch units after scaling by their amounts. They point
    // at a zero until the owner connects them.
    const double* mwCutoffSource = &kZero;
    const double* envSource = &kZero;
    double envAmount = 0.0;
    const double* lfoSource = &kZero;
    double lfoAmount = 0.0;
    const double* keySource = &kZero;
    double keyAmount = 0.0;
    double g4 = 0.0, g = 0.0, a = 0.0, k = 0.0, norm = 0.0;
    int32_t cachedIndex = kNoIndex;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    double denormal = 1e-13;        // alternates sign every sample to keep the states normal
    CutoffTable* cutoffs = nullptr; // the instance's table, shared by its voices

    static constexpr double kZero = 0.0;

    // Clears the states to their start values, forgets the coefficients and brings the
    // cutoff table to this rate.
    void Reset(float sampleRate);
    // The state and coefficient part of Reset, also run when the mode changes.
    void ClearState();

    // Pitch index of the current cutoff. Out-of-range sums (and NaN) land on the table
    // ends, which is where any index beyond them would look.
    int32_t CutoffIndex() const
    {
        const double x =
            ((envAmount * *envSource + (*mwCutoffSource + baseCutoff)) + lfoAmount * *lfoSource) +
            keyAmount * *keySource;
        return x >= 0.0 ? (x < static_cast<double>(kPitchMax) ? static_cast<int32_t>(x) : kPitchMax) : 0;
    }

    void UpdateCoefficients(int32_t index)
    {
        cachedIndex = index;
        const double w = cutoffs->entries[static_cast<std::size_t>(index)];
        const double r = 1.0 / (w + 2.0);
        a = (w - 2.0) * r;
        g = mode == kHighpass ? 2.0 * r : w * r;
        k = 4.2 * resonance;
        g4 = (g * g) * (g * g);
        norm = 1.0 / (1.0 + k * g4);
    }

    double Process(double x)
    {
        const int32_t index = CutoffIndex();
        if (index != cachedIndex)
            UpdateCoefficients(index);
        const double d = denormal;
        s1 += d;
        s2 += d;
        s3 += d;
        s4 += d;
        const double xin = x + d;
        denormal = -d;
        const double e4 = norm * ((((s1 * g + s2) * g + s3) * g + s4) + g4 * xin);
        const double clipped = e4 < -1.0 ? -1.0 : (e4 > 1.0 ? 1.0 : e4);
        const double u = g * (xin - k * clipped);
        double y1, y2, y3, y4;
        if (mode == kHighpass) {
            y1 = u + s1;
            s1 = -u - a * y1;
            double v = g * y1;
            y2 = v + s2;
            s2 = -v - a * y2;
            v = g * y2;
            y3 = v + s3;
            s3 = -v - a * y3;
            v = g * y3;
            y4 = v + s4;
            s4 = -v - a * y4;
        } else {
            y1 = u + s1;
            s1 = u - a * y1;
            double v = g * y1;
            y2 = v + s2;
            s2 = v - a * y2;
            v = g * y2;
            y3 = v + s3;
            s3 = v - a * y3;
            v = g * y3;
            y4 = v + s4;
            s4 = v - a * y4;
        }
        (void)y4;
        switch (slope) {
        case k6dB:
            return y1;
        case k12dB:
            return y2;
        case k18dB:
            return y3;
        default:
            return e4; // the unclipped estimate, not the fourth stage's own output
        }
    }
};

} // namespace synth
