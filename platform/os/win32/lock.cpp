// The recursive lock on Windows: a critical section in the lock's own storage.
#include "os/lock.h"

#include <windows.h>

namespace os {

namespace {
CRITICAL_SECTION* sectionIn(unsigned char* storage)
{
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}
} // namespace

RecursiveLock::RecursiveLock()
{
    static_assert(sizeof(CRITICAL_SECTION) <= kStorageBytes);
    static_assert(alignof(CRITICAL_SECTION) <= 16);
    InitializeCriticalSection(sectionIn(storage_));
}

RecursiveLock::~RecursiveLock()
{
    DeleteCriticalSection(sectionIn(storage_));
}

void RecursiveLock::lock()
{
    EnterCriticalSection(sectionIn(storage_));
}

void RecursiveLock::unlock()
{
    LeaveCriticalSection(sectionIn(storage_));
}

bool RecursiveLock::try_lock()
{
    return TryEnterCriticalSection(sectionIn(storage_)) != FALSE;
}

RecursiveLock& creationLock()
{
    static RecursiveLock lock; // built once, thread-safe, by the first caller
    return lock;
}

} // namespace os
