// Second-order filter sections of the effects: high-pass and low-pass with owner-set
// frequency term and damping, fixed-damping Butterworth halves, and the band split.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace dsp {

// 1/Q of the Butterworth response (square root of two, rounded to single precision).
inline constexpr float kButterworthDamping = 1.4142135f;

// Sections recompute their coefficients on the first call and then every this many calls.
inline constexpr int32_t kRefreshInterval = 128;

// Normalised frequencies (f / (fs/2)) are kept inside these limits before the tangent:
// at 1.0 tan(pi*f/fs) has its pole and above it turns negative, which makes the sections
// unstable; at or below 0 the low-pass term 1/K is unbounded. The top of every effect's
// frequency range (20 kHz) lies below the upper limit from 44.1 kHz up, and the bottom
// (10 Hz) above the lower one up to 768 kHz. A NaN frequency takes the lower limit.
inline constexpr float kMinNormalisedFrequency = 1e-5f;
inline constexpr float kMaxNormalisedFrequency = 0.95f;

inline float clampNormalisedFrequency(float fNorm)
{
    return fNorm > kMinNormalisedFrequency
               ? (fNorm < kMaxNormalisedFrequency ? fNorm : kMaxNormalisedFrequency)
               : kMinNormalisedFrequency;
}

// K = tan(pi*f/fs) from f normalised to half the sample rate, formed as
// tan(fNorm*0.25*6.2831855) in single precision after the clamp above. The high-pass
// sections take c = K, the low-pass sections c = 1/K. Owners form every K with this and
// never with a tangent of their own, so no frequency from a host rate or a preset can
// put a section past its pole.
float frequencyTerm(float fNorm);

// Below this frequency term K a section runs in double precision. The single-precision
// recursion keeps its poles inside the unit circle by a margin 1 + a2 - |a1| of about
// 4*K^2, for the high-pass (c = K) and the low-pass (c = 1/K) alike; rounding the
// coefficients to float moves that sum by up to about 2e-7, which from K = 2.5e-4 down
// (10 Hz above 125 kHz) puts a pole on or outside the circle. At 3e-4 and above float
// still keeps more than 40 % of the margin, and the effects' lowest corner (10 Hz) stays
// on the float path at every rate up to 96 kHz.
inline constexpr float kWideFrequencyTerm = 3e-4f;

// A band split also runs in double precision when the product of its damping and K lies
// below this. Its band-pass is what is left of the input after two nearly equal halves
// are taken away; float coefficients set the two halves' poles apart by a little, and a
// narrow band (small d*K) leaves that difference several decibels above its design (the
// 30 Hz bell at q 1: +6 dB at 96 kHz, +14 dB at 192 kHz). Every band at 44.1 and 48 kHz
// keeps its float path: its lowest d*K is 1.96e-4, that bell at 48 kHz.
inline constexpr float kWideBandwidthTerm = 1.8e-4f;

// One section's coefficients and output history in double precision, whose rounding
// leaves the margin intact down to the lowest frequency term the clamp allows. The input
// history stays the owner's (floats either way).
struct WideHalf {
    double b0 = 0.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
    double y1 = 0.0, y2 = 0.0;

    void setHighPass(float c, float damping);
    void setLowPass(float c, float damping);

    double step(float x, float x1, float x2)
    {
        const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = (y < 1e-20 && y > -1e-20) ? 0.0 : y;
        return y;
    }

    bool coefficientsFinite() const;
};

// Coefficients, refresh counter and histories of one section, and its step. b2 equals
// b0 and is not stored. A refresh at a frequency term below kWideFrequencyTerm switches
// the section to its double-precision half (and one above it back), carrying the
// histories over. The counter runs up in the float form and down in the wide form, so
// between refreshes one test of it picks the float step, as before.
struct BiquadCore {
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    // Calls since the last refresh, 1..127 in the float form and -1..-127 in the wide
    // form; 0 means the next call refreshes.
    int32_t counter = 0;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    bool wide = false; // the output history lives in the wide half
    WideHalf wideHalf;

    void setHighPass(float c, float damping);
    void setLowPass(float c, float damping);

    // Calls since the last refresh, in either form.
    int32_t phase() const { return counter < 0 ? -counter : counter; }
    // Float-form calls before the next refresh: 0 when the next call refreshes.
    int32_t callsBeforeRefresh() const { return counter == 0 ? 0 : kRefreshInterval - counter; }
    // The counter as n float-form calls leave it, for an owner that ran their arithmetic
    // elsewhere (BiquadLanes) and made sure every refresh among them keeps the
    // coefficients and the form as they are.
    void countCalls(int32_t n) { counter = (counter + n % kRefreshInterval) % kRefreshInterval; }

    // Whether a refresh to a high-pass or low-pass at c and damping would leave the
    // section as it is: in the float form, with the same coefficient bits.
    bool refreshKeeps(bool highPass, float c, float damping) const;

