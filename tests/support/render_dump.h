// Cross-build identity checks: a dump program renders fixed cases and writes their bytes;
// the Linux and Windows builds must write identical files. renderDumpMain gives every such
// program the same command line: "<out.bin>" writes, "--compare a b" names the first
// case and byte where two dumps differ.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct DumpCase {
    std::string name;
    std::function<std::vector<unsigned char>()> render;
};

template <typename T> void appendBytes(std::vector<unsigned char>& out, const std::vector<T>& values)
{
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    out.insert(out.end(), p, p + values.size() * sizeof(T));
}

template <typename T> std::vector<unsigned char> asBytes(const std::vector<T>& values)
{
    std::vector<unsigned char> out;
    appendBytes(out, values);
    return out;
}

int renderDumpMain(int argc, char** argv, const std::vector<DumpCase>& cases);

} // namespace testsupport
