// A small stand-in for libFuzzer where the compiler has none (gcc): runs a fuzz
// target on its seeds and on random mutations of them (bit flips, bytes set to
// 0/0x7F/0x80/0xFF, 32-bit fields set to edge values, truncation, extension, a
// duplicated piece), with a fixed seed and a fixed number of runs.
//   <target> [-runs=N] [-seed=S] <seed folder>...     (and --write-seeds=DIR)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Both entry points are defined by the fuzz target linked with this driver; Initialize gets argc
// and argv by pointer.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// Applies one to four random edits in place. No edit writes byte 0 of a non-empty input, because
// the targets read that byte as a selector; only appending can change an input of at most one
// byte.
void Mutate(Bytes& b, std::mt19937& rng)
{
    // Returns 0 for n of 0 instead of taking a remainder by zero; otherwise a value in 0..n-1.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        // Byte 0 selects the reader: leave it alone.
        const size_t body = b.size() > 1 ? b.size() - 1 : 0;
        switch (rng() % 8) {
        case 0:
            if (body)
                b[1 + pick(body)] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (body) {
                static const uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF};
                b[1 + pick(body)] = values[rng() % 4];
            }
            break;
        case 2:
            // A four-byte field needs a body of at least 4. at ranges over 1..body-3, so the last
            // byte written is at most index body, the input's last: for 9 bytes, body is 8 and at
            // falls in 1..5.
            if (body >= 4) {
                static const uint32_t edges[] = {0,          1,          0x7FFFFFFF, 0x80000000,
                                                 0xFFFFFFFF, 0xFFFFFFF8, 488,        480};
                const uint32_t v = edges[rng() % 8];
                const size_t at = 1 + pick(body - 3);
                // The value goes in big- or little-endian order, chosen at random.
                const bool big = rng() % 2;
                for (int i = 0; i < 4; ++i)
                    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
            }
            break;
        case 3:
            // Truncates to between 1 and body bytes, so byte 0 stays.
            if (body)
                b.resize(1 + pick(body));
            break;
        case 4: {
            // Appends 1 to 64 random bytes; this is the only case that does anything when the body
            // is empty.
            const size_t n = 1 + pick(64);
            for (size_t i = 0; i < n; ++i)
                b.push_back(static_cast<uint8_t>(rng()));
            break;
        }
        case 5:
            if (body) {
                const size_t from = 1 + pick(body);
                // from is 1..size-1 and n is 1..min(size-from, 512), so the piece lies inside the
                // input: for 10 bytes and from 7, n is 1..3. The piece is copied out first because
                // inserting a range of a vector into itself is not allowed.
                const size_t n = 1 + pick(std::min<size_t>(b.size() - from, 512));
                const Bytes piece(b.begin() + static_cast<long>(from),
                                  b.begin() + static_cast<long>(from + n));
                b.insert(b.begin() + static_cast<long>(1 + pick(body)), piece.begin(), piece.end());
            }
            break;
        case 6:
            // Writes a line break or '=', the characters that split lines and keys in text formats
            // such as the INI file.
            if (body)
                b[1 + pick(body)] = static_cast<uint8_t>(rng() % 2 ? '\n' : '=');
            break;
        default:
            if (body)
                b[1 + pick(body)] = static_cast<uint8_t>(rng());
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Called before any flag is parsed, so the target can act on or rewrite the command line
    // first.
    LLVMFuzzerInitialize(&argc, &argv);
    long runs = 100000;
    unsigned seed = 1;
    std::vector<Bytes> seeds;
    // Flags are read in order; other arguments starting with '-' are skipped, and every other
    // argument is a folder whose entries are each read whole as one seed. A malformed number makes
    // stol or stoul throw.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            runs = std::stol(arg.substr(6));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = static_cast<unsigned>(std::stoul(arg.substr(6)));
        } else if (arg[0] != '-') {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                std::ifstream in(entry.path(), std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 2;
    }
    std::mt19937 rng(seed);
    // Each seed runs once unmutated before any mutation.
    for (const Bytes& s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    // One generator picks the seed and drives Mutate, so the same -seed value and the same seed
    // list replay the same inputs; a negative -runs runs none.
    for (long r = 0; r < runs; ++r) {
        Bytes input = seeds[rng() % seeds.size()];
        Mutate(input, rng);
        // Kept where a crash leaves it, so the input can be found again.
        std::ofstream("crash-candidate", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Reached only when every run returned, so a leftover crash-candidate file holds the input of
    // the run that did not.
    std::remove("crash-candidate");
    std::printf("Done %ld runs\n", runs);
    return 0;
}
