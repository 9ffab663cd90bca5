// Runs under qemu-i386-static with the guest library of tools/wine32-qemu preloaded and
// checks that the guest sees what a kernel with 32-bit user mode gives: MAP_FIXED_NOREPLACE
// that never lands elsewhere, unaligned mmap offsets refused, and the processor's trap
// number in the signal frame of each kind of fault.
#define _GNU_SOURCE
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
// The Linux flag value, for C library headers that do not define it.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

// The i386 page size; every alignment case below depends on it.
enum { kPage = 4096 };

static int passed, failed;

// Counts results instead of stopping, so one run reports every failing check; main turns the
// failure count into the exit status.
static void check(int ok, const char* what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

static void testNoReplace(void)
{
    // Two pages are mapped and a marker is written to the first; the refused map below must leave
    // that marker intact.
    char* taken = mmap(NULL, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    check(taken != MAP_FAILED, "an anonymous map");
    taken[0] = 42;
    // The second page is given back, so it is free and its address known.
    munmap(taken + kPage, kPage);

    // errno is cleared first so that a value left from an earlier call cannot satisfy the check.
    errno = 0;
    void* clash = mmap(taken, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    check(clash == MAP_FAILED && errno == EEXIST, "MAP_FIXED_NOREPLACE over a mapped page fails with EEXIST");
    check(taken[0] == 42, "the mapped page keeps its content");

    // The freed second page is known to be empty, so the call must return exactly that address.
    void* freePage = mmap(taken + kPage, kPage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    check(freePage == taken + kPage, "MAP_FIXED_NOREPLACE on a free page lands exactly there");

    errno = 0;
    // An address one byte past a page boundary cannot be honoured exactly, so the call must fail
    // rather than round.
    void* unaligned =
        mmap(taken + 1, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    check(unaligned == MAP_FAILED && errno == EINVAL, "MAP_FIXED_NOREPLACE at an unaligned address fails");
}

static void testFileOffsets(void)
{
    char path[] = "/tmp/wine32-qemu-guest-XXXXXX";
    int fd = mkstemp(path);
    check(fd >= 0, "a scratch file");
    // Unlinked at once, so the file disappears when the descriptor is closed, even after failed
    // checks.
    unlink(path);
    static char contents[2 * kPage];
    // The two pages hold different bytes, so a mapping shows which page of the file it came from.
    memset(contents, 'a', kPage);
    memset(contents + kPage, 'b', kPage);
    check(write(fd, contents, sizeof contents) == (ssize_t)sizeof contents, "the scratch file is written");

    errno = 0;
    // Offsets of 100 and kPage + 1 are both off a page boundary, one passed through each call.
    void* unaligned = mmap(NULL, kPage, PROT_READ, MAP_PRIVATE, fd, 100);
    check(unaligned == MAP_FAILED && errno == EINVAL, "an offset off a page boundary is refused with EINVAL");
    errno = 0;
    void* unaligned64 = mmap64(NULL, kPage, PROT_READ, MAP_PRIVATE, fd, (off64_t)kPage + 1);
    check(unaligned64 == MAP_FAILED && errno == EINVAL, "mmap64 refuses an unaligned offset too");

    const char* second = mmap64(NULL, kPage, PROT_READ, MAP_PRIVATE, fd, (off64_t)kPage);
    check(second != MAP_FAILED && second[0] == 'b' && second[kPage - 1] == 'b',
          "an aligned offset maps that page of the file");
    close(fd);
}

static sigjmp_buf resume;
// volatile because the handler writes these and they are read after siglongjmp leaves the handler.
static volatile int seenSignal;
static volatile long seenTrap;

// Takes the trap number from the i386 registers in the signal frame, then jumps back into provoke,
// so the faulting instruction is never resumed.
static void recordFault(int signal, siginfo_t* info, void* context)
{
    (void)info;
    seenSignal = signal;
    seenTrap = ((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO];
    siglongjmp(resume, 1);
}

// Runs one faulting function and returns once its signal has been recorded.
static void provoke(void (*fault)(void))
{
    seenSignal = 0;
    // Reset before each case so a value from the previous fault cannot pass; -2 matches no
    // expected trap.
    seenTrap = -2;
    // sigsetjmp returns 0 on the first pass and runs the fault. The handler's siglongjmp comes
    // back here with 1, restoring the saved signal mask.
    if (!sigsetjmp(resume, 1))
        fault();
}

static void readUnmapped(void)
{
    // A low address expected to be unmapped; the volatile pointer stops the compiler from dropping
    // the read.
    volatile int* volatile nowhere = (volatile int*)16;
    (void)*nowhere;
}
static void invalidOpcode(void)
{
    __asm__ volatile("ud2");
}
static void privilegedInstruction(void)
{
    __asm__ volatile("hlt");
}
static void breakpoint(void)
{
    __asm__ volatile("int3");
}
static void divideByZero(void)
{
    // ecx is zeroed and then used as the divisor; the clobber list tells the compiler that eax,
    // ecx and edx change.
    __asm__ volatile("xorl %%ecx, %%ecx\n\tdivl %%ecx" ::: "eax", "ecx", "edx");
}

static void testTrapNumbers(void)
{
    // Expected x86 exception numbers: 14 page fault, 6 invalid opcode, 13 general protection (hlt
    // outside ring 0), 3 breakpoint and 0 divide error.
    static const struct {
        const char* name;
        void (*fault)(void);
        int signal;
        long trap;
    } cases[] = {
        {"read of an unmapped page", readUnmapped, SIGSEGV, 14},
        {"invalid opcode", invalidOpcode, SIGILL, 6},
        {"privileged instruction", privilegedInstruction, SIGSEGV, 13},
        {"breakpoint", breakpoint, SIGTRAP, 3},
        {"integer division by zero", divideByZero, SIGFPE, 0},
    };
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = recordFault;
    // SA_NODEFER leaves the signal unblocked inside the handler, which exits by siglongjmp before
    // the next case raises a signal again.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    const int signals[] = {SIGSEGV, SIGILL, SIGTRAP, SIGFPE};
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i)
        sigaction(signals[i], &action, NULL);

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        provoke(cases[i].fault);
        char what[128];
        snprintf(what, sizeof what, "%s: signal %d trap %ld (expected signal %d trap %ld)", cases[i].name,
                 seenSignal, seenTrap, cases[i].signal, cases[i].trap);
        check(seenSignal == cases[i].signal && seenTrap == cases[i].trap, what);
    }

    // Asking for the current action gives back the program's own handler.
    struct sigaction current;
    sigaction(SIGSEGV, NULL, &current);
    check(current.sa_sigaction == recordFault, "sigaction reports the handler the program installed");
}

int main(void)
{
    testNoReplace();
    testFileOffsets();
    testTrapNumbers();
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
