// Shared pieces of the fuzz targets: a private scratch folder for inputs that must be
// files, the seed-writing mode, and a check that stops the run with a message.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;

// A fault the sanitizers cannot see (changed state, a refused input half applied):
// libFuzzer keeps the input that caused it.
inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A folder of this process, removed at exit.
inline const fs::path& Scratch()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("suite-fuzz-" + std::to_string(getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch(), ignored);
        });
        return p;
    }();
    return folder;
}

inline void WriteFile(const fs::path& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// "--write-seeds=DIR" (libFuzzer leaves flags with two dashes alone): the target
// writes its seed inputs, made by our own writers, into DIR and the program ends.
template <class WriteSeeds> void HandleSeedFlag(int* argc, char*** argv, WriteSeeds writeSeeds)
{
    constexpr std::string_view flag = "--write-seeds=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view arg = (*argv)[i];
        if (arg.substr(0, flag.size()) != flag)
            continue;
        const fs::path folder(arg.substr(flag.size()));
        fs::create_directories(folder);
        int n = 0;
        writeSeeds([&](uint8_t selector, std::string_view bytes) {
            std::vector<uint8_t> seed{selector};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            WriteFile(folder / ("seed-" + std::to_string(n++)), seed.data(), seed.size());
        });
        std::printf("%d seeds written to %s\n", n, folder.c_str());
        std::exit(0);
    }
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fuzz
