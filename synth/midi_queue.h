// MIDI events waiting for their control tick, sorted by sample offset, and the list
// of keys held down.
#pragma once

#include "iplug/iplug_base.h"

#include <cstdint>
#include <memory>

namespace synth {

using MidiEvent = iplug::MidiEvent;

// One array: pending events run from front to end, sorted by offset (equal offsets in
// arrival order). Storage grows only by whole growth steps or at a reset.
class MidiQueue
{
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr int32_t kBlockRounding = 512;

    MidiQueue();

    int32_t Pending() const { return end - front; }
    int32_t Capacity() const { return capacity; }
    int32_t GrowthStep() const { return growthStep; }
    const MidiEvent& PendingAt(int32_t i) const { return items[front + i]; }

    // Sorted insert. A full queue first reclaims the dispatched events' room, else grows
    // by a growth step; when it cannot grow the event is lost.
    void Insert(const MidiEvent& event);
    // At a reset: pending events move to the front and stay; the growth step follows
    // the block size (rounded up to 512 events) and the storage is sized to it. A block
    // size of 0 or less, or storage that cannot be had, leaves both as they were.
    void Resize(int32_t blockSize);

    // One control tick: every pending offset goes down by tickLength; the events that
    // reach 0 or less are handed to dispatch in queue order and removed.
    template <typename Dispatch> void DispatchTick(int32_t tickLength, Dispatch&& dispatch)
    {
        bool firstCounted = false;
        while (front < end) {
            MidiEvent& e = items[front];
            e.offset = CountDown(e.offset, tickLength);
            if (e.offset > 0) {
                firstCounted = true;
                break;
            }
            const MidiEvent due = e;
            ++front;
            dispatch(due);
        }
        Compact();
        for (int32_t i = firstCounted ? 1 : 0; i < end; ++i)
            items[i].offset = CountDown(items[i].offset, tickLength);
    }

    // Offset arithmetic that saturates instead of overflowing on extreme host offsets.
    static int32_t CountDown(int32_t offset, int32_t by);
    static int32_t AddClamped(int32_t offset, int32_t by);

private:
    void Compact();
    bool Reallocate(int32_t newCapacity);

    std::unique_ptr<MidiEvent[]> items;
    int32_t capacity = 0;
    int32_t growthStep = kInitialCapacity;
    int32_t front = 0;
    int32_t end = 0;
};

// Keys held down, sorted ascending; unused entries hold 256.
struct HeldKeyList {
    static constexpr int32_t kMaxKeys = 128;
    static constexpr int32_t kNoKey = 256;

    int32_t keys[kMaxKeys];
    int32_t count = 0;

    HeldKeyList() { Clear(); }
    void Clear();
    // A key already listed, or a 129th key, is not added.
    void Add(int32_t key);
    void Remove(int32_t key);
    int32_t Highest() const { return count > 0 ? keys[count - 1] : kNoKey; }
};

} // namespace synth
