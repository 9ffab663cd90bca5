// Temporary folders and whole-file helpers for the operating-system tests.
#pragma once

#include "os/text.h"
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace ostest {

namespace fs = std::filesystem;

using testsupport::listTree;
using testsupport::readBytes;
using testsupport::TempFolder;
using testsupport::WorkingFolder;
using testsupport::writeBytes;

// The path in the system's narrow encoding, as the narrow os:: calls take it.
inline std::string narrow(const fs::path& p)
{
#if defined(_WIN32)
    return os::wideToNarrow(p.wstring());
#else
    return p.string();
#endif
}

// The path as the wide os:: calls take it (on POSIX without the C++ library's
// locale-bound conversion, which fails on non-ASCII names in the "C" locale).
inline std::wstring wide(const fs::path& p)
{
#if defined(_WIN32)
    return p.wstring();
#else
    return os::narrowToWide(p.string());
#endif
}

inline fs::path fromWide(const std::wstring& w)
{
#if defined(_WIN32)
    return fs::path(w);
#else
    return fs::path(os::wideToNarrow(w));
#endif
}

inline std::string utf8(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

} // namespace ostest
