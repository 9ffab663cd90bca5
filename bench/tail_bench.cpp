// The effects' tails into silence: every block of an effect timed as loud noise stops and
// zeros follow, and again as a floor of 1e-37 follows; the worst tail block against the
// effect's median noise block. A recursion that decays into subnormal numbers shows as
// tail blocks many times dearer than noise. Timings only: nothing passes or fails here.
//
//   tail_bench [--against REF_PLUGINS_DIR] PLUGIN.so...
//
// Each plug-in runs its sequence several times on fresh instances and each block keeps
// its fastest time, which leaves out what the machine did meanwhile; with --against, the
// same-named plug-in of the earlier build runs in the same rounds, interleaved.
#include "os/library.h"
#include "vst2_abi.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;
constexpr int kNoiseBlocks = 100;
constexpr int kTailBlocks = 1500; // 8 s: long enough for the reverb and the delays to die away
constexpr int kRounds = 3;
constexpr float kFloor = 1e-37f;
// The budget: a tail block within this many noise blocks, or within this share of its
// own duration.
constexpr double kRatioBudget = 4.0;
constexpr double kShareBudget = 0.01;

VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Microseconds of each block of one run: noise, zeros, noise, the floor.
struct Run {
    std::vector<double> noise, zeros, floor;
};

class Effect
{
public:
    explicit Effect(const std::string& path)
    {
        if (!library.open(path))
            return;
        auto entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
        e = entry ? entry(quietHost) : nullptr;
        if (!e)
            return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, kRate);
        dispatch(effSetBlockSize, kBlock);
        dispatch(effMainsChanged, 1);
    }
    ~Effect()
    {
        if (e) {
            dispatch(effMainsChanged, 0);
            dispatch(effClose);
        }
    }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    bool isOpen() const { return e != nullptr; }
    int inputs() const { return e->numInputs; }

    // One block of every input set to `fill(frame, channel)`, timed.
    template <class Fill> double block(std::uint64_t first, Fill&& fill)
    {
        const int channels = std::max(e->numInputs, 2);
        buffers.assign(static_cast<std::size_t>(channels + 2) * kBlock, 0.0f);
        std::vector<float*> in, out;
        for (int c = 0; c < channels; ++c) {
            float* p = &buffers[static_cast<std::size_t>(c) * kBlock];
            for (int i = 0; i < kBlock; ++i)
                p[i] = fill(first + static_cast<std::uint64_t>(i), c);
            in.push_back(p);
        }
        for (int c = 0; c < 2; ++c)
            out.push_back(&buffers[static_cast<std::size_t>(channels + c) * kBlock]);
        const auto start = std::chrono::steady_clock::now();
        e->processReplacing(e, in.data(), out.data(), kBlock);
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::micro>(end - start).count();
    }

private:
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return e->dispatcher(e, opcode, 0, value, ptr, opt);
    }

    os::Library library;
    AEffect* e = nullptr;
    std::vector<float> buffers;
};

// Loud noise, the same for every run: xorshift, the right channel and the sidechain
// pair other draws of it.
float noise(std::uint64_t frame, int channel)
{
    std::uint32_t s =
        static_cast<std::uint32_t>(frame * 4 + static_cast<std::uint64_t>(channel)) * 2654435761u;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s / 4294967295.0 * 1.8 - 0.9);
}

bool runOnce(const std::string& path, Run& run)
{
    Effect fx(path);
    if (!fx.isOpen())
        return false;
    std::uint64_t at = 0;
    const auto blocks = [&](std::vector<double>& times, int count, auto&& fill) {
        for (int b = 0; b < count; ++b, at += kBlock)
            times.push_back(fx.block(at, fill));
    };
    std::vector<double> scratch;
    blocks(run.noise, kNoiseBlocks, noise);
    blocks(run.zeros, kTailBlocks, [](std::uint64_t, int) { return 0.0f; });
    blocks(scratch, kNoiseBlocks, noise);
    blocks(run.floor, kTailBlocks, [](std::uint64_t f, int c) { return noise(f, c) * kFloor / 0.9f; });
    return true;
}

// Each block's fastest time over the rounds.
void keepFastest(Run& best, const Run& run)
{
    const auto keep = [](std::vector<double>& kept, const std::vector<double>& times) {
        if (kept.empty())
            kept = times;
        for (std::size_t i = 0; i < kept.size() && i < times.size(); ++i)
            kept[i] = std::min(kept[i], times[i]);
    };
    keep(best.noise, run.noise);
    keep(best.zeros, run.zeros);
    keep(best.floor, run.floor);
}

struct Summary {
    double medianNoise = 0, worstZeros = 0, worstFloor = 0;
    bool ok = false;
};

Summary summarise(const Run& best)
{
    Summary s;
    // The first blocks warm the caches and the effect's laws.
    std::vector<double> noise(best.noise.begin() + 10, best.noise.end());
    std::nth_element(noise.begin(), noise.begin() + static_cast<long>(noise.size() / 2), noise.end());
    s.medianNoise = noise[noise.size() / 2];
    s.worstZeros = *std::max_element(best.zeros.begin(), best.zeros.end());
    s.worstFloor = *std::max_element(best.floor.begin(), best.floor.end());
    const double blockMicros = kBlock / kRate * 1e6;
    const auto within = [&](double worst) {
        return worst <= kRatioBudget * s.medianNoise || worst <= kShareBudget * blockMicros;
    };
    s.ok = within(s.worstZeros) && within(s.worstFloor);
    return s;
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void print(const char* label, const std::string& name, const Summary& s)
{
    std::printf("%-22s %-5s %8.1f %9.1f %6.1fx %9.1f %6.1fx  %s\n", name.c_str(), label, s.medianNoise,
                s.worstZeros, s.worstZeros / s.medianNoise, s.worstFloor, s.worstFloor / s.medianNoise,
                s.ok ? "within" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    std::string against;
    std::vector<std::string> plugins;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc)
            against = argv[++i];
        else
            plugins.emplace_back(argv[i]);
    }
    if (plugins.empty()) {
        std::fprintf(stderr, "usage: tail_bench [--against REF_PLUGINS_DIR] PLUGIN...\n");
        return 2;
    }
    std::printf("48 kHz, blocks of %d (%.0f us); microseconds per block, each block's best of %d rounds;\n"
                "within: the worst tail block at most %.0fx the median noise block or under %.0f%% of the "
                "block's time\n",
                kBlock, kBlock / kRate * 1e6, kRounds, kRatioBudget, kShareBudget * 100);
    std::printf("%-22s %-5s %8s %9s %7s %9s %7s\n", "plug-in", "build", "noise", "zeros", "", "1e-37", "");
    int failures = 0;
    for (const std::string& path : plugins) {
        const std::string ref = against.empty() ? "" : against + "/" + nameOf(path);
        Run best, bestRef;
        bool loaded = true, refLoaded = !ref.empty();
        for (int round = 0; round < kRounds; ++round) {
            Run run, runRef;
            loaded = loaded && runOnce(path, run);
            if (loaded)
                keepFastest(best, run);
            refLoaded = refLoaded && runOnce(ref, runRef);
            if (refLoaded)
                keepFastest(bestRef, runRef);
        }
        if (!loaded) {
            std::fprintf(stderr, "%s: cannot be loaded\n", path.c_str());
            ++failures;
            continue;
        }
        if (refLoaded)
            print("ref", nameOf(path), summarise(bestRef));
        print("this", nameOf(path), summarise(best));
    }
    return failures ? 1 : 0;
}
