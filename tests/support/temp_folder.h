// A fresh folder under the system's temporary folder for one test, removed with its
// contents, a listing of such a folder, the working folder moved for a while, the tests'
// own application-data folder, and whole-file reads and writes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace testsupport {

// Removes a folder with everything in it, however deep; what cannot go stays.
void removeTree(const std::filesystem::path& path);

// Every file and folder under root, however deep, as generic UTF-8 paths relative to it.
std::set<std::string> listTree(const std::filesystem::path& root);

// The process's working folder moved for one scope, where a relative name would land.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~WorkingFolder() { std::filesystem::current_path(was_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path was_ = std::filesystem::current_path();
};

class TempFolder
{
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("suite_test_" + std::to_string(stamp) + "_" + std::to_string(counter.fetch_add(1)));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { removeTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// On Linux the application-data folder is $XDG_DATA_HOME: pointing it at an empty
// folder of this process's own keeps a user's settings and presets out of the tests.
// The folder goes when the process ends. (Windows tests use the account's folder.)
inline void isolateAppData()
{
#if !defined(_WIN32)
    static const TempFolder folder;
    static const bool done = setenv("XDG_DATA_HOME", folder.path().c_str(), 1) == 0;
    (void)done;
#endif
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
