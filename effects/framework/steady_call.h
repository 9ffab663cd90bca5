// What an effect's whole-call path (processCall) shares while its knobs and smoothers
// rest: the frames of a call four at a time in the lanes of SSE2 registers, in either
// precision, each lane ending as processSample ends, with the bypass crossfade at its
// resting share and the hard clip.
#pragma once

#include "effects/framework/frames4.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace fx {

// The last two steps of processSample for four frames of one channel, each lane the
// scalar steps: mixBypass at the dry share where the bypass smoother rests, then the
// hard clip where it is on.
class RestingEnd
{
public:
    RestingEnd(const PluginBase& plugin, float dryShare)
        : clipOn(plugin.enableHardClip || plugin.forceHardClip), share(dryShare)
    {}

    __m128 operator()(__m128 wet, __m128 dry) const { return clip(mix(wet, dry)); }

    // The two steps apart, for an effect that meters its output between them.
    __m128 mix(__m128 wet, __m128 dry) const { return frames4::mixBypass(share, wet, dry); }
    __m128 clip(__m128 x) const { return clipOn ? frames4::hardClip(x) : x; }

private:
    bool clipOn;
    float share;
};

// Every frame of a call (left and right only, as effects without a sidechain have them)
// four at a time: wet(left, right, count) turns the frames in the lanes into what
// processSample makes of them before the bypass crossfade, with `count` real frames
// (4, fewer in the last group, whose other lanes hold zeros that are not written), in
// frame order; `end` finishes them with the input as the dry signal. Both channels of
// four frames are read before any of them is written, so a host that hands the same
// buffers for input and output gets what the frame loop gives it.
template <class T, class Wet>
void forEachFour(T** inputs, T** outputs, VstInt32 sampleFrames, const RestingEnd& end, Wet&& wet)
{
    const T* inLeft = inputs[0];
    const T* inRight = inputs[1];
    T* outLeft = outputs[0];
    T* outRight = outputs[1];
    VstInt32 i = 0;
    for (; i + 4 <= sampleFrames; i += 4) {
        const __m128 dryLeft = frames4::load(inLeft + i), dryRight = frames4::load(inRight + i);
        __m128 left = dryLeft, right = dryRight;
        wet(left, right, 4);
        frames4::store(outLeft + i, end(left, dryLeft));
        frames4::store(outRight + i, end(right, dryRight));
    }
    if (i == sampleFrames)
        return;
    const int count = static_cast<int>(sampleFrames - i);
    alignas(16) float left[4] = {}, right[4] = {};
    for (int k = 0; k < count; ++k) {
        left[k] = static_cast<float>(inLeft[i + k]);
        right[k] = static_cast<float>(inRight[i + k]);
    }
    const __m128 dryLeft = _mm_load_ps(left), dryRight = _mm_load_ps(right);
    __m128 wetLeft = dryLeft, wetRight = dryRight;
    wet(wetLeft, wetRight, count);
    _mm_store_ps(left, end(wetLeft, dryLeft));
    _mm_store_ps(right, end(wetRight, dryRight));
    for (int k = 0; k < count; ++k) {
        outLeft[i + k] = static_cast<T>(left[k]);
        outRight[i + k] = static_cast<T>(right[k]);
    }
}

} // namespace fx
