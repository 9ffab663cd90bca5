// Allocation, length changes and reset of the feedback delay line.
#include "effects/dsp/feedback_delay_line.h"

#include <algorithm>
#include <new>

namespace dsp {

namespace {

// trunc(capacityMs*0.001*rate) in single precision, or 0 where that is not a positive
// finite number of samples.
int32_t capacityOf(float rate, float capacityMs)
{
    const float samples = capacityMs * 0.001f * rate;
    return samples >= 1.0f && samples < 2147483520.0f ? static_cast<int32_t>(samples) : 0;
}

// buffer holds `floats` zeros, or `fallback` zeros when the allocation fails (or asks for
// none); returns whether it got the `floats`.
bool allocate(std::vector<float>& buffer, std::size_t floats, std::size_t fallback)
{
    buffer = std::vector<float>();
    if (floats > 0) {
        try {
            buffer.assign(floats, 0.0f);
            return true;
        } catch (const std::bad_alloc&) {
            buffer = std::vector<float>();
        }
    }
    buffer.assign(fallback, 0.0f);
    return false;
}

} // namespace

void FeedbackDelayLine::init(float rate, float capacityMs)
{
    lengthFrom = kNone;
    length = 0;
    writeIndex = 0;
    feedback = 0.0f;
    sampleRate = rate;
    const int32_t n = capacityOf(rate, capacityMs);
    capacity = allocate(buffer, static_cast<std::size_t>(n), 0) ? n : 0;
}

void FeedbackDelayPair::init(float rate, float capacityMs)
{
    for (int k = 0; k < 2; ++k) {
        lengthFrom[k] = kNone;
        length[k] = 0;
        writeIndex[k] = 0;
        feedback[k] = 0.0f;
    }
    sampleRate = rate;
    // Without memory the two slots stay 0 (write stores nothing), so both lanes are silent.
    const int32_t n = capacityOf(rate, capacityMs);
    capacity = allocate(buffer, 2 * static_cast<std::size_t>(n), 2) ? n : 0;
}

void FeedbackDelayPair::setLength(int lane, int32_t n)
{
    lengthFrom[lane] = kNone;
    const int32_t m = std::clamp(n, int32_t{0}, capacity);
    if (m == length[lane])
        return;
    length[lane] = m;
    if (writeIndex[lane] >= m)
        writeIndex[lane] = 0;
    if (capacity > 0)
        for (int32_t j = 0; j < std::max(m, int32_t{1}); ++j)
            buffer[2 * static_cast<std::size_t>(j) + static_cast<std::size_t>(lane)] = 0.0f;
}

void FeedbackDelayLine::setLength(int32_t n)
{
    lengthFrom = kNone;
    const int32_t m = std::clamp(n, int32_t{0}, capacity);
    if (m == length)
        return;
    length = m;
    if (writeIndex >= length)
        writeIndex = 0;
    if (capacity > 0)
        std::fill_n(buffer.begin(), std::max(length, int32_t{1}), 0.0f);
}

namespace {

// The slots `count` steps visit, in runs of neighbouring slots: run(from, to, n, stride)
// for the floats from buffer index `from` on and step-pair index `to` on. Lanes in step
// (one write position, one length) share runs of whole pairs: n floats, stride 1. Lanes
// apart run one by one: n floats of the one lane, stride 2 on both sides. A line wraps
// at most once in the steps, so each lane comes in at most two runs.
template <class Pair, class Run> void forEachRun(Pair& pair, int count, Run&& run)
{
    const bool inStep = pair.writeIndex[0] == pair.writeIndex[1] && pair.length[0] == pair.length[1];
    for (int k = 0; k < (inStep ? 1 : 2); ++k) {
        const int32_t start = pair.writeIndex[k];
        const int first =
            static_cast<int>(std::min<int32_t>(count, std::max(pair.length[k], int32_t{1}) - start));
        const std::size_t lane = inStep ? 0 : static_cast<std::size_t>(k);
        const int stride = inStep ? 1 : 2;
        const int width = inStep ? 2 : 1; // floats of a step in the run
        run(2 * static_cast<std::size_t>(start) + lane, lane, width * first, stride);
        run(lane, 2 * static_cast<std::size_t>(first) + lane, width * (count - first), stride);
    }
}

} // namespace

void FeedbackDelayPair::readSteps(float* due, int count) const
{
    const float* p = buffer.data();
    forEachRun(*this, count, [&](std::size_t slot, std::size_t at, int n, int stride) {
        if (stride == 1)
            std::copy_n(p + slot, n, due + at);
        else
            for (int j = 0; j < n; ++j)
                due[at + 2 * static_cast<std::size_t>(j)] = p[slot + 2 * static_cast<std::size_t>(j)];
    });
}

void FeedbackDelayPair::writeSteps(const float* stored, int count)
{
    float* p = buffer.data();
    forEachRun(*this, count, [&](std::size_t slot, std::size_t at, int n, int stride) {
        if (stride == 1)
            std::copy_n(stored + at, n, p + slot);
        else
            for (int j = 0; j < n; ++j)
                p[slot + 2 * static_cast<std::size_t>(j)] = stored[at + 2 * static_cast<std::size_t>(j)];
    });
    for (int k = 0; k < 2; ++k)
        writeIndex[k] = (writeIndex[k] + count) % std::max(length[k], int32_t{1});
}

int32_t delayLengthFromMs(float ms, float sampleRate, int32_t capacity)
{
    const double samples = static_cast<double>(ms) * 0.001 * static_cast<double>(sampleRate);
    if (!(samples > 0.0))
        return 0;
    if (samples >= static_cast<double>(capacity))
        return capacity;
    return static_cast<int32_t>(samples);
}

void FeedbackDelayLine::setLengthFromMs(float ms)
{
    setLength(delayLengthFromMs(ms, sampleRate, capacity));
}

void FeedbackDelayLine::reset()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace dsp
