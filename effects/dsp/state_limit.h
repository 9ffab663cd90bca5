// The largest state a processing block keeps: anything beyond it counts as lost, like a
// NaN or an infinity, and the block-end clean-up puts it back.
#pragma once

namespace dsp {

// No audio drives a filter, delay or follower state anywhere near this magnitude; a state
// beyond it came from a sample that is not audio (3e38, say) and would overflow to NaN at
// its next use, perhaps only when a paused band or cascade resumes.
inline constexpr float kStateLimit = 1e20f;

// The same limit for a state kept in decibels: 20*log10(kStateLimit), the overshoot of a
// level at kStateLimit over a threshold of 0 dB.
inline constexpr float kStateLimitDb = 400.0f;

// False for NaN, the infinities and every magnitude beyond kStateLimit.
inline bool isUsableState(double v)
{
    return v >= -kStateLimit && v <= kStateLimit;
}

} // namespace dsp
