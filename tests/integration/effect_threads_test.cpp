// Every effect deliverable with a second thread calling it while the audio thread runs,
// as a host's automation, the editor and a host's program calls do. Parameters cross
// threads as whole floats that the audio thread reads at frames and blocks, so a call can
// land anywhere in a block; what the audio thread makes of it must be what the same calls
// made between blocks make, at any frame boundary: no non-finite sample and no peak
// beyond theirs. Built with ThreadSanitizer, the same runs look for races on the effects'
// state instead of peaks.
#include "os/library.h"
#include "signals.h"
#include "temp_folder.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Deliverable {
    const char* name;
    const char* path;
};

const Deliverable kDeliverables[] = {
#include "effect_deliverables.inc"
};

constexpr float kSampleRate = 48000.0f;
constexpr int kBlockFrames = 256;
constexpr int kInputFrames = 1 << 16; // the noise loop every run plays
// Both kinds of run start alike, the settings heard and the smoothers all but settled,
// before the first call.
constexpr int kWarmUpFrames = 8192;
constexpr VstInt32 kMenuActionTag = 1000;
constexpr float kMenuInitialize = 3.0f;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer reports a race from the first blocks that have calls inside; at a tenth
// of the speed the runs stay short, and the peaks are the native build's to check.
constexpr bool kRacesOnly = true;
constexpr int kMinBlocks = 48;
constexpr int kMinBlocksWithCalls = 32;
#else
constexpr bool kRacesOnly = false;
// 2.7 s at 48 kHz. A call lands between two reads of one knob in a block's law in only a
// few blocks in a hundred (the bit crusher's whole-call path reads its Crush knob twice
// per block): 400 blocks with calls inside, in rounds (see concurrent), caught that in
// 1000 runs of 1000 on a loaded machine.
constexpr int kMinBlocks = 500;
constexpr int kMinBlocksWithCalls = 400;
#endif
constexpr int kRoundBlocks = 16; // blocks with one thread making the calls (see concurrent)

// Calls that land at random frames sample other sequences of values than any set of
// patterns between blocks: a knob's laws glide, resonate and refresh at their own times,
// so the largest peaks of the two kinds of run agree only within some spread. In 10,000
// runs of single parameters without a fault on a loaded machine, 4 went beyond 1.05 times
// their reference and none beyond 1.073; a law fed two values of one knob goes far beyond
// (the bit crusher pairing a 16-bit grid with a 1-bit step: 16383 against 0.5).
constexpr float kPeakMargin = 1.15f;

