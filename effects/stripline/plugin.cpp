// The channel strip's processing: the shared strip stages, then the output gain into
// the lookahead limiter with its clip ceiling, and the meters.
#include "plugin.h"

namespace stripline {

namespace {

// -40..0 dB below the middle, 0..+3 dB above it.
float clipDb(float v)
{
    return v < 0.5f ? (0.5f - v) * -80.0f : (v - 0.5f) * 6.0f;
}

} // namespace

Plugin::Plugin(audioMasterCallback audioMaster)
    : Road(audioMaster, kInfo, kParams, {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}, kHfQ)
{
    // The lookahead (and so the latency a host may read before it sets a rate) and the
    // smoothers start at the base's default rate.
    Plugin::setSampleRate(getSampleRate());
    attachEditor(new fx::EditorBase(this, defaults.data(), scalingFactor, enableSlowMeters, kEditorLayout));
}

void Plugin::setSampleRate(float sampleRate)
{
    strip::ChannelStrip<kNumSmoothers>::setSampleRate(sampleRate);
    limiter.setSampleRate(sampleRate);
    setInitialDelay(static_cast<VstInt32>(limiter.latencySamples()));
    limitRelease.forget();
}

void Plugin::outputStage(float& L, float& R, bool limitOn, float bypass)
{
    outputGainStage(L, R);
    const bool limiterBypass = !limitOn || bypass > 0.0f;
    const float threshold = smoothers.follow(kSmoothLimitThresh, *this, kLimitThresh,
                                             [](float v) { return dsp::dbToLinear(strip::thresholdDb(v)); });
    const float clip =
        smoothers.follow(kSmoothClip, *this, kLimitClip, [](float v) { return dsp::dbToLinear(clipDb(v)); });
    const float gain = limiter.process(L, R, threshold, clip, limiterBypass);
    if (!limiterBypass)
        meters.lowerGain(kMeterLimit, gain);
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    const float dryL = *left, dryR = *right;
    float L = dryL, R = dryR;
    const Stages on = stagesOn();
    const bool limitOn = isOn(kLimitOn);
    const float bypass = param(kBypass);
    inputGainStage(L, R);
    inputFilterStage(L, R, on);
    setDynamicsTimes(on);
    if (limitOn)
        limiter.release = limitRelease(lawValue(kLimitRelease), [this](float v) {
            return dsp::limiterCoefficient(strip::releaseMs(v), rate);
        });
    orderedStages(L, R, on);
    outputStage(L, R, limitOn, bypass);

    *left = L;
    *right = R;
    smoothers.crossfadeBypass(bypass, dryL, dryR, left, right);
    meters.raisePeak(kMeterOutLeft, *left);
    meters.raisePeak(kMeterOutRight, *right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

namespace {

// Whether every frame's level at the limiter (the larger magnitude after the gains) lies
// at or below the threshold, none a NaN.
template <class T> bool levelsWithin(T** inputs, int frames, const fx::PassThrough& how, float threshold)
{
    using namespace fx::frames4;
    const fx::GainLanes gainsL(how, 0), gainsR(how, 1);
    const __m128 limit = _mm_set1_ps(threshold);
    __m128 within = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const auto check = [&](__m128 xL, __m128 xR) {
        const __m128 L = magnitude(gainsL.after(gainsL.before(xL)));
        const __m128 R = magnitude(gainsR.after(gainsR.before(xR)));
        within = _mm_and_ps(within, _mm_and_ps(_mm_cmple_ps(L, limit), _mm_cmple_ps(R, limit)));
    };
    int i = 0;
    for (; i + 4 <= frames; i += 4)
        check(load(inputs[0] + i), load(inputs[1] + i));
    // The other lanes hold 0, which lies below any threshold the detector rests at.
    for (; i < frames; ++i)
        check(loadFirst(inputs[0] + i), loadFirst(inputs[1] + i));
    return _mm_movemask_ps(within) == 0xf;
}

} // namespace

void Plugin::delayFrames(__m128& L, __m128& R, int first, int count)
{
    constexpr uint32_t kMask = dsp::LookaheadLimiter::kLineLength - 1;
    const uint32_t write = (limiter.writeIndex + static_cast<uint32_t>(first)) & kMask;
    const uint32_t read = (write - limiter.lookahead) & kMask;
    // Every frame of a group is read before any is written: with a lookahead of at least
    // 4 no frame reads what another frame of its group writes.
    if (count == 4 && write <= kMask - 3 && read <= kMask - 3) [[likely]] {
        float* lineL = limiter.lineL.data();
        float* lineR = limiter.lineR.data();
        const __m128 dL = _mm_loadu_ps(lineL + read);
        const __m128 dR = _mm_loadu_ps(lineR + read);
        _mm_storeu_ps(lineL + write, L);
        _mm_storeu_ps(lineR + write, R);
        L = dL;
        R = dR;
        return;
    }
    delayFramesAcrossLineEnd(L, R, write, read, count);
}

void Plugin::delayFramesAcrossLineEnd(__m128& L, __m128& R, uint32_t write, uint32_t read, int count)
{
    constexpr uint32_t kMask = dsp::LookaheadLimiter::kLineLength - 1;
    alignas(16) float inL[4], inR[4], outL[4] = {}, outR[4] = {};
    _mm_store_ps(inL, L);
    _mm_store_ps(inR, R);
    for (int k = 0; k < count; ++k) {
        outL[k] = limiter.lineL[(read + static_cast<uint32_t>(k)) & kMask];
        outR[k] = limiter.lineR[(read + static_cast<uint32_t>(k)) & kMask];
    }
    for (int k = 0; k < count; ++k) {
        limiter.lineL[(write + static_cast<uint32_t>(k)) & kMask] = inL[k];
        limiter.lineR[(write + static_cast<uint32_t>(k)) & kMask] = inR[k];
    }
    L = _mm_load_ps(outL);
    R = _mm_load_ps(outR);
}

template <class T> bool Plugin::processCall(T** inputs, T** outputs, VstInt32 sampleFrames)
{
    if (isOn(kLimitOn) || !sharedStagesRest() ||
        !smoothers.restsAt(kSmoothLimitThresh, *this, kLimitThresh) ||
        !smoothers.restsAt(kSmoothClip, *this, kLimitClip))
        return false;
    const float threshold = smoothers[kSmoothLimitThresh].value;
    if (limiter.lookahead < 4 || !limiter.detectorRestsAt(threshold))
        return false;
    const fx::PassThrough how = restingPassThrough();
    if (!levelsWithin(inputs, sampleFrames, how, threshold))
        return false;
    // The limiter, bypassed, scales the delayed frames by 1 before the bypass crossfade
    // adds 0 * dry, which gives what the product gives.
    stagesUntouched = true;
    fx::meteredFrames(
        inputs, outputs, sampleFrames, how, meters,
        [this](__m128& L, __m128& R, int first, int count) { delayFrames(L, R, first, count); });
    const auto frames = static_cast<uint32_t>(sampleFrames);
    limiter.writeIndex = (limiter.writeIndex + frames) & (dsp::LookaheadLimiter::kLineLength - 1);
    limiter.agePeak(frames);
    return true;
}

// For the road of each precision and for tests, which call it directly.
template bool Plugin::processCall(float**, float**, VstInt32);
template bool Plugin::processCall(double**, double**, VstInt32);

void Plugin::endBlock()
{
    limiter.sanitize();
    strip::ChannelStrip<kNumSmoothers>::endBlock();
}

} // namespace stripline
