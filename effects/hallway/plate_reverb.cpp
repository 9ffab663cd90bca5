// The plate reverberator's lengths and taps, its per-block ramps and its per-frame
// processing, in single precision throughout.
#include "plate_reverb.h"

#include "effects/dsp/state_limit.h"
#include "platform/math/fpmath.h"

#include <algorithm>
#include <cmath>

namespace hallway {

namespace {

// A tap offset stays below its line's length, whatever the room.
int32_t tapOffset(float x, int32_t length)
{
    return std::min(lineFrames(x), std::max(length - 1, int32_t{0}));
}

// One line of the tank: its length and tap offsets in seconds at roomScale 1 (0 for a
// tap without an offset of its own, which stays on the write index).
struct TankLine {
    float length;
    float taps[3];
};

constexpr TankLine kTankAllpassTimes[4] = {
    {0.02f, {0.0f, 0.0f, 0.0f}},
    {0.06f, {0.006f, 0.041f, 0.0f}},
    {0.03f, {0.0f, 0.0f, 0.0f}},
    {0.089f, {0.031f, 0.011f, 0.0f}},
};
constexpr TankLine kTankDelayTimes[4] = {
    {0.15f, {0.067f, 0.011f, 0.121f}},
    {0.12f, {0.036f, 0.089f, 0.0f}},
    {0.14f, {0.0089f, 0.099f, 0.0f}},
    {0.11f, {0.067f, 0.0041f, 0.0f}},
};

constexpr float kDiffuserTimes[4] = {0.0048f, 0.0036f, 0.0127f, 0.0093f};
constexpr float kDiffuserGains[4] = {0.75f, 0.75f, 0.625f, 0.625f};

constexpr float kEarlyLeftTime = 0.089f;
constexpr float kEarlyLeftTaps[5] = {0.0219f, 0.0354f, 0.0389f, 0.0414f, 0.0692f};
constexpr float kEarlyRightTime = 0.069f;
constexpr float kEarlyRightTaps[5] = {0.011f, 0.0182f, 0.0189f, 0.0213f, 0.0431f};

// Length and taps for the room: trunc((S*c)*R).
template <class Line> void setRoomLine(Line& line, const TankLine& times, float rate, float room)
{
    line.length = lineFrames(rate * times.length * room);
    line.index[0] = 0;
    for (int t = 0; t < 3; ++t)
        line.index[static_cast<std::size_t>(t) + 1] = tapOffset(rate * times.taps[t] * room, line.length);
}

void setEarlyLine(MultiTapDelay& line, float time, const float (&taps)[5], float rate)
{
    line.length = lineFrames(rate * time);
    line.index.fill(0);
    for (int t = 0; t < 5; ++t)
        line.index[static_cast<std::size_t>(t) + 1] = tapOffset(rate * taps[t], line.length);
}

// Only the first `length` floats of a line are ever read.
template <class Line> void clearUsed(Line& line)
{
    std::fill_n(line.buffer.begin(), std::max(line.length, int32_t{1}), 0.0f);
}

} // namespace

void OversampledSvfLanes::refresh()
{
    for (int i = 0; i < kLanes; ++i)
        coefficient[i] = 2.0f * fpm::sin(3.1415927f * cutoff[i] / rate[i]);
}

void OversampledSvfLanes::retune(float inputHz, float tankHz)
{
    cutoff[kInputLeft] = cutoff[kInputRight] = inputHz;
    cutoff[kTankFirst] = cutoff[kTankSecond] = tankHz;
    refresh();
}

void OversampledSvfLanes::clearState()
{
    for (int i = 0; i < kLanes; ++i)
        low[i] = high[i] = band[i] = notch[i] = 0.0f;
}

void PlateReverb::init()
{
    for (DiffuserAllpass& d : diffusers) {
        d.buffer.fill(0.0f);
        d.index = 0;
    }
    for (TankAllpass& a : tankAllpasses) {
        a.buffer.fill(0.0f);
        a.index.fill(0);
    }
    for (TankDelay& d : tankDelays) {
        d.buffer.fill(0.0f);
        d.index.fill(0);
    }
    predelay.buffer.fill(0.0f);
    predelay.index = 0;
    for (MultiTapDelay* e : {&earlyLeft, &earlyRight}) {
        e->buffer.fill(0.0f);
        e->index.fill(0);
    }
    filters = OversampledSvfLanes{};

    sampleRate = 44100.0f;
    tankCutoffControl = 1.0f;
    inputCutoffControl = 1.0f;
    predelayMs = 0.0f;
    decayControl = 0.5f;
    width = 0.5f;
    density = 0.5f;
    roomScale = 1.0f;
    diffusion1 = 0.5f;
    diffusion2 = 0.5f;
    inputCutoff = tankCutoff = predelaySamples = feedback = 0.0f;
    inputCutoffStep = tankCutoffStep = predelayStep = feedbackStep = 0.0f;
    feedbackIntoSecondHalf = feedbackIntoFirstHalf = 0.0f;
    updateInterval = 44;
    updateCounter = 0.0f;
    reset();
}

void PlateReverb::reset()
{
    updateCounter = 0.0f;
    for (int i = 0; i < OversampledSvfLanes::kLanes; ++i) {
        filters.rate[i] = 4.0f * std::max(sampleRate, 44100.0f);
        filters.damping[i] = 2.0f;
    }
    filters.refresh();
    filters.clearState();
    predelay.buffer.fill(0.0f);
    predelay.index = 0;
    predelay.length = 0;
    for (std::size_t i = 0; i < diffusers.size(); ++i) {
        DiffuserAllpass& d = diffusers[i];
        d.buffer.fill(0.0f);
        d.index = 0;
        d.length = lineFrames(sampleRate * kDiffuserTimes[i]);
        d.gain = kDiffuserGains[i];
    }
    for (TankAllpass& a : tankAllpasses)
        a.buffer.fill(0.0f);
    for (TankDelay& d : tankDelays)
        d.buffer.fill(0.0f);
    setTankLengths();
    earlyLeft.buffer.fill(0.0f);
    earlyRight.buffer.fill(0.0f);
    setEarlyLine(earlyLeft, kEarlyLeftTime, kEarlyLeftTaps, sampleRate);
    setEarlyLine(earlyRight, kEarlyRightTime, kEarlyRightTaps, sampleRate);
    lastRoomSize = -1.0f;
}

void PlateReverb::setTankLengths()
{
    for (std::size_t i = 0; i < 4; ++i) {
        setRoomLine(tankAllpasses[i], kTankAllpassTimes[i], sampleRate, roomScale);
        setRoomLine(tankDelays[i], kTankDelayTimes[i], sampleRate, roomScale);
    }
}

void PlateReverb::clearTank()
{
    for (TankAllpass& a : tankAllpasses)
        clearUsed(a);
    for (TankDelay& d : tankDelays)
        clearUsed(d);
}

void PlateReverb::setRoomSize(float x)
{
    if (x == lastRoomSize)
        return;
    lastRoomSize = x;
    // x is 0..1 from the effect; anything else still gives lines within their buffers.
    roomScale = x * 0.95f + 0.05f;
    setTankLengths();
    clearTank();
}

void PlateReverb::beginBlock(int n)
{
    // A block of no frames uses no step; the next block's replace them.
    if (n <= 0) {
        inputCutoffStep = tankCutoffStep = predelayStep = feedbackStep = 0.0f;
        return;
    }
    const float k = 1.0f / static_cast<float>(n);
    inputCutoffStep = ((100.0f + 18400.0f * inputCutoffControl) - inputCutoff) * k;
    tankCutoffStep = ((100.0f + 18400.0f * tankCutoffControl) - tankCutoff) * k;
    // The predelay aims no further than its line reaches: a slow synced tempo (or a
    // tempo that gives no finite time) cannot drive the ramp beyond the float range.
    const float target = (predelayMs / 1000.0f) * sampleRate;
    const float reachable = target > 0.0f ? std::min(target, static_cast<float>(kLineSize)) : 0.0f;
    predelayStep = (reachable - predelaySamples) * k;
    feedbackStep = ((decayControl * 0.7995f + 0.005f) - feedback) * k;
}

void PlateReverb::process(float& left, float& right)
{
    const float inL = dsp::isUsableState(left) ? left : 0.0f;
    const float inR = dsp::isUsableState(right) ? right : 0.0f;

    predelaySamples += predelayStep;
    inputCutoff += inputCutoffStep;
    tankCutoff += tankCutoffStep;
    feedback += feedbackStep;

    if (updateCounter >= static_cast<float>(updateInterval)) {
        updateCounter = 0.0f;
        filters.retune(inputCutoff, tankCutoff);
    }
    predelay.length = lineFrames(predelaySamples);
    updateCounter += 1.0f;

    diffusion2 = std::max(std::min(feedback + 0.15f, 0.5f), 0.25f);
    tankAllpasses[0].gain = tankAllpasses[2].gain = diffusion1;
    tankAllpasses[1].gain = tankAllpasses[3].gain = diffusion2;

    // The tank filters take what the first delay of each half gives in this frame, the
    // value it holds at its write index; so all four filters run at once, before the
    // tank's first all-passes are stepped (they write other lines).
    TankDelay& first = tankDelays[0];
    TankDelay& second = tankDelays[2];
    const __m128 filtered =
        filters.process(_mm_setr_ps(inL, inR, first.buffer[first.index[0]], second.buffer[second.index[0]]));
    const float l = dsp::lanes::first(filtered);
    const float r = dsp::lanes::second(filtered);

    // Early reflections: the taps are read before the lines step.
    const float eL1 = earlyLeft.tap(1), eL2 = earlyLeft.tap(2), eL3 = earlyLeft.tap(3);
    const float eL4 = earlyLeft.tap(4), eL5 = earlyLeft.tap(5), eL6 = earlyLeft.tap(6);
    const float eR1 = earlyRight.tap(1), eR2 = earlyRight.tap(2), eR3 = earlyRight.tap(3);
    const float eR4 = earlyRight.tap(4), eR5 = earlyRight.tap(5), eR6 = earlyRight.tap(6);
    const float a = earlyLeft.process(0.5f * l + 0.3f * r);
    const float b = earlyRight.process(0.5f * r + 0.3f * l);
    const float earlyOutL = a + 0.6f * eL1 + 0.4f * eL2 + 0.3f * eL3 + 0.3f * eL4 + 0.1f * eL5 + 0.1f * eL6 +
                            (0.4f * l + 0.2f * r) * 0.5f;
    const float earlyOutR = b + 0.6f * eR1 + 0.4f * eR2 + 0.3f * eR3 + 0.3f * eR4 + 0.1f * eR5 + 0.1f * eR6 +
                            (0.4f * r + 0.2f * l) * 0.5f;

    const float p = predelay.process((l + r) * 0.5f);
    const float d = diffusers[3].process(diffusers[2].process(diffusers[1].process(diffusers[0].process(p))));

    // The figure of eight: each half's output enters the other half in the next frame, so
    // within a frame the halves are independent and their filters run side by side.
    first.process(tankAllpasses[0].process(d + feedbackIntoFirstHalf));
    second.process(tankAllpasses[2].process(d + feedbackIntoSecondHalf));
    const float f1 = _mm_cvtss_f32(_mm_shuffle_ps(filtered, filtered, _MM_SHUFFLE(2, 2, 2, 2)));
    const float f2 = _mm_cvtss_f32(_mm_shuffle_ps(filtered, filtered, _MM_SHUFFLE(3, 3, 3, 3)));
    const float h1 = tankDelays[1].process(tankAllpasses[1].process(f1));
    const float h2 = tankDelays[3].process(tankAllpasses[3].process(f2));
    feedbackIntoFirstHalf = h2 * feedback;
    feedbackIntoSecondHalf = feedback * h1;

    // Output taps, read after every tank line has stepped.
    const TankDelay& d0 = tankDelays[0];
    const TankDelay& d1 = tankDelays[1];
    const TankDelay& d2 = tankDelays[2];
    const TankDelay& d3 = tankDelays[3];
    const TankAllpass& a1 = tankAllpasses[1];
    const TankAllpass& a3 = tankAllpasses[3];
    const float tankLeft = 0.6f * d2.tap(2) + 0.6f * d2.tap(1) - 0.6f * a3.tap(1) + 0.6f * d3.tap(1) -
                           0.6f * d0.tap(1) - 0.6f * a1.tap(1) - 0.6f * d1.tap(1);
    const float tankRight = 0.6f * d0.tap(3) + 0.6f * d0.tap(2) - 0.6f * a1.tap(2) + 0.6f * d1.tap(2) -
                            0.6f * d2.tap(3) - 0.6f * a3.tap(2) - 0.6f * d3.tap(2);

    const float sL = density * tankLeft + (1.0f - density) * earlyOutL;
    const float sR = density * tankRight + (1.0f - density) * earlyOutR;
    left = (0.5f + width) * sL + (0.5f - width) * sR;
    right = (0.5f + width) * sR + (0.5f - width) * sL;
}

} // namespace hallway