// Settings under which a parameter that the defaults leave silent is heard (a band's
// frequency with its gain at 0 dB, a compressor's ratio below its threshold) or a state
// is at work (the crusher's sample hold), set by name after the defaults.
struct Setting {
    const char* param;
    float value;
};
struct EffectSettings {
    const char* effect;
    std::vector<Setting> settings;
};
const EffectSettings kSettings[] = {
    {"Stripline_64",
     {{"HPFOn", 1},     {"HPFCut", 0.3f},    {"LPFOn", 1},      {"LPFCut", 0.7f},    {"EQOn", 1},
      {"LFGain", 0.7f}, {"LFQ", 0.3f},       {"LMFGain", 0.3f}, {"LMFQ", 0.6f},      {"HMFGain", 0.65f},
      {"HMFQ", 0.2f},   {"HFGain", 0.6f},    {"HFQ", 0.5f},     {"GateOn", 1},       {"GTThresh", 0.45f},
      {"CompOn", 1},    {"CPThresh", 0.55f}, {"CPRatio", 0.6f}, {"CPMakeup", 0.15f}, {"CPMix", 0.8f},
      {"LimitOn", 1},   {"LMThresh", 0.85f}}},
    {"Stripline2_64",
     {{"HPFOn", 1},     {"HPFCut", 0.3f},    {"LPFOn", 1},      {"LPFCut", 0.7f},    {"EQOn", 1},
      {"LFGain", 0.7f}, {"LFQ", 0.3f},       {"LMFGain", 0.3f}, {"LMFQ", 0.6f},      {"HMFGain", 0.65f},
      {"HMFQ", 0.2f},   {"HFGain", 0.6f},    {"HFQ", 0.5f},     {"GateOn", 1},       {"GTThresh", 0.45f},
      {"CompOn", 1},    {"CPThresh", 0.55f}, {"CPRatio", 0.6f}, {"CPMakeup", 0.15f}, {"CPMix", 0.8f}}},
    {"Tonebank_64",
     {{"LFGain", 0.8f},
      {"LFQ", 0.4f},
      {"LMFGain", 0.25f},
      {"LMFQ", 0.7f},
      {"HMFGain", 0.7f},
      {"HMFQ", 0.2f},
      {"HFGain", 0.35f},
      {"HFQ", 0.5f}}},
    {"Deckbank_64", {{"GainLo", 0.8f}, {"GainMid", 0.3f}, {"GainHi", 0.9f}}},
    {"Seesaw_64", {{"Gain", 0.9f}}},
    {"Twinsieve_64", {{"HPFCut", 0.3f}, {"HPFRes", 0.7f}, {"LPFCut", 0.6f}, {"LPFRes", 0.5f}}},
    {"Sibilo_64", {{"Thresh", 0.6f}, {"Amount", 0.8f}}},
    {"Squeezer_64", {{"Thresh", 0.45f}, {"Ratio", 0.6f}, {"Makeup", 0.1f}, {"Mix", 0.8f}}},
    {"Floorlift_64", {{"Thresh", 0.7f}, {"Ratio", 0.8f}}},
    {"Portcullis_64", {{"Thresh", 0.7f}, {"Hold", 0.15f}}},
    {"Ceiling_64", {{"Input", 0.7f}, {"Thresh", 0.85f}, {"Clip", 0.45f}}},
    {"Echoline_64", {{"L FBack", 0.6f}, {"R FBack", 0.45f}}},
    {"Slapback_64", {{"Feedback", 0.6f}, {"Width", 0.8f}}},
    {"Pulsator_64", {{"Depth", 0.9f}}},
    {"Swayer_64", {{"Width", 0.85f}}},
    {"Wobblebox_64", {{"Depth", 0.95f}, {"Cut", 0.7f}, {"Res", 0.75f}}},
    {"Tonesource_64", {{"Level", 0.6f}}},
    {"Grinder_64", {{"Decimate", 0.2f}}},
};

VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The effects' hard clip at +3 dBFS would hide how far beyond its reference a run goes:
// the settings file of the test's own application-data folder switches it off (effects
// that always clip still do).
void switchOffHardClip()
{
    static const bool done = [] {
        testsupport::isolateAppData();
        const std::filesystem::path folder =
            std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Marrowfen Software" / "Effects";
        std::filesystem::create_directories(folder);
        testsupport::writeBytes(folder / "Settings.txt", "enableHardClip=0\n");
        return true;
    }();
    (void)done;
}

// One call of the other thread: a parameter write (index 1000 is the preset menu's
// action) or a dispatcher opcode with its value.
struct Call {
    bool dispatch;
    VstInt32 index; // parameter or opcode
    float value;
};

// One instance, opened and switched on as a host does.
class Instance
{
public:
    explicit Instance(VstPluginMainProc entry) : effect(entry(quietHost))
    {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, kSampleRate);
        dispatch(effSetBlockSize, kBlockFrames);
        dispatch(effMainsChanged, 1);
    }
    ~Instance()
    {
        dispatch(effMainsChanged, 0);
        dispatch(effClose);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
    }
    void call(const Call& c)
    {
        if (c.dispatch)
            dispatch(c.index, static_cast<VstIntPtr>(c.value));
        else
            effect->setParameter(effect, c.index, c.value);
    }
    void process(float** inputs, float** outputs, int frames)
    {
        effect->processReplacing(effect, inputs, outputs, frames);
    }

private:
    AEffect* effect;
};

// What a run gave: the largest magnitude of either output and the count of non-finite
// samples.
struct Outcome {
    float peak = 0.0f;
    long nonFinite = 0;
};

// Noise at half scale on every input pin (the sidechain's too), played in a loop.
struct Input {
    std::vector<float> channels[4];
    Input()
    {
        for (int c = 0; c < 4; ++c)
            channels[c] = testsig::noise(kInputFrames, 3 + 2 * static_cast<std::uint32_t>(c), 0.5);
    }
};

