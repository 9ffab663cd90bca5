// The MIDI event queue and the held-key list.
#include "synth/midi_queue.h"

#include <algorithm>
#include <limits>
#include <new>

namespace synth {

namespace {

// n raised to the next multiple of 512 (n itself when it is one), in 64 bits.
int64_t RoundUpToBlock(int64_t n)
{
    // Computed in 64 bits so an n near the int32 limit does not overflow when 511 is added: 1
    // gives 512, 512 stays 512, 513 gives 1024.
    return (n + MidiQueue::kBlockRounding - 1) / MidiQueue::kBlockRounding * MidiQueue::kBlockRounding;
}

} // namespace

MidiQueue::MidiQueue()
{
    // If this allocation fails the queue stays empty with capacity 0, and the first Insert tries
    // to grow it again.
    Reallocate(kInitialCapacity);
}

int32_t MidiQueue::CountDown(int32_t offset, int32_t by)
{
    // For a non-negative by, an offset within by of the int32 minimum sticks at the minimum
    // instead of wrapping to a large positive offset.
    return offset < std::numeric_limits<int32_t>::min() + by ? std::numeric_limits<int32_t>::min()
                                                             : offset - by;
}

int32_t MidiQueue::AddClamped(int32_t offset, int32_t by)
{
    return offset > std::numeric_limits<int32_t>::max() - by ? std::numeric_limits<int32_t>::max()
                                                             : offset + by;
}

void MidiQueue::Compact()
{
    if (front == 0)
        return;
    std::copy(items.get() + front, items.get() + end, items.get());
    end -= front;
    front = 0;
}

bool MidiQueue::Reallocate(int32_t newCapacity)
{
    // On failure nothing changes: the old array, front and end stay as they were.
    MidiEvent* storage = new (std::nothrow) MidiEvent[static_cast<std::size_t>(newCapacity)];
    if (storage == nullptr)
        return false;
    if (items)
        std::copy(items.get() + front, items.get() + end, storage);
    end -= front;
    front = 0;
    items.reset(storage);
    capacity = newCapacity;
    return true;
}

void MidiQueue::Insert(const MidiEvent& event)
{
    if (end >= capacity) {
        if (front > 0) {
            Compact();
        } else {
            // The capacity rises to the next multiple of growthStep above it: 1000 with a step of
            // 512 gives 1024, and 1024 gives 1536.
            const int64_t grown = static_cast<int64_t>(growthStep) * (capacity / growthStep + 1);
            if (grown > std::numeric_limits<int32_t>::max() || !Reallocate(static_cast<int32_t>(grown)))
                return;
        }
    }
    int32_t at = end;
    if (end > front && event.offset < items[end - 1].offset) {
        // Behind the last pending event whose offset is not greater.
        at = end - 1;
        // Strictly greater, so an equal offset lands after the events already queued with it:
        // offsets 0,5,5,9 and a new 5 give 0,5,5,5,9.
        while (at > front && items[at - 1].offset > event.offset)
            --at;
        std::copy_backward(items.get() + at, items.get() + end, items.get() + end + 1);
    }
    items[at] = event;
    ++end;
}

void MidiQueue::Resize(int32_t blockSize)
{
    Compact();
    if (blockSize <= 0)
        return;
    const int64_t step = RoundUpToBlock(blockSize);
    // Storage never drops below the pending events: a block size of 100 gives a step of 512, but
    // with 700 pending the storage is 1024.
    const int64_t storage = std::max(step, RoundUpToBlock(Pending()));
    if (storage > std::numeric_limits<int32_t>::max())
        return;
    if (storage != capacity && !Reallocate(static_cast<int32_t>(storage)))
        return;
    growthStep = static_cast<int32_t>(step);
}

void HeldKeyList::Clear()
{
    // Unused slots hold kNoKey, so they sort after the listed keys, and Add's scan stops at them.
    std::fill(keys, keys + kMaxKeys, kNoKey);
    count = 0;
}

void HeldKeyList::Add(int32_t key)
{
    if (count >= kMaxKeys)
        return;
    int32_t at = 0;
    while (at < kMaxKeys && keys[at] < key)
        ++at;
    if (at < kMaxKeys && keys[at] == key)
        return;
    // Shifts the entries from at one place up. The last slot is dropped, and it is unused while
    // count is below 128.
    std::copy_backward(keys + at, keys + kMaxKeys - 1, keys + kMaxKeys);
    keys[at] = key;
    ++count;
}

void HeldKeyList::Remove(int32_t key)
{
    if (count < 1)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i] != key)
            continue;
        // Closes the gap and refills the freed last slot with kNoKey; a key that is not listed
        // changes nothing.
        std::copy(keys + i + 1, keys + kMaxKeys, keys + i);
        keys[kMaxKeys - 1] = kNoKey;
        --count;
        return;
    }
}

} // namespace synth
