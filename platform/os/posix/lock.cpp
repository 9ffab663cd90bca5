// The recursive lock on POSIX: a std::recursive_mutex in the lock's own storage.
#include "os/lock.h"

#include <mutex>
#include <new>

namespace os {

namespace {
std::recursive_mutex& mutexIn(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}
} // namespace

RecursiveLock::RecursiveLock()
{
    static_assert(sizeof(std::recursive_mutex) <= kStorageBytes);
    static_assert(alignof(std::recursive_mutex) <= 16);
    new (storage_) std::recursive_mutex();
}

RecursiveLock::~RecursiveLock()
{
    mutexIn(storage_).~recursive_mutex();
}

void RecursiveLock::lock()
{
    mutexIn(storage_).lock();
}

void RecursiveLock::unlock()
{
    mutexIn(storage_).unlock();
}

bool RecursiveLock::try_lock()
{
    return mutexIn(storage_).try_lock();
}

namespace {
RecursiveLock theCreationLock; // made while the module loads, like the Windows one
} // namespace

RecursiveLock& creationLock()
{
    return theCreationLock;
}

} // namespace os