// Plays the input through an instance in blocks of at most kBlockFrames, keeping the
// outcome.
class Player
{
public:
    Player(Instance& instance, const Input& input) : instance(instance), input(input) {}

    void play(int frames)
    {
        while (frames > 0) {
            const int n = std::min({frames, kBlockFrames, kInputFrames - position});
            float* in[4];
            for (int c = 0; c < 4; ++c)
                in[c] = const_cast<float*>(input.channels[c].data()) + position;
            float* out[2] = {left, right};
            instance.process(in, out, n);
            for (int i = 0; i < n; ++i)
                for (float x : {left[i], right[i]}) {
                    if (!std::isfinite(x))
                        ++outcome.nonFinite;
                    else
                        outcome.peak = std::max(outcome.peak, std::fabs(x));
                }
            position = (position + n) % kInputFrames;
            frames -= n;
        }
    }
    const Outcome& result() const { return outcome; }

private:
    Instance& instance;
    const Input& input;
    int position = 0;
    float left[kBlockFrames];
    float right[kBlockFrames];
    Outcome outcome;
};

// The processors this process may run on, split in two halves that the audio thread and
// the other thread keep to: on a busy machine the scheduler may otherwise queue both on
// one processor, where they take turns and no call lands inside a block.
class CpuHalves
{
public:
    CpuHalves()
    {
        sched_getaffinity(0, sizeof all, &all);
        CPU_ZERO(&half[0]);
        CPU_ZERO(&half[1]);
        int n = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all))
                CPU_SET(cpu, &half[n++ % 2]);
        split = n >= 2;
    }
    void keepThisThreadOn(int which) const
    {
        if (split)
            sched_setaffinity(0, sizeof half[which], &half[which]);
    }
    void restore() const { sched_setaffinity(0, sizeof all, &all); }

private:
    cpu_set_t all;
    cpu_set_t half[2];
    bool split = false;
};

// How the calls come between blocks in a reference run. A call may change a law at any
// frame, and what a law's glide, a resonance or a refresh counter makes of a run of
// changes depends on their timing: the patterns cover random times from every frame to
// seconds apart and steady square waves of every period, whose resonances random times
// rarely hit.
enum class Timing {
    Holds,      // after runs of 1 to 16384 frames, as likely within each octave
    FlipRate,   // at each frame by a chance of 1/16384 to 1 that changes every 64 to 16384 frames
    EveryFrame, // at each frame by a chance of 1/2
    EveryBlock, // after each block of kBlockFrames by a chance of 1/2
    Squares,    // every half period of 1 to 4096 frames, a quarter octave apart, each for
                // 16 periods and at least 2048 frames
};

struct Pattern {
    Timing timing;
    int quarters; // the length in quarters of the run with two threads (Squares: its own)
};

// A call at every other frame costs what some calls cost (a delay time's change empties
// the line): that pattern plays a quarter of the length. The block pattern, the closest to
// what a law read once per block meets with two threads, plays three times, each with its
// own draws.
const Pattern kPatterns[] = {{Timing::Holds, 4},      {Timing::FlipRate, 4},   {Timing::EveryFrame, 1},
                             {Timing::EveryBlock, 4}, {Timing::EveryBlock, 4}, {Timing::EveryBlock, 4},
                             {Timing::Squares, 0}};

// The frames of the reference run until its next call, 0 when it ends.
class Timer
{
public:
    Timer(Timing timing, unsigned seed) : timing(timing), random(seed) {}

    int framesToNextCall()
    {
        switch (timing) {
        case Timing::Holds:
            return static_cast<int>(logUniform(1.0, 16385.0));
        case Timing::FlipRate: {
            int n = 1;
            while (true) {
                if (--untilChange <= 0) {
                    untilChange = static_cast<int>(logUniform(64.0, 16385.0));
                    chance = logUniform(1.0 / 16384.0, 1.0);
                }
                if (uniform(0.0, 1.0) < chance)
                    return n;
                ++n;
            }
        }
        case Timing::EveryFrame:
            return 1 + geometric(0.5);
        case Timing::EveryBlock:
            return kBlockFrames * (1 + geometric(0.5));
        case Timing::Squares:
            if (--untilChange <= 0) {
                if (step > 48)
                    return 0;
                half = static_cast<int>(std::exp2(step++ / 4.0));
                untilChange = std::max(32, 2048 / half);
            }
            return half;
        }
        return 0;
    }

private:
    double uniform(double from, double to)
    {
        return std::uniform_real_distribution<double>(from, to)(random);
    }
    double logUniform(double from, double to) { return std::exp(uniform(std::log(from), std::log(to))); }
    int geometric(double p) { return std::geometric_distribution<int>(p)(random); }

