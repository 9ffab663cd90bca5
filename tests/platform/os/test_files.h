// Temporary folders and whole-file helpers for the operating-system tests.
#pragma once

#include "os/text.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace ostest {

namespace fs = std::filesystem;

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

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder
{
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() /
                ("suite_os_" + std::to_string(stamp) + "_" + std::to_string(counter.fetch_add(1)));
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline void writeBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace ostest
