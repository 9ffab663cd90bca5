// Windows: every deliverable loaded and unloaded again and again, bare as a host that
// scans plug-ins does, and as a host that reopens projects does, with an instance
// opened, switched on, run, shown in a window (where there is a window station) and
// closed in each cycle. The process keeps neither memory nor thread-local storage slots
// from one cycle to the next; what the DLLs' static run-time takes at a load goes with
// the unload.
#include "os/library.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kDeliverables[] = {
#include "deliverables.inc"
};

VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Bytes in use in every heap of the process (the C run-time's included).
long long heapBytesInUse()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    long long total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry{};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += static_cast<long long>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return total;
}

// Thread-local storage slots still free (a process has 1088; the counting gives them
// back).
int freeTlsSlots()
{
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    for (DWORD slot : taken)
        TlsFree(slot);
    return static_cast<int>(taken.size());
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// One host's cycle: load, open, run a few blocks, the editor in the window, close,
// unload.
void cycle(const std::string& path, HWND parent)
{
    os::Library library;
    ASSERT_TRUE(library.open(path)) << library.error();
    auto entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    AEffect* e = entry(quietHost);
    ASSERT_NE(e, nullptr);
    auto dispatch = [e](VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return e->dispatcher(e, opcode, 0, value, ptr, opt);
    };
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 512);
    dispatch(effMainsChanged, 1);
    std::vector<float> buffers(4 * 512, 0.01f);
    float* io[4] = {&buffers[0], &buffers[512], &buffers[1024], &buffers[1536]};
    for (int block = 0; block < 4; ++block)
        e->processReplacing(e, io, io, 512);
    dispatch(effMainsChanged, 0);
    if (parent && (e->flags & effFlagsHasEditor)) {
        EXPECT_EQ(dispatch(effEditOpen, 0, parent), 1);
        dispatch(effEditIdle);
        pump();
        dispatch(effEditClose);
        pump();
    }
    dispatch(effClose);
}

// A bare cycle, as a host's plug-in scan makes: load and unload, nothing called.
void bareCycle(const std::string& path)
{
    os::Library library;
    ASSERT_TRUE(library.open(path)) << library.error();
}

struct Kept {
    int slots;
    long long bytes;
};

// What the cycles leave in the process: storage slots taken and heap bytes in use after
// them, against before them. A few cycles first make what the host itself sets up at
// first use and keeps (the window's and the system's caches); the slot count comes
// first, as its first run makes this thread's table of slots past the 64th (4 kB, 8 kB
// on x64), which the thread keeps.
template <typename Cycle> Kept keptAcross(int cycles, Cycle cycle)
{
    constexpr int kWarmUp = 2;
    for (int i = 0; i < kWarmUp; ++i)
        cycle();
    const int slotsBefore = freeTlsSlots();
    const long long bytesBefore = heapBytesInUse();
    for (int i = 0; i < cycles; ++i)
        cycle();
    return {slotsBefore - freeTlsSlots(), heapBytesInUse() - bytesBefore};
}

TEST(Unload, EveryDeliverableLeavesNothingBehindAcrossLoadCycles)
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 500,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!parent)
        std::printf("no window station (run under xvfb-run): the editors stay closed\n");
    // Once warm, the host's own heap use comes back to the byte after every cycle, but
    // for one block of a pointer's size that a process keeps now and then in its first
    // cycles (about every third run). Over 16 cycles a cycle that keeps anything, a single
    // byte included, comes to more than that (a 32-bit DLL whose unwind registration went
    // through winpthreads kept a slot and 352 bytes at every load, an editor that drew
    // text 8 bytes, 16 on x64).
    constexpr int kCycles = 16;
    for (const char* path : kDeliverables) {
        SCOPED_TRACE(path);
        const Kept bare = keptAcross(kCycles, [&] { bareCycle(path); });
        const Kept hosted = keptAcross(kCycles, [&] { cycle(path, parent); });
        for (const auto& [kind, kept] : {std::pair{"bare load and unload", bare}, {"host's cycle", hosted}}) {
            EXPECT_EQ(kept.slots, 0) << "thread-local storage slots kept after " << kCycles << " of " << kind;
            EXPECT_LT(kept.bytes, kCycles) << "bytes kept after " << kCycles << " of " << kind;
        }
    }
    if (parent)
        DestroyWindow(parent);
}

} // namespace