    Timing timing;
    std::mt19937 random;
    int untilChange = 0;
    double chance = 0.0;
    int step = 0;
    int half = 1;
};

// Runs of one effect deliverable, with two threads and between blocks.
class EffectThreads : public ::testing::Test
{
protected:
    void load(const Deliverable& deliverable)
    {
        switchOffHardClip();
        ASSERT_TRUE(library.open(deliverable.path)) << library.error();
        entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        AEffect* probe = entry(quietHost);
        for (int i = 0; i < probe->numParams; ++i) {
            char name[kVstMaxParamStrLen + 1] = {};
            probe->dispatcher(probe, effGetParamName, i, 0, name, 0.0f);
            names.emplace_back(name);
        }
        probe->dispatcher(probe, effClose, 0, 0, nullptr, 0.0f);
        for (const EffectSettings& e : kSettings)
            if (std::strcmp(e.effect, deliverable.name) == 0)
                for (const Setting& s : e.settings) {
                    const auto at = std::find(names.begin(), names.end(), s.param);
                    ASSERT_NE(at, names.end()) << s.param;
                    settings.push_back({false, static_cast<VstInt32>(at - names.begin()), s.value});
                }
    }

    std::unique_ptr<Instance> makeInstance()
    {
        auto instance = std::make_unique<Instance>(entry);
        if (useSettings)
            for (const Call& c : settings)
                instance->call(c);
        return instance;
    }

    // The calls made in turn between blocks, in every pattern, each run as long as the
    // run with two threads (or its share of it).
    Outcome reference(const std::vector<Call>& calls, int frames)
    {
        Outcome worst;
        unsigned seed = 17;
        for (const Pattern& pattern : kPatterns) {
            auto instance = makeInstance();
            Player player(*instance, input);
            player.play(kWarmUpFrames);
            Timer timer(pattern.timing, seed++);
            const int length = pattern.timing == Timing::Squares ? INT32_MAX : frames / 4 * pattern.quarters;
            std::size_t next = 0;
            for (int done = 0; done < length;) {
                const int n = std::min(timer.framesToNextCall(), length - done);
                if (n <= 0)
                    break;
                player.play(n);
                done += n;
                instance->call(calls[next++ % calls.size()]);
            }
            worst.peak = std::max(worst.peak, player.result().peak);
            worst.nonFinite += player.result().nonFinite;
        }
        return worst;
    }

    struct Concurrent {
        Outcome outcome;
        int blocks = 0;
        int blocksWithCalls = 0;
    };