    // Histories and counter to zero (the next call refreshes).
    void reset();
    // Histories that are not finite or lie beyond kStateLimit go back to zero; non-finite
    // coefficients are recomputed on the next call. A healthy section is left exactly as
    // it is.
    void sanitize();

    // Filter states below 1e-20 become exact zeros, so silence never decays into denormals.
    // One test of the magnitude compiles to a select; two chained tests became a branch
    // that noise (half its samples below 1e-20) mispredicts, which cost more than the
    // test of the form now added to every call.
    static float flushTiny(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

protected:
    // The float form's step; the kinds call it while counter > 0.
    float step(float x)
    {
        if (++counter == kRefreshInterval)
            counter = 0;
        const float y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        // x2 and y2 take values that were flushed one call earlier.
        x2 = x1;
        x1 = flushTiny(x);
        y2 = y1;
        y1 = flushTiny(y);
        return y;
    }

    // Any other call: the refresh (high-pass or low-pass coefficients from c and the
    // damping) when due, then the step of the form in use. Out of line, so the float
    // step stays as compact as it was.
    float slowStep(float x, bool highPass, float c, float damping);

private:
    void useWide(bool on);
};

// Four float-form sections side by side, one in each lane of SSE2 registers, for a loop
// that keeps them in registers: take them from their sections, step them, put them back.
// Each lane runs the arithmetic of its section's float step and gives its bits; the
// refresh counters stay the sections' own (callsBeforeRefresh, countCalls), so the owner
// steps lanes only between refreshes that change nothing, and a section in the wide form
// never becomes a lane.
struct BiquadLanes {
    __m128 b0, b1, a1, a2;
    __m128 x1, x2, y1, y2;
    // a1*y1, formed one step ahead beside the flush of y1 rather than after it: where y1
    // flushes it is a1Zero, a1 times the +0 the history holds (-0 where a1 is negative).
    // That keeps the flush's test off the chain from one output to the next.
    __m128 a1y1;
    __m128 a1Zero;

    using Sections = std::array<BiquadCore*, 4>;

    static bool fits(const BiquadCore& s) { return !s.wide && s.counter >= 0; }

    // Lane k from sections[k]; every section fits.
    static BiquadLanes from(const Sections& sections)
    {
        alignas(16) float v[9][4];
        for (int k = 0; k < 4; ++k) {
            const BiquadCore& s = *sections[static_cast<std::size_t>(k)];
            const float fields[9] = {s.b0, s.b1, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2, 0.0f};
            for (int f = 0; f < 9; ++f)
                v[f][k] = fields[f];
        }
        BiquadLanes l;
        l.b0 = _mm_load_ps(v[0]);
        l.b1 = _mm_load_ps(v[1]);
        l.a1 = _mm_load_ps(v[2]);
        l.a2 = _mm_load_ps(v[3]);
        l.x1 = _mm_load_ps(v[4]);
        l.x2 = _mm_load_ps(v[5]);
        l.y1 = _mm_load_ps(v[6]);
        l.y2 = _mm_load_ps(v[7]);
        l.a1y1 = _mm_mul_ps(l.a1, l.y1);
        l.a1Zero = _mm_mul_ps(l.a1, _mm_load_ps(v[8]));
        return l;
    }

    // The histories back into sections[k] (coefficients and counters are left alone).
    void storeTo(const Sections& sections) const
    {
        alignas(16) float v[4][4];
        _mm_store_ps(v[0], x1);
        _mm_store_ps(v[1], x2);
        _mm_store_ps(v[2], y1);
        _mm_store_ps(v[3], y2);
        for (int k = 0; k < 4; ++k) {
            BiquadCore& s = *sections[static_cast<std::size_t>(k)];
            s.x1 = v[0][k];
            s.x2 = v[1][k];
            s.y1 = v[2][k];
            s.y2 = v[3][k];
        }
    }

