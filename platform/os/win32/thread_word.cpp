// The thread's word on Windows: a slot of the thread-local storage, holding the word
// itself in place of a pointer.
#include "os/thread_word.h"

#include <windows.h>

namespace os {

ThreadWord::ThreadWord()
{
    const DWORD slot = TlsAlloc();
    haveSlot_ = slot != TLS_OUT_OF_INDEXES;
    slot_ = haveSlot_ ? slot : 0;
}

ThreadWord::~ThreadWord()
{
    if (haveSlot_)
        TlsFree(slot_);
}

std::uintptr_t ThreadWord::get() const
{
    if (!haveSlot_)
        return shared_.load(std::memory_order_relaxed);
    return reinterpret_cast<std::uintptr_t>(TlsGetValue(slot_));
}

void ThreadWord::set(std::uintptr_t value)
{
    if (!haveSlot_)
        shared_.store(value, std::memory_order_relaxed);
    else
        TlsSetValue(slot_, reinterpret_cast<void*>(value));
}

} // namespace os
