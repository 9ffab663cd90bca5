// Allocation, length changes and reset of the feedback delay line.
#include "effects/dsp/feedback_delay_line.h"

#include <algorithm>
#include <new>

namespace dsp {

void FeedbackDelayLine::init(float rate, float capacityMs)
{
    lengthFrom = kNone;
    buffer = std::vector<float>();
    capacity = 0;
    length = 0;
    writeIndex = 0;
    feedback = 0.0f;
    sampleRate = rate;

    const float samples = capacityMs * 0.001f * rate;
    if (!(samples >= 1.0f && samples < 2147483520.0f))
        return;
    const auto n = static_cast<int32_t>(samples);
    try {
        buffer.assign(static_cast<std::size_t>(n), 0.0f);
        capacity = n;
    } catch (const std::bad_alloc&) {
        buffer = std::vector<float>();
    }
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

void FeedbackDelayLine::setLengthFromMs(float ms)
{
    const double samples = static_cast<double>(ms) * 0.001 * static_cast<double>(sampleRate);
    if (!(samples > 0.0))
        setLength(0);
    else if (samples >= static_cast<double>(capacity))
        setLength(capacity);
    else
        setLength(static_cast<int32_t>(samples));
}

void FeedbackDelayLine::reset()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace dsp