    // One float step of each lane (the counters aside): lane k's x in, its output out.
    __m128 step(__m128 x)
    {
        const __m128 y = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b0, x2)),
                       a1y1),
            _mm_mul_ps(a2, y2));
        x2 = x1;
        x1 = _mm_and_ps(kept(x), x);
        const __m128 keep = kept(y);
        y2 = y1;
        y1 = _mm_and_ps(keep, y);
        a1y1 = _mm_or_ps(_mm_andnot_ps(keep, a1Zero), _mm_and_ps(keep, _mm_mul_ps(a1, y)));
        return y;
    }

    // step for an input and an output that the flush leaves as they are, where the
    // histories are the samples as they came: the same arithmetic without the flushes,
    // which leaves the chain from one output to the next a product and two subtractions.
    // An output that the flush would change (a tiny one, or -0) sets bits in `missed`: a
    // run that ends with any set is no good and must be done again from its start with
    // step. The inputs are the owner's to vouch for: zeros, samples of at least 1e-20, or
    // outputs of this run's steps.
    __m128 stepAhead(__m128 x, __m128& missed)
    {
        const __m128 y = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b0, x2)),
                       _mm_mul_ps(a1, y1)),
            _mm_mul_ps(a2, y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        missed = _mm_or_ps(missed, _mm_andnot_ps(kept(y), y));
        return y;
    }

    // After a run of stepAhead, for step to take over: a1*y1 from the last output.
    void finishAhead() { a1y1 = _mm_mul_ps(a1, y1); }

    // The lanes set in `keep` (all ones) take back the histories `before` held: those
    // sections did not step.
    void keepLanes(const BiquadLanes& before, __m128 keep)
    {
        const auto pick = [keep](__m128 old, __m128 now) {
            return _mm_or_ps(_mm_and_ps(keep, old), _mm_andnot_ps(keep, now));
        };
        x1 = pick(before.x1, x1);
        x2 = pick(before.x2, x2);
        y1 = pick(before.y1, y1);
        y2 = pick(before.y2, y2);
        a1y1 = pick(before.a1y1, a1y1);
    }

    // All ones where BiquadCore::flushTiny keeps v as it is (|v| of at least 1e-20, or a
    // NaN), by the bits: an integer compare takes less time than a float one.
    static __m128 kept(__m128 v)
    {
        const __m128i magnitude = _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7fffffff));
        return _mm_castsi128_ps(
            _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(std::bit_cast<int32_t>(1e-20f) - 1)));
    }
};

// High-pass section: the owner writes c = K (frequencyTerm) and the damping; both are
// read at the refresh only.
struct BiquadHighPass : BiquadCore {
    float c = 1.0f;
    float damping = kButterworthDamping;

    float process(float x) { return counter > 0 ? step(x) : slowStep(x, true, c, damping); }
};

// Low-pass section: the owner writes c = 1/K and the damping.
struct BiquadLowPass : BiquadCore {
    float c = 1.0f;
    float damping = kButterworthDamping;

    float process(float x) { return counter > 0 ? step(x) : slowStep(x, false, c, damping); }
};

// Butterworth low-pass whose frequency term (c = 1/K) comes with each call and is used
// only by a call that refreshes.
struct ButterworthLowPass : BiquadCore {
    float process(float x, float c)
    {
        return counter > 0 ? step(x) : slowStep(x, false, c, kButterworthDamping);
    }
};

// Butterworth high-pass, c = K with each call.
struct ButterworthHighPass : BiquadCore {
    float process(float x, float c)
    {
        return counter > 0 ? step(x) : slowStep(x, true, c, kButterworthDamping);
    }
};

// A high-pass and a low-pass half at one frequency on one input, sharing the input
// history. process returns x - (low + high): the band-pass d*s/(s*s + d*s + 1), unity
// at the frequency; processNotch returns low + high, the notch (s*s + 1)/(s*s + d*s + 1).
// K (= frequencyTerm) is read only by a call that refreshes; the damping is the owner's.
// Its counter runs as a section's, down in the wide form.
struct BandSplit {
    float damping = kButterworthDamping;
    float hb0 = 0.0f, hb1 = 0.0f, ha1 = 0.0f, ha2 = 0.0f; // high-pass half, from K
    float lb0 = 0.0f, lb1 = 0.0f, la1 = 0.0f, la2 = 0.0f; // low-pass half, from 1/K
    int32_t counter = 0;
    float x1 = 0.0f, x2 = 0.0f;
    float hy1 = 0.0f, hy2 = 0.0f;
    float ly1 = 0.0f, ly2 = 0.0f;
    bool wide = false; // both halves in double precision (kWideFrequencyTerm, kWideBandwidthTerm)
    WideHalf wideHigh, wideLow;

    bool refreshDue() const { return counter == 0; }

    float processNotch(float x, float K) { return counter > 0 ? notchStep(x) : slowNotch(x, K); }

    float process(float x, float K) { return x - processNotch(x, K); }

    void reset();
    void sanitize();

private:
    float notchStep(float x)
    {
        if (++counter == kRefreshInterval)
            counter = 0;
        const float yHigh = hb0 * x + hb1 * x1 + hb0 * x2 - ha1 * hy1 - ha2 * hy2;
        const float yLow = lb0 * x + lb1 * x1 + lb0 * x2 - la1 * ly1 - la2 * ly2;
        x2 = x1;
        x1 = BiquadCore::flushTiny(x);
        hy2 = hy1;
        hy1 = BiquadCore::flushTiny(yHigh);
        ly2 = ly1;
        ly1 = BiquadCore::flushTiny(yLow);
        return yLow + yHigh;
    }

    // The refresh when due, then the step of the form in use (out of line).
    float slowNotch(float x, float K);
    void refresh(float K);
};

} // namespace dsp
