// Publication and fetching of the meter values across the audio and editor threads.
#include "effects/dsp/meter_bank.h"

namespace dsp {

MeterBank::MeterBank(const std::array<float, kCount>& resets) : resetValues(resets)
{
    for (auto& p : published)
        p.store(0.0f, std::memory_order_relaxed);
    running.fill(0.0f);
}

void MeterBank::beginBlock()
{
    for (int i = 0; i < kCount; ++i)
        running[i] = published[i].load(std::memory_order_relaxed);
}

void MeterBank::endBlock()
{
    for (int i = 0; i < kCount; ++i)
        published[i].store(running[i], std::memory_order_relaxed);
}

void MeterBank::resetPublished()
{
    for (int i = 0; i < kCount; ++i)
        published[i].store(resetValues[i], std::memory_order_relaxed);
}

float MeterBank::fetch(int index, bool bypassed)
{
    if (index < 0 || index >= kCount)
        return 0.0f;
    // One exchange, so a value published between the read and the reset is not lost.
    const float value = published[index].exchange(resetValues[index], std::memory_order_relaxed);
    return bypassed ? resetValues[index] : value;
}

} // namespace dsp
