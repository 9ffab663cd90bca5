// Stereo lookahead peak limiter: both channels delayed by 1.5 ms while a held-peak
// detector and a one-pole envelope scale them to the threshold, then a clamp at the clip.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace dsp {

// Envelope coefficient that covers 99 % of a step in timeMs: pow(0.01, 1000/(timeMs*fs)).
float limiterCoefficient(float timeMs, float sampleRate);

struct LookaheadLimiter {
    static constexpr uint32_t kLineLength = 1024;
    // The longest delay the lines give: the line less the slot being written.
    static constexpr uint32_t kMaxLookahead = kLineLength - 1;

    float sampleRate = 44100.0f;
    float attack = 0.0f;  // set by setSampleRate
    float release = 0.0f; // written by the owner: limiterCoefficient(release ms, sampleRate)
    float envelope = 1.0f;
    float heldPeak = 1.0f;
    uint32_t lookahead = 0; // delay and peak-hold window in samples
    uint32_t peakAge = 0;
    uint32_t writeIndex = 0;
    std::array<float, kLineLength> lineL{};
    std::array<float, kLineLength> lineR{};

    // Rate, lookahead (fs*0.0015 truncated, at most kMaxLookahead) and the attack, which
    // covers 99 % of a step within the lookahead. Lines and envelope keep their state.
    void setSampleRate(float fs);

    // The delay of every processed frame: what the owner reports as its latency.
    uint32_t latencySamples() const { return lookahead; }

    // L and R become the input of `lookahead` frames earlier, scaled by threshold/envelope
    // and clamped to +-clip. With bypass set the detector and the delay keep running but
    // the gain and the clamp are skipped. Returns the gain (1 when bypassed, and 1 when
    // both outputs are exactly 0).
    float process(float& L, float& R, float threshold, float clip, bool bypass)
    {
        const float aL = L < 0.0f ? -L : L;
        const float aR = R < 0.0f ? -R : R;
        float level = aL > aR ? aL : aR;
        if (threshold > level)
            level = threshold;

        ++peakAge;
        if (peakAge >= lookahead || level > heldPeak) {
            heldPeak = level;
            peakAge = 0;
        }
        envelope = envelopeStep();
        float gain = threshold / envelope;

        // Written before it is read, so a lookahead of 0 is no delay at all; any other
        // lookahead reads the frame written that many calls earlier.
        lineL[writeIndex] = L;
        lineR[writeIndex] = R;
        const uint32_t r = (writeIndex - lookahead) & (kLineLength - 1);
        const float dL = lineL[r];
        const float dR = lineR[r];
        writeIndex = (writeIndex + 1) & (kLineLength - 1);

        if (bypass)
            gain = 1.0f;
        L = dL * gain;
        R = dR * gain;
        if (!bypass) {
            L = L > clip ? clip : (L < -clip ? -clip : L);
            R = R > clip ? clip : (R < -clip ? -clip : R);
        }
        return (L == 0.0f && R == 0.0f) ? 1.0f : gain;
    }

    // The envelope's next value toward the held peak.
    float envelopeStep() const
    {
        return heldPeak > envelope ? heldPeak + (envelope - heldPeak) * attack
                                   : heldPeak + (envelope - heldPeak) * release;
    }

    // Whether frames whose levels all lie at or below `threshold` (none a NaN) leave the
    // detector as it is but for the peak's age: the held peak is the threshold (each
    // frame's level is then the threshold itself) and the envelope rests at its step.
    // Such frames only pass through the delay.
    bool detectorRestsAt(float threshold) const
    {
        const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
        return threshold > 0.0f && bits(heldPeak) == bits(threshold) &&
               bits(envelopeStep()) == bits(envelope);
    }
    // The peak's age after `frames` such frames (a lookahead of at least 1): it counts up
    // and starts again from 0 when it reaches the lookahead.
    void agePeak(uint32_t frames)
    {
        if (frames == 0)
            return;
        const uint64_t first = uint64_t{peakAge} + 1 >= lookahead ? 1 : lookahead - peakAge;
        peakAge = frames < first ? peakAge + frames : static_cast<uint32_t>((frames - first) % lookahead);
    }

    // Lines to zero and the detector to its start; rate, lookahead and coefficients stay.
    void reset();
    // An envelope or held peak that is not finite or lies beyond kStateLimit goes back to
    // its start value. The lines are not
    // searched: a non-finite input sample comes out once, one lookahead later, like any other.
    void sanitize();
};

} // namespace dsp
