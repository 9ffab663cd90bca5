// A 32-bit plug-in DLL registers its unwind tables with the static run-time at every load
// and leaves nothing of that registration behind when it unloads.
//
// The x86 run-time unwinds through DWARF tables, which the DLL's start-up code hands to
// libgcc (__register_frame_info) before any of our code runs, and takes back at unload.
// libgcc sets up the lock of its table registry with pthread_once, and winpthreads'
// pthread_once makes a record of the calling thread (332 bytes), kept in a thread-local
// storage slot that winpthreads takes for itself: neither is given back at unload, so
// every load kept a slot, and a process has 1,088 of them, after which winpthreads
// aborts the next load. The registry's lock (20 bytes, made at its first use) was never
// destroyed either. Linked with --wrap (see suite_add_plugin), the run-time's one-time
// initialisations run through the system's, which keeps nothing per thread, and the
// registry's lock is destroyed right after the last deregistration, the last thing the
// run-time does in the DLL at unload. The 64-bit run-time unwinds through the system's
// tables and registers nothing.
#include <windows.h>

#include <pthread.h>

#include <cerrno>

extern "C" {
int __real_pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes);
void __real___register_frame_info(const void* tables, void* object);
void* __real___deregister_frame_info(const void* tables);
}

namespace {

// Both set and read only while the loader runs the DLL's start-up or unload code, when
// no other thread can be inside the DLL.
bool registering = false;
pthread_mutex_t* registryLock = nullptr;

BOOL CALLBACK runInitialiser(PINIT_ONCE, PVOID initialiser, PVOID*)
{
    reinterpret_cast<void (*)()>(initialiser)();
    return TRUE;
}

} // namespace

extern "C" {

int __wrap_pthread_once(pthread_once_t* once, void (*initialiser)())
{
    // PTHREAD_ONCE_INIT and INIT_ONCE_STATIC_INIT are both a zero word; nothing but
    // pthread_once reads the word.
    static_assert(sizeof(pthread_once_t) == sizeof(INIT_ONCE) &&
                  alignof(pthread_once_t) >= alignof(INIT_ONCE));
    if (!once || !initialiser)
        return EINVAL;
    return InitOnceExecuteOnce(reinterpret_cast<PINIT_ONCE>(once), runInitialiser,
                               reinterpret_cast<PVOID>(initialiser), nullptr)
               ? 0
               : EINVAL;
}

int __wrap_pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes)
{
    // The only lock that libgcc makes while it registers the tables is its registry's.
    if (registering && !registryLock)
        registryLock = mutex;
    return __real_pthread_mutex_init(mutex, attributes);
}

void __wrap___register_frame_info(const void* tables, void* object)
{
    registering = true;
    __real___register_frame_info(tables, object);
    registering = false;
}

void* __wrap___deregister_frame_info(const void* tables)
{
    void* object = __real___deregister_frame_info(tables);
    if (registryLock) {
        pthread_mutex_destroy(registryLock);
        registryLock = nullptr;
    }
    return object;
}

} // extern "C"
