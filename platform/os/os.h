// Operating-system services the suite calls, behind one portable interface.
// Back ends: win32/ (real Win32 calls) and posix/. Nothing above platform/ sees
// <windows.h> or POSIX headers.
#pragma once

#include "os/library.h"
#include "os/lock.h"
#include "os/paths.h"
#include "os/profile.h"
#include "os/resources.h"
#include "os/text.h"
#include "os/thread_word.h"
#include "os/ui.h"
