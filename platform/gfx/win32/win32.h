// Shared helpers of the Win32 back end: text conversion, GDI+ start-up and the
// module-wide locks. Internal to platform/gfx/win32.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace gfx::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// Starts GDI+ once per module, on first use (never from DllMain); false when it
// cannot be started, in which case callers take their portable path.
bool gdiplusReady();

// The module (DLL or program) this code is linked into.
HINSTANCE moduleInstance();

// Holds a slim reader/writer lock (SRWLOCK_INIT) exclusively: the back end's module-wide
// locks need no set-up or clean-up. (Under the static mingw run-time of our DLLs a
// std::mutex leaves its lazily made implementation behind at every unload.)
class ExclusiveHold
{
public:
    explicit ExclusiveHold(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(&lock_); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SRWLOCK& lock_;
};

} // namespace gfx::win32
