// Every float through the single-precision functions against glibc's long double ones:
// the largest error in ulps, where it occurs, how many results are not the correctly
// rounded float, and how near the reference comes to a point halfway between two floats
// (the count is sound while that stays above the reference's own error, 2^-39 ulp). Too
// slow for the test run (minutes per function); run it after changing a kernel:
//   fpmath_sweep [function ...]     (default: all; pow sweeps x for fixed exponents and
//                                    y for fixed bases)
#include "platform/math/fpmath.h"
#include "tests/platform/math/ulp_error.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using fpmtest::LD;

struct Worst {
    double ulps = 0.0;
    std::uint32_t at = 0;
    std::uint64_t incorrect = 0;
    double closest = 1e30; // of the reference to a halfway point, in ulps
    std::uint32_t closestAt = 0;

    void add(std::uint32_t b, double error, double halfway)
    {
        if (error > 0.5)
            ++incorrect;
        if (error > ulps)
            ulps = error, at = b;
        if (halfway < closest)
            closest = halfway, closestAt = b;
    }
};

// A result against its reference: the error in ulps and the reference's distance from a
// halfway point.
struct Judged {
    double error, halfway;
};

Judged judge(float got, LD ref)
{
    return {fpmtest::ulpError(got, ref), fpmtest::halfwayDistance(ref)};
}

float fromBits(std::uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Runs check(bits), a Judged, for every 32-bit pattern on four cores (the machine is
// shared) and merges the results.
template <typename Check> Worst sweepAllFloats(Check check)
{
    constexpr std::uint64_t kChunk = 1 << 20;
    std::atomic<std::uint64_t> next{0};
    std::mutex lock;
    Worst total;
    auto work = [&] {
        Worst w;
        for (std::uint64_t start; (start = next.fetch_add(kChunk)) < (std::uint64_t(1) << 32);)
            for (std::uint64_t b = start; b < start + kChunk; ++b) {
                const Judged j = check(static_cast<std::uint32_t>(b));
                w.add(static_cast<std::uint32_t>(b), j.error, j.halfway);
            }
        const std::lock_guard<std::mutex> hold(lock);
        total.incorrect += w.incorrect;
        if (w.ulps > total.ulps)
            total.ulps = w.ulps, total.at = w.at;
        if (w.closest < total.closest)
            total.closest = w.closest, total.closestAt = w.closestAt;
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return total;
}

void report(const std::string& name, const Worst& w)
{
    std::printf("%-24s max %.6f ulp at %a (0x%08" PRIx32 "), %" PRIu64 " results not correctly rounded;"
                " reference at least 2^%.1f ulp from a halfway point (at %a)\n",
                name.c_str(), w.ulps, fromBits(w.at), w.at, w.incorrect, std::log2(w.closest),
                fromBits(w.closestAt));
    std::fflush(stdout);
}

struct Unary {
    const char* name;
    float (*f)(float);
    LD (*ref)(LD);
};

const Unary kUnary[] = {
    {"exp", fpm::exp, expl},    {"exp2", fpm::exp2, exp2l},    {"log", fpm::log, logl},
    {"log2", fpm::log2, log2l}, {"log10", fpm::log10, log10l}, {"sin", fpm::sin, sinl},
    {"cos", fpm::cos, cosl},    {"tan", fpm::tan, tanl},       {"tanh", fpm::tanh, tanhl},
    {"sinh", fpm::sinh, sinhl}, {"cosh", fpm::cosh, coshl},
};

// The effects' laws (a cube root, a time constant's base) and a few more; base 2 is
// exp2 to the bit.
const float kExponents[] = {0.33333334f, 2.5f, -1.7f};
const float kBases[] = {0.01f, 10.0f};

} // namespace

int main(int argc, char** argv)
{
    auto wanted = [&](const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        return false;
    };
    for (const Unary& u : kUnary)
        if (wanted(u.name))
            report(u.name, sweepAllFloats([&](std::uint32_t b) {
                       const float x = fromBits(b);
                       return judge(u.f(x), u.ref(x));
                   }));
    if (!wanted("pow"))
        return 0;
    for (float y : kExponents)
        report("pow(x, " + std::to_string(y) + ")", sweepAllFloats([&](std::uint32_t b) {
                   const float x = fromBits(b);
                   return judge(fpm::pow(x, y), powl(x, y));
               }));
    for (float x : kBases)
        report("pow(" + std::to_string(x) + ", y)", sweepAllFloats([&](std::uint32_t b) {
                   const float y = fromBits(b);
                   return judge(fpm::pow(x, y), powl(x, y));
               }));
    return 0;
}
