// One machine word per thread, for state that every thread keeps for itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace os {

// Each thread reads and writes its own word, which starts at 0; nothing is allocated
// or locked on access. A slot of the system's thread-local storage (TlsAlloc, a POSIX
// key) taken at construction and given back at destruction, so a module that holds
// one at namespace scope leaves nothing behind when it unloads. (The compiler's
// thread_local, under the static mingw run-time of our DLLs, takes a storage slot at
// every load that it never gives back, and memory with it.)
class ThreadWord
{
public:
    ThreadWord();
    ~ThreadWord();
    ThreadWord(const ThreadWord&) = delete;
    ThreadWord& operator=(const ThreadWord&) = delete;

    std::uintptr_t get() const;
    void set(std::uintptr_t value);

private:
    std::uint32_t slot_ = 0;
    bool haveSlot_ = false;
    // Only when the system has no slot left: one word for every thread.
    std::atomic<std::uintptr_t> shared_{0};
};

} // namespace os