    // The audio thread plays blocks of kBlockFrames while another thread makes the calls in
    // turn, over and over, as fast as it can, until enough blocks have had calls land inside
    // them. Two threads that loop side by side can fall into step, so that calls keep
    // missing the moment between two reads of a block; every kRoundBlocks blocks a new
    // thread takes over the calls, out of step with the old one.
    Concurrent concurrent(const std::vector<Call>& calls)
    {
        auto instance = makeInstance();
        Player player(*instance, input);
        player.play(kWarmUpFrames);
        const CpuHalves halves;
        halves.keepThisThreadOn(0);
        Concurrent run;
        std::size_t next = 0;
        // Only a guard against a machine that never lets both threads run: the blocks
        // played so far are checked all the same.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto enough = [&run, deadline] {
            return (run.blocks >= kMinBlocks && run.blocksWithCalls >= kMinBlocksWithCalls) ||
                   std::chrono::steady_clock::now() > deadline;
        };
        while (!enough()) {
            std::atomic<bool> stop{false};
            std::atomic<std::uint64_t> made{0};
            std::thread other([&] {
                halves.keepThisThreadOn(1);
                std::uint64_t n = 0;
                while (!stop.load(std::memory_order_relaxed)) {
                    instance->call(calls[next++ % calls.size()]);
                    made.store(++n, std::memory_order_relaxed);
                }
            });
            std::uint64_t seen = 0;
            for (int block = 0; block < kRoundBlocks && !enough(); ++block) {
                // A block starts only once the other thread is seen making calls: on a
                // busy machine it may be waiting for its turn on a processor.
                while (made.load(std::memory_order_relaxed) == seen)
                    std::this_thread::yield();
                const std::uint64_t before = made.load(std::memory_order_relaxed);
                player.play(kBlockFrames);
                ++run.blocks;
                seen = made.load(std::memory_order_relaxed);
                if (seen != before)
                    ++run.blocksWithCalls;
            }
            stop.store(true, std::memory_order_relaxed);
            other.join();
        }
        halves.restore();
        run.outcome = player.result();
        return run;
    }

    void check(const std::string& label, const std::vector<Call>& calls)
    {
        SCOPED_TRACE(label);
        const Concurrent run = concurrent(calls);
        EXPECT_EQ(run.outcome.nonFinite, 0) << "with two threads";
        if (kRacesOnly)
            return;
        const Outcome ref = reference(calls, run.blocks * kBlockFrames);
        EXPECT_EQ(ref.nonFinite, 0) << "between blocks";
        EXPECT_LE(run.outcome.peak, ref.peak * kPeakMargin)
            << "peak with two threads " << run.outcome.peak << ", between blocks " << ref.peak << " ("
            << run.blocksWithCalls << " of " << run.blocks << " blocks with calls inside)";
    }

    os::Library library;
    VstPluginMainProc entry = nullptr;
    std::vector<std::string> names;
    std::vector<Call> settings;
    bool useSettings = true;
    Input input;
};

// An effect's parameters in two shares, those of even and those of odd index, so that
// the runs of an effect with many parameters go side by side.
struct ParameterShare {
    Deliverable deliverable;
    int share;
};

class EffectParameters : public EffectThreads, public ::testing::WithParamInterface<ParameterShare>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(load(GetParam().deliverable)); }
};

// Each parameter's ends written in turn, as an automation lane or a knob dragged end to
// end would.
TEST_P(EffectParameters, WrittenWhileProcessing)
{
    for (std::size_t i = static_cast<std::size_t>(GetParam().share); i < names.size(); i += 2) {
        const auto index = static_cast<VstInt32>(i);
        check(names[i], {{false, index, 0.0f}, {false, index, 1.0f}});
    }
}

class EffectPrograms : public EffectThreads, public ::testing::WithParamInterface<Deliverable>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(load(GetParam())); }
};

// The calls that apply every parameter again (smoother jumps, meter, oscillator and hold
// resets). Neither changes a value here, as the program is the one the settings made and
// Initialize finds the defaults, so all that is heard of them is what they reset.
TEST_P(EffectPrograms, CalledWhileProcessing)
{
    check("program 0", {{true, effSetProgram, 0.0f}});
    useSettings = false;
    check("program 0 and Initialize",
          {{true, effSetProgram, 0.0f}, {false, kMenuActionTag, kMenuInitialize}});
}

void PrintTo(const Deliverable& deliverable, std::ostream* out)
{
    *out << deliverable.name;
}

void PrintTo(const ParameterShare& share, std::ostream* out)
{
    *out << share.deliverable.name << (share.share == 0 ? " even" : " odd");
}

std::vector<ParameterShare> everyShare()
{
    std::vector<ParameterShare> shares;
    for (const Deliverable& deliverable : kDeliverables)
        for (int share : {0, 1})
            shares.push_back({deliverable, share});
    return shares;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EffectParameters, ::testing::ValuesIn(everyShare()),
                         [](const ::testing::TestParamInfo<ParameterShare>& info) {
                             return std::string(info.param.deliverable.name) +
                                    (info.param.share == 0 ? "_even" : "_odd");
                         });
INSTANTIATE_TEST_SUITE_P(Deliverables, EffectPrograms, ::testing::ValuesIn(kDeliverables),
                         [](const ::testing::TestParamInfo<Deliverable>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
