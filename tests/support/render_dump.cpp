// The shared command line of the cross-build dump programs: write, or compare two dumps.
#include "render_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// Each case is stored as its byte count (4 bytes, little-endian) and its bytes.
void putCount(std::FILE* f, std::uint32_t n)
{
    // Little-endian: 300 (0x12C) is written as 2C 01 00 00.
    const unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    std::fwrite(b, 1, 4, f);
}

// `ok` reports only whether the file opened. Reading stops at the first `fread` that returns 0,
// whether at the end of the file or on an error.
std::vector<unsigned char> readAll(const char* path, bool& ok)
{
    std::vector<unsigned char> data;
    std::FILE* f = std::fopen(path, "rb");
    ok = f != nullptr;
    if (!f)
        return data;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// Splits a dump into its records; false when the file is not a whole number of records.
bool split(const std::vector<unsigned char>& data, std::vector<std::vector<unsigned char>>& records)
{
    // Records are appended to `records`, which is not cleared. An empty file gives true with no
    // records. A count with fewer bytes after it, or 1 to 3 stray trailing bytes, gives false.
    size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 4)
            return false;
        // The fourth byte is widened to `uint32_t` before the 24-bit shift, because an `unsigned
        // char` promotes to `int` and could shift into the sign bit.
        const std::uint32_t n = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                (static_cast<std::uint32_t>(data[at + 3]) << 24);
        at += 4;
        // Compares the bytes left against `n` instead of computing `at + n`, so a huge count
        // cannot wrap around.
        if (data.size() - at < n)
            return false;
        records.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                             data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return true;
}

// Returns 0 when identical and 1 otherwise. Sizes are checked before bytes, and the report names
// only the first case that differs.
int compare(const char* pathA, const char* pathB, const std::vector<DumpCase>& cases)
{
    bool okA = false, okB = false;
    const auto a = readAll(pathA, okA), b = readAll(pathB, okB);
    std::vector<std::vector<unsigned char>> ra, rb;
    if (!okA || !okB || !split(a, ra) || !split(b, rb)) {
        std::fprintf(stderr, "cannot read both dumps as whole records: %s, %s\n", pathA, pathB);
        return 1;
    }
    // Records match cases by position, so both counts must equal the number of cases for the names
    // to label the right records.
    if (ra.size() != cases.size() || rb.size() != cases.size()) {
        std::fprintf(stderr, "expected %zu cases, found %zu and %zu\n", cases.size(), ra.size(), rb.size());
        return 1;
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        if (ra[c].size() != rb[c].size()) {
            std::fprintf(stderr, "\"%s\": %zu and %zu bytes\n", cases[c].name.c_str(), ra[c].size(),
                         rb[c].size());
            return 1;
        }
        for (size_t i = 0; i < ra[c].size(); ++i) {
            if (ra[c][i] != rb[c][i]) {
                std::fprintf(stderr, "\"%s\": first difference at byte %zu\n", cases[c].name.c_str(), i);
                return 1;
            }
        }
    }
    // `a.size()` counts the whole file, including each record's 4-byte count.
    std::printf("%zu cases, %zu bytes: identical\n", cases.size(), a.size());
    return 0;
}

} // namespace

// Exit status is 2 for bad usage, 1 for any read, compare or write failure, and 0 otherwise. The
// order of `cases` fixes the order of records in the file.
int renderDumpMain(int argc, char** argv, const std::vector<DumpCase>& cases)
{
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
        return compare(argv[2], argv[3], cases);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bin> | --compare <a.bin> <b.bin>\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const DumpCase& c : cases) {
        const std::vector<unsigned char> bytes = c.render();
        putCount(f, static_cast<std::uint32_t>(bytes.size()));
        // After a failed write, `ok` stays false and later `fwrite` calls are skipped by the `&&`.
        // The remaining cases are still rendered and their counts still written.
        ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    // `fclose` comes first in the `&&`, so it always runs, and a failure to flush on close is
    // reported too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "write to %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}

} // namespace testsupport
