// Shared helpers of the Win32 back end: text conversion and GDI+ start-up.
// Internal to platform/gfx/win32.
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

} // namespace gfx::win32
