// The auto-pan's processing: the pan angle from the LFO at the free or synced rate,
// the equal-power weights and the width mix.
#include "plugin.h"

#include "platform/math/fpmath.h"
#include "platform/math/fpmath_lanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace swayer {

namespace {

// w = Width - 0.5.
float widthOf(float v)
{
    return v - 0.5f;
}

// The quarter turn the unipolar sweep is scaled to: the pan angle runs over 0..pi/2.
constexpr float kQuarterTurn = 1.5707964f;

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster) : Road(audioMaster, kInfo, kParams)
{
    watchTransport = true;
    sweep.shape = dsp::LfoShape::Sine;
    sweep.bipolar = false;
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    smoothers.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    smoothers.jumpAllButBypass();
}

void Plugin::onTransportStart()
{
    sweep.phase = 0.0f;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    // The host's tempo matters only to a synced rate.
    const bool sync = isOn(kSync);
    const dsp::TempoInfo t = sync ? hostTempo(*this) : dsp::TempoInfo{};
    sweep.increment = lfoStep(*this, kRate, sync, t, getSampleRate());
    const float theta = sweep.next() * kQuarterTurn;
    const float a = fpm::cos(theta) * *left;
    const float b = fpm::sin(theta) * *right;
    const float w = smoothers.follow(kSmoothWidth, *this, kWidth, widthOf);
    *left = (0.5f + w) * a + (0.5f - w) * b;
    *right = (0.5f + w) * b + (0.5f - w) * a;
    smoothers.crossfadeBypass(param(kBypass), dryL, dryR, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

namespace {

// The bypass smoother's law, as fx::crossfadeBypass forms it.
float bypassShare(float v)
{
    return v != 0.0f ? 1.0f : 0.0f;
}

// With the phase and its step at most 2^64 in magnitude, no call (fewer than 2^31
// frames) takes the phase past 2^96: it stays finite, and Lfo::next's restart of a phase
// that is not is left out of the walk below.
constexpr float kPhaseBound = 0x1p64f;

// One step of the sweep's phase, as Lfo::next takes it. The wrap comes once a turn:
// a predicted branch keeps it off the chain from one phase to the next.
float advance(float phase, float step)
{
    float q = phase + step;
    if (q >= dsp::kTwoPi) [[unlikely]]
        q -= dsp::kTwoPi;
    return q;
}

// Four frames of one channel, rounded to float as the frame loop rounds them, and back.
__m128 load4(const float* p)
{
    return _mm_loadu_ps(p);
}
__m128 load4(const double* p)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
}
void store4(float* p, __m128 v)
{
    _mm_storeu_ps(p, v);
}
void store4(double* p, __m128 v)
{
    _mm_storeu_pd(p, _mm_cvtps_pd(v));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}

// A smoother's values for the frames of each quad: follow frame by frame while it moves.
// A step that leaves the value as it was (or follow finding it at rest) makes it rest:
// every further step toward the same input leaves the value there, and follow answers
// it without a change, so the rest of the call takes it without asking. (Only the first
// frame of a call can jump, and a jump never rests.)
template <class Law> class QuadSmoother
{
public:
    QuadSmoother(fx::ParamSmoother& smoother, float input, Law law)
        : smoother(smoother), input(input), law(law)
    {}

    // The values of the next `count` frames (1..4) in the lanes, the last repeated.
    __m128 next(int count)
    {
        if (resting)
            return held;
        alignas(16) float v[4];
        zero = true;
        for (int k = 0; k < 4; ++k) {
            if (k >= count) {
                v[k] = v[k - 1];
                continue;
            }
            v[k] = smoother.follow(input, law);
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(v[k]);
            resting = bits == lastBits;
            lastBits = bits;
            zero = zero && bits == 0;
        }
        held = _mm_set1_ps(v[3]);
        return _mm_load_ps(v);
    }
    // Every lane of the last quad +0 (the bypass off and settled).
    bool allZero() const { return zero; }

private:
    fx::ParamSmoother& smoother;
    const float input;
    Law law;
    bool resting = false;
    bool zero = false;
    std::uint64_t lastBits = std::uint64_t{1} << 32; // no float's bits
    __m128 held = _mm_setzero_ps();
};

// fx::mixBypass in the lanes. Where a lane's share is +0, the full mix gives the bits of
// the short one (1 - 0 is 1, and 1 * wet is wet), so a quad with shares still moving
// takes the full mix in every lane.
__m128 mixBypassLanes(__m128 share, bool zero, __m128 dry, __m128 wet)
{
    if (zero)
        return _mm_add_ps(wet, _mm_mul_ps(_mm_setzero_ps(), dry));
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), share), wet), _mm_mul_ps(share, dry));
}

