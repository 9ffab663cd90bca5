// Windows: every deliverable loaded and unloaded again and again, as a host that scans
// plug-ins or reopens projects does, with an instance opened, switched on, run,
// shown in a window (where there is a window station) and closed in each cycle. The
// process keeps neither memory nor thread-local storage slots from one cycle to the
// next; what the DLLs' static run-time takes at a load goes with the unload.
#include "os/library.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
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

TEST(Unload, EveryDeliverableLeavesNothingBehindAcrossLoadCycles)
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 500,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!parent)
        std::printf("no window station (run under xvfb-run): the editors stay closed\n");
    // What one cycle may leave is far below what was lost before: the run-time's
    // exception pool (73 kB at every unload, 18.5 kB on x86) and, for thread-safe
    // initialisation, a storage slot and about 1 kB. The allowance covers the heaps'
    // own growth.
    constexpr int kWarmUp = 2, kCycles = 6;
    constexpr long long kAllowedBytesPerCycle = 8192;
    // A 32-bit DLL registers its DWARF unwind tables with libgcc at every load, before
    // any of its own code runs, and that registration goes through winpthreads' one-time
    // initialisation, which takes a storage slot that winpthreads keeps in a variable of
    // its own and never frees: one slot per load that nothing in the DLL can give back.
    // 64-bit DLLs unwind through the system's tables and keep none.
    constexpr int kSlotsKeptPerLoad = sizeof(void*) == 4 ? 1 : 0;
    for (const char* path : kDeliverables) {
        SCOPED_TRACE(path);
        for (int i = 0; i < kWarmUp; ++i)
            cycle(path, parent);
        const long long bytesBefore = heapBytesInUse();
        const int slotsBefore = freeTlsSlots();
        for (int i = 0; i < kCycles; ++i)
            cycle(path, parent);
        EXPECT_LE(slotsBefore - freeTlsSlots(), kSlotsKeptPerLoad * kCycles)
            << "thread-local storage slots kept after unloading";
        EXPECT_LT(heapBytesInUse() - bytesBefore, kAllowedBytesPerCycle * kCycles)
            << "bytes kept after unloading";
    }
    if (parent)
        DestroyWindow(parent);
}

} // namespace
