// Preloaded into Debian's 32-bit wine loader when it runs under qemu-i386-static (on kernels
// that cannot execute i386 programs): closes the gaps of qemu 7.2's user-mode emulation that
// wine trips over. Loaded with "qemu-i386-static -E LD_PRELOAD=<this library>".
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

enum { kPageSize = 4096 };

// x86 exception vectors, as the kernel reports them in the signal frame.
enum {
    kTrapDivide = 0,
    kTrapDebug = 1,
    kTrapBreakpoint = 3,
    kTrapInvalidOpcode = 6,
    kTrapGeneralProtection = 13,
    kTrapPageFault = 14,
    kTrapFloatingPoint = 16,
    kTrapAlignment = 17,
};

static void* mapPages(void* address, size_t length, int prot, int flags, int fd, uint64_t offset)
{
    // The kernel refuses offsets that are not page-aligned; mmap2 counts in pages and
    // would silently round one down instead.
    if (offset % kPageSize) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return (void*)syscall(SYS_mmap2, address, length, prot, flags, fd, (unsigned long)(offset / kPageSize));
}

// qemu 7.2 treats MAP_FIXED_NOREPLACE as a plain hint and may map somewhere else, which wine
// takes for its fixed address. Map at the hint and give the pages back if they landed
// elsewhere, failing as the kernel does when the range is taken.
static void* mapNoReplace(void* address, size_t length, int prot, int flags, int fd, uint64_t offset)
{
    if ((uintptr_t)address % kPageSize) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* result = mapPages(address, length, prot, flags & ~(MAP_FIXED_NOREPLACE | MAP_FIXED), fd, offset);
    if (result == MAP_FAILED || result == address)
        return result;
    syscall(SYS_munmap, result, length);
    errno = EEXIST;
    return MAP_FAILED;
}

static void* mapAny(void* address, size_t length, int prot, int flags, int fd, uint64_t offset)
{
    if (flags & MAP_FIXED_NOREPLACE)
        return mapNoReplace(address, length, prot, flags, fd, offset);
    return mapPages(address, length, prot, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int prot, int flags, int fd, off64_t offset)
{
    return mapAny(address, length, prot, flags, fd, (uint64_t)offset);
}

void* mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mapAny(address, length, prot, flags, fd, (uint64_t)(uint32_t)offset);
}

// qemu 7.2 leaves the trap number at -1 in the signal frames it builds, so wine's fault
// handler cannot tell a page fault from a protection fault or an invalid instruction. The
// handlers of the fault signals are wrapped to put back the number the processor gives.
typedef void (*InfoHandler)(int, siginfo_t*, void*);
typedef int (*SigactionFn)(int, const struct sigaction*, struct sigaction*);

static InfoHandler handlers[NSIG];

static int isFaultSignal(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGTRAP || signal == SIGFPE;
}

static int hardwareTrap(int signal, int code)
{
    switch (signal) {
    case SIGSEGV:
        return code == SI_KERNEL ? kTrapGeneralProtection : kTrapPageFault;
    case SIGBUS:
        return code == BUS_ADRALN ? kTrapAlignment : kTrapPageFault;
    case SIGILL:
        return kTrapInvalidOpcode;
    case SIGTRAP:
        return code == TRAP_TRACE ? kTrapDebug : kTrapBreakpoint;
    case SIGFPE:
        return code == FPE_INTDIV || code == FPE_INTOVF ? kTrapDivide : kTrapFloatingPoint;
    }
    return -1;
}

static void repairTrapNumber(int signal, siginfo_t* info, void* context)
{
    greg_t* trap = &((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO];
    // Only faults the processor raised carry a trap number; a signal sent by a process
    // (code <= 0) keeps what it has.
    if (*trap == -1 && info->si_code > 0)
        *trap = hardwareTrap(signal, info->si_code);
    __atomic_load_n(&handlers[signal], __ATOMIC_ACQUIRE)(signal, info, context);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    static SigactionFn next;
    if (!next)
        next = (SigactionFn)dlsym(RTLD_NEXT, "sigaction");
    if (signal <= 0 || signal >= NSIG || !isFaultSignal(signal))
        return next(signal, action, previous);

    InfoHandler before = __atomic_load_n(&handlers[signal], __ATOMIC_ACQUIRE);
    int result;
    if (action && (action->sa_flags & SA_SIGINFO) && action->sa_handler != SIG_DFL &&
        action->sa_handler != SIG_IGN) {
        __atomic_store_n(&handlers[signal], action->sa_sigaction, __ATOMIC_RELEASE);
        struct sigaction wrapped = *action;
        wrapped.sa_sigaction = repairTrapNumber;
        result = next(signal, &wrapped, previous);
    } else {
        result = next(signal, action, previous);
    }
    // The caller sees its own handler, never the wrapper.
    if (result == 0 && previous && (previous->sa_flags & SA_SIGINFO) &&
        previous->sa_sigaction == repairTrapNumber)
        previous->sa_sigaction = before;
    return result;
}

// The library is for the emulated loader only: programs it starts (the native wineserver)
// must not be asked to preload a 32-bit library.
__attribute__((constructor)) static void forgetPreload(void)
{
    unsetenv("LD_PRELOAD");
}
