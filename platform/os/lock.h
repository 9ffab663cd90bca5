// The recursive lock (a Win32 critical section; std::recursive_mutex on POSIX)
// and the process-wide creation lock.
#pragma once

#include <cstddef>

namespace os {

class RecursiveLock
{
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // The thread that holds the lock may take it again; each lock needs its unlock.
    void lock();
    void unlock();
    bool try_lock();

private:
    // Room for a CRITICAL_SECTION or a std::recursive_mutex; each back end checks it fits.
    static constexpr std::size_t kStorageBytes = 64;
    alignas(16) unsigned char storage_[kStorageBytes];
};

class ScopedLock
{
public:
    explicit ScopedLock(RecursiveLock& lock) : lock_(lock) { lock_.lock(); }
    ~ScopedLock() { lock_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    RecursiveLock& lock_;
};

// One lock for the whole process (per module), made when the module loads and
// destroyed when it unloads. Plug-in creation runs under it.
RecursiveLock& creationLock();

} // namespace os
