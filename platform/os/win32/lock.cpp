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

namespace {
// At namespace scope, made while the DLL loads: a function-local static would go
// through the C++ run-time's guarded initialisation, which in a DLL with the static
// mingw run-time takes a thread-local storage slot at every load and never gives it
// back (winpthreads' own, freed only when the process ends).
RecursiveLock theCreationLock;
} // namespace

RecursiveLock& creationLock()
{
    return theCreationLock;
}

} // namespace os