// fx::PluginBase::hardClip in the lanes: MAXPS, like MAXSS, takes its second operand
// where the first is a NaN.
__m128 hardClipLanes(__m128 x)
{
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.41254f)), _mm_set1_ps(1.41254f));
}

} // namespace

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    const bool sync = isOn(kSync);
    const dsp::TempoInfo t = sync ? hostTempo(*this) : dsp::TempoInfo{};
    const float step = lfoStep(*this, kRate, sync, t, getSampleRate());
    if (!(std::fabs(step) <= kPhaseBound && std::fabs(sweep.phase) <= kPhaseBound) || sweep.min != 0.0f ||
        sweep.max != 1.0f)
        return false;
    sweep.increment = step;

    QuadSmoother width(smoothers[kSmoothWidth], param(kWidth),
                       [this](float v) { return widthOf(lawValueOf(kWidth, v)); });
    QuadSmoother bypass(smoothers[kSmoothBypass], param(kBypass), bypassShare);
    const bool clip = enableHardClip || forceHardClip;
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    float phase = sweep.phase;

    // The pan angles of the next quad of frames, `count` (1..4) of them real: Lfo::next of
    // the unipolar sine in each lane, scaled to the quarter turn. Over the sweep's range
    // 0..1, (1 - 0) * u + 0 is u; u = (s + 1) * 0.5 is exact (s + 1 is +0 or at least
    // 2^-24), so u * pi/2 and (s + 1) * pi/4 (the half, exact) are one real product,
    // rounded alike.
    const auto angles = [&](int count) {
        float p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = phase;
            if (k < count)
                phase = advance(phase, step);
        }
        const __m128 s = fpm::lanes::sinOfPhases(_mm_setr_ps(p[0], p[1], p[2], p[3]));
        return _mm_mul_ps(_mm_add_ps(s, one), _mm_set1_ps(kQuarterTurn * 0.5f));
    };
    // The rest of processSample for a quad of frames at the angles theta, in place.
    const auto pan = [&](__m128 theta, __m128& left, __m128& right, int count) {
        __m128 sinTheta, cosTheta;
        fpm::lanes::sinCosFirstQuadrant(theta, &sinTheta, &cosTheta);
        const __m128 a = _mm_mul_ps(cosTheta, left);
        const __m128 b = _mm_mul_ps(sinTheta, right);
        const __m128 w = width.next(count);
        const __m128 near = _mm_add_ps(half, w), far = _mm_sub_ps(half, w);
        __m128 l = _mm_add_ps(_mm_mul_ps(near, a), _mm_mul_ps(far, b));
        __m128 r = _mm_add_ps(_mm_mul_ps(near, b), _mm_mul_ps(far, a));
        const __m128 m = bypass.next(count);
        const bool zero = bypass.allZero();
        l = mixBypassLanes(m, zero, left, l);
        r = mixBypassLanes(m, zero, right, r);
        left = clip ? hardClipLanes(l) : l;
        right = clip ? hardClipLanes(r) : r;
    };

    // A chunk's angles first, then its frames: the phase alone runs from one frame to the
    // next, and apart from it the sines of many frames are in flight at once.
    alignas(16) float theta[kChunkFrames];
    const int n = static_cast<int>(sampleFrames);
    for (int first = 0; first < n; first += kChunkFrames) {
        const int frames = std::min(kChunkFrames, n - first);
        const int quads = frames & ~3;
        for (int k = 0; k < quads; k += 4)
            _mm_store_ps(theta + k, angles(4));
        if (quads < frames)
            _mm_store_ps(theta + quads, angles(frames - quads));
        // Both inputs of a quad are read before its outputs are written, as the frame
        // loop reads them (a host may hand the same buffers).
        for (int k = 0; k < quads; k += 4) {
            const int i = first + k;
            __m128 left = load4(inputs[0] + i), right = load4(inputs[1] + i);
            pan(_mm_load_ps(theta + k), left, right, 4);
            store4(outputs[0] + i, left);
            store4(outputs[1] + i, right);
        }
        if (quads < frames) {
            const int i = first + quads, count = frames - quads;
            alignas(16) float l[4] = {}, r[4] = {};
            for (int k = 0; k < count; ++k) {
                l[k] = static_cast<float>(inputs[0][i + k]);
                r[k] = static_cast<float>(inputs[1][i + k]);
            }
            __m128 left = _mm_load_ps(l), right = _mm_load_ps(r);
            pan(_mm_load_ps(theta + quads), left, right, count);
            _mm_store_ps(l, left);
            _mm_store_ps(r, right);
            for (int k = 0; k < count; ++k) {
                outputs[0][i + k] = static_cast<T>(l[k]);
                outputs[1][i + k] = static_cast<T>(r[k]);
            }
        }
    }
    sweep.phase = phase;
    return true;
}

template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    sweep.sanitize();
    smoothers.restoreNonFinite();
}

void Plugin::getParameterDisplay(VstInt32 index, char* text)
{
    if (index == kRate)
        formatRate(lawValue(kRate), text, isOn(kSync));
    else
        fx::PluginBase::getParameterDisplay(index, text);
}

} // namespace swayer
