// The thread's word on POSIX: a key of the thread-specific data, holding the word
// itself in place of a pointer.
#include "os/thread_word.h"

#include <pthread.h>

namespace os {

ThreadWord::ThreadWord()
{
    static_assert(sizeof(pthread_key_t) <= sizeof(slot_));
    pthread_key_t key;
    haveSlot_ = pthread_key_create(&key, nullptr) == 0;
    slot_ = haveSlot_ ? static_cast<std::uint32_t>(key) : 0;
}

ThreadWord::~ThreadWord()
{
    if (haveSlot_)
        pthread_key_delete(static_cast<pthread_key_t>(slot_));
}

std::uintptr_t ThreadWord::get() const
{
    if (!haveSlot_)
        return shared_.load(std::memory_order_relaxed);
    return reinterpret_cast<std::uintptr_t>(pthread_getspecific(static_cast<pthread_key_t>(slot_)));
}

void ThreadWord::set(std::uintptr_t value)
{
    if (!haveSlot_)
        shared_.store(value, std::memory_order_relaxed);
    else
        pthread_setspecific(static_cast<pthread_key_t>(slot_), reinterpret_cast<void*>(value));
}

} // namespace os
