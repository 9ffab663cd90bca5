// Fuzz target: every effect's host calls (the road, which takes an effect's whole-call
// path where it applies) against the same frames one by one through processSample on a
// twin, between the same block hooks. Byte 0 picks one of the 26 effects; the rest is a
// scenario (effect_paths.h) that both instances live through alike. Every output sample
// must have the same bits (two NaNs match: which of two NaNs meeting in an operation
// comes out is the compiler's choice), and so must the meters, the latency, the noise
// generator's thread state, the parameter texts and what a last stretch of frames makes
// of the state the calls left behind.
//
//   effect_paths_fuzz --write-seeds=DIR        seeds for every effect
//   effect_paths_fuzz --print=FILE             the scenario of an input, readable
//   effect_paths_fuzz --minimize=FILE          a failing input made small: FILE.min
#include "effect_paths.h"
#include "effects/belltone/plugin.h"
#include "effects/ceiling/plugin.h"
#include "effects/deckbank/plugin.h"
#include "effects/echoline/plugin.h"
#include "effects/ensemble/plugin.h"
#include "effects/floorlift/plugin.h"
#include "effects/grinder/plugin.h"
#include "effects/hallway/plugin.h"
#include "effects/jetstream/plugin.h"
#include "effects/portcullis/plugin.h"
#include "effects/pulsator/plugin.h"
#include "effects/scorcher/plugin.h"
#include "effects/seesaw/plugin.h"
#include "effects/sibilo/plugin.h"
#include "effects/sieve/plugin.h"
#include "effects/slapback/plugin.h"
#include "effects/squeezer/plugin.h"
#include "effects/stripline/plugin.h"
#include "effects/stripline2/plugin.h"
#include "effects/swayer/plugin.h"
#include "effects/sweepstage/plugin.h"
#include "effects/tonebank/plugin.h"
#include "effects/tonesource/noise_source.h"
#include "effects/tonesource/plugin.h"
#include "effects/toolbelt/plugin.h"
#include "effects/twinsieve/plugin.h"
#include "effects/wobblebox/plugin.h"
#include "fuzz_support.h"
#include "platform/math/float_mode.h"
#include "tests/support/host_flags.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using paths::Op;
using paths::OpKind;
using paths::Scenario;

// ---- the effects ----

struct Effect {
    // Read by the scenario reader, writer and printer: the parameter table gives the count and
    // defaults of the settings, and the sidechain flag decides whether every call op carries a
    // second signal in the byte format.
    paths::EffectShape shape;
    // Builds a new plugin around the given host callback; Instance calls it once per instance and
    // keeps the returned pointer.
    fx::PluginBase* (*make)(audioMasterCallback);
};

template <class P> fx::PluginBase* Make(audioMasterCallback host)
{
    return new P(host);
}

// The sidechain flag is true exactly when the effect reports four inputs. Changing this test
// changes how many bytes every call op takes, so saved inputs would read differently.
template <class P> constexpr Effect Entry(const char* name, const fx::EffectInfo& info, fx::ParamTable params)
{
    return {{name, params, info.numInputs == 4}, &Make<P>};
}

// Byte 0 modulo the count of entries picks the index here. Saved inputs, seeds and minimised files
// name an effect only by that index, so reordering or inserting entries moves them all to other
// effects.
const Effect kEffects[] = {
    Entry<stripline::Plugin>("stripline", stripline::kInfo, stripline::kParams),
    Entry<stripline2::Plugin>("stripline2", stripline2::kInfo, stripline2::kParams),
    Entry<sibilo::Plugin>("sibilo", sibilo::kInfo, sibilo::kParams),
    Entry<squeezer::Plugin>("squeezer", squeezer::kInfo, squeezer::kParams),
    Entry<floorlift::Plugin>("floorlift", floorlift::kInfo, floorlift::kParams),
    Entry<portcullis::Plugin>("portcullis", portcullis::kInfo, portcullis::kParams),
    Entry<ceiling::Plugin>("ceiling", ceiling::kInfo, ceiling::kParams),
    Entry<tonebank::Plugin>("tonebank", tonebank::kInfo, tonebank::kParams),
    Entry<deckbank::Plugin>("deckbank", deckbank::kInfo, deckbank::kParams),
    Entry<seesaw::Plugin>("seesaw", seesaw::kInfo, seesaw::kParams),
    Entry<sieve::Plugin>("sieve", sieve::kInfo, sieve::kParams),
    Entry<twinsieve::Plugin>("twinsieve", twinsieve::kInfo, twinsieve::kParams),
    Entry<wobblebox::Plugin>("wobblebox", wobblebox::kInfo, wobblebox::kParams),
    Entry<echoline::Plugin>("echoline", echoline::kInfo, echoline::kParams),
    Entry<slapback::Plugin>("slapback", slapback::kInfo, slapback::kParams),
    Entry<sweepstage::Plugin>("sweepstage", sweepstage::kInfo, sweepstage::kParams),
    Entry<jetstream::Plugin>("jetstream", jetstream::kInfo, jetstream::kParams),
    Entry<ensemble::Plugin>("ensemble", ensemble::kInfo, ensemble::kParams),
    Entry<pulsator::Plugin>("pulsator", pulsator::kInfo, pulsator::kParams),
    Entry<swayer::Plugin>("swayer", swayer::kInfo, swayer::kParams),
    Entry<belltone::Plugin>("belltone", belltone::kInfo, belltone::kParams),
    Entry<tonesource::Plugin>("tonesource", tonesource::kInfo, tonesource::kParams),
    Entry<hallway::Plugin>("hallway", hallway::kInfo, hallway::kParams),
    Entry<scorcher::Plugin>("scorcher", scorcher::kInfo, scorcher::kParams),
    Entry<grinder::Plugin>("grinder", grinder::kInfo, grinder::kParams),
    Entry<toolbelt::Plugin>("toolbelt", toolbelt::kInfo, toolbelt::kParams),
};
// Used by Decode and WriteSeeds; with the 26 entries above, byte 26 picks stripline again.
constexpr int kNumEffects = static_cast<int>(std::size(kEffects));

// ---- the host ----

// What the host answers now, and whether the transport starts in the call now running.
paths::HostTime hostTime;
// True only while a process call runs whose op came after a start op; HostRecord then adds the
// changed and playing flags.
bool transportStarting = false;
// Kept outside HostRecord so the pointer handed back through audioMasterGetTime stays valid after
// it returns; each query rebuilds it.
VstTimeInfo timeRecord;

// Answers a time query from hostTime. It gives null when the scenario said there is no record, so
// the plugin sees the host returning 0.
const VstTimeInfo* HostRecord()
{
    if (!hostTime.present)
        return nullptr;
    // Zeroing first leaves every field that is not set below at zero, so no value from an earlier
    // query carries over.
    timeRecord = VstTimeInfo{};
    // The record's rate and the numerator 4 are fixed; only the tempo, the denominator and the
    // flags come from the scenario.
    timeRecord.sampleRate = 44100.0;
    timeRecord.tempo = hostTime.tempo;
    timeRecord.timeSigNumerator = 4;
    timeRecord.timeSigDenominator = hostTime.denominator;
    // For example, with tempo valid, time signature not valid, stopped and the transport starting,
    // the flags are kVstTempoValid | kVstTransportChanged | kVstTransportPlaying.
    timeRecord.flags = (hostTime.tempoValid ? kVstTempoValid : 0) |
                       (hostTime.timeSigValid ? kVstTimeSigValid : 0) |
                       (hostTime.playing ? kVstTransportPlaying : 0) |
                       (transportStarting ? kVstTransportChanged | kVstTransportPlaying : 0);
    return &timeRecord;
}

// Both instances share this callback and the globals above, so the road and the twin see the same
// time during one call. Every opcode other than the two below answers 0.
VstIntPtr VST_CALLBACK Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(HostRecord());
    return 0;
}

// One instance as a host holds it: opened, and closed through effClose.
class Instance
{
public:
    // The plugin is made before its AEffect is taken. This works because plugin is declared before
    // e, so e's initialiser can dereference it.
    explicit Instance(const Effect& effect) : plugin(effect.make(&Host)), e(plugin->getAeffect())
    {
        dispatch(effOpen);
    }
    // Switches the effect off before closing, as a host would, even when it was never switched on.
    ~Instance()
    {
        dispatch(effMainsChanged, 0);
        dispatch(effClose);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // The argument order is not the dispatcher's: value comes before opt, and opt before index. So
    // dispatch(effSetSampleRate, 0, rate) passes the rate as opt, and dispatch(effSetProgram, 7)
    // passes 7 as value.
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, float opt = 0.0f, VstInt32 index = 0)
    {
        return e->dispatcher(e, opcode, index, value, nullptr, opt);
    }

    fx::PluginBase* const plugin;
    AEffect* const e;
};

// The host's floating-point flags of a scenario's mode (bit 0 denormals are zero, bit 1
// flush to zero).
unsigned HostFlags(std::uint8_t mode)
{
    // Mode 3 gives both flags and mode 0 gives neither. Only the low two bits count.
    return ((mode & 1) ? testsupport::kDenormalsAreZero : 0u) | ((mode & 2) ? testsupport::kFlushToZero : 0u);
}

// ---- input ----

std::uint32_t Hash(std::uint32_t x)
{
    // Each step is either an xor with a right shift or a multiply by an odd constant. Both can be
    // undone, so distinct inputs always give distinct outputs.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// -1..1 from a hash.
double Unit(std::uint32_t h)
{
    // Uses the top 24 bits, 0..16777215. Scaled by 2/2^24 and shifted down by 1, they span -1 up
    // to just under 1, and every result is exact in double. For example, h >> 8 = 8388608 gives
    // 0.0.
    return static_cast<double>(h >> 8) * (2.0 / 16777216.0) - 1.0;
}

// A sample in both precisions: the float form is what a float host hands over (a
// signalling NaN stays one), the double form what a double host hands over.
struct Sample {
    // The value a double host hands over.
    double d;
    // The value a float host hands over; call picks one of the two by the host's precision.
    float f;
};

Sample OfFloat(float f)
{
    // The float goes over unchanged, and the double form is its widening.
    return {static_cast<double>(f), f};
}

Sample OfDouble(double d)
{
    // The float form rounds to nearest, so a double beyond the float range, such as 1e39, reaches
    // a float host as infinity.
    return {d, static_cast<float>(d)};
}

// Used by the sprinkled and special kinds, indexed modulo its 18 entries.
constexpr float kSpecials[] = {paths::kNaN,
                               std::bit_cast<float>(0xFFC00000u),
                               std::bit_cast<float>(0x7F800001u),
                               std::bit_cast<float>(0x7FC12345u),
                               paths::kInf,
                               -paths::kInf,
                               3e38f,
                               -3e38f,
                               1e30f,
                               -1e30f,
                               1e-40f,
                               -1e-40f,
                               1.4e-45f,
                               -0.0f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               1.41254f,
                               -1.41254f};

// What only a double holds: beyond the float range, below it, more digits, a signalling NaN.
constexpr double kDoubleSpecials[] = {1e39,
                                      -1e300,
                                      1e-50,
                                      -1e-300,
                                      0.1,
                                      1.4125400000000001,
                                      std::bit_cast<double>(0x7FF0000000000001ull),
                                      3.4028235677973366e38};

// A pure function of the signal, the salt, the channel and the frame. Both instances therefore get
// the same inputs, and each repeat of a call (the salt) gets different ones.
Sample SignalAt(const paths::Signal& s, std::uint32_t salt, int channel, int i)
{
    using paths::SignalKind;
    // Mixes the seed, the salt with the channel, and the frame index, so the channels of one call
    // differ from each other as well.
    const std::uint32_t h =
        Hash(s.seed * 0x9E3779B1u ^ Hash(salt * 0x85EBCA77u + static_cast<std::uint32_t>(channel)) ^
             Hash(static_cast<std::uint32_t>(i)));
    const double level = s.level;
    // Bit 0 of the seed gives the sign used by dc and impulses.
    const double sign = (s.seed & 1) ? -1.0 : 1.0;
    switch (s.kind) {
    case SignalKind::noise:
        return OfDouble(level * Unit(h));
    case SignalKind::silence:
        return OfFloat(0.0f);
    case SignalKind::negZero:
        return OfFloat(-0.0f);
    case SignalKind::dc:
        return OfDouble(sign * level);
    case SignalKind::sine: {
        // A seed of 3 gives 20 + 37 × 3 = 131 Hz; the highest, seed % 500 = 499, gives 18483 Hz.
        // The phase always assumes 44100 Hz whatever rate is set, and the channel and salt shift
        // it.
        const double hz = 20.0 + 37.0 * (s.seed % 500);
        return OfDouble(level * std::sin(6.283185307179586 * hz * i / 44100.0 + channel + salt));
    }
    case SignalKind::impulses:
        // The period is 1 + seed % 997 frames, so seed 0 puts an impulse on every frame. The salt
        // moves the impulses from one repeat to the next.
        return OfDouble((i + static_cast<int>(salt)) % (1 + s.seed % 997) == 0 ? sign * level : 0.0);
    case SignalKind::square:
        // Each half of the wave lasts 2 + seed % 199 frames. With seed 0, frames 0 and 1 are
        // -level and frames 2 and 3 are +level.
        return OfDouble(((i / (2 + s.seed % 199)) & 1) ? level : -level);
    case SignalKind::sprinkled:
        // About one frame in 1 + seed % 64 is special, so seed 0 makes every frame special.
        if (Hash(h) % (1 + s.seed % 64) == 0)
            return OfFloat(kSpecials[Hash(h + 1) % std::size(kSpecials)]);
        return OfDouble(level * Unit(h));
    case SignalKind::special:
        // One value for the whole call, chosen by the seed plus the channel, so the two channels
        // of a pair differ.
        return OfFloat(kSpecials[(s.seed + static_cast<unsigned>(channel)) % std::size(kSpecials)]);
    case SignalKind::subnormal:
        // Bit 1 of the seed picks a scale of 1e-42 or 1e-39. Both lie under the smallest normal
        // float, about 1.18e-38.
        return OfDouble(((s.seed & 2) ? 1e-42 : 1e-39) * Unit(h));
    case SignalKind::fullScale:
        return OfDouble((h & 1) ? 1.0 : -1.0);
    case SignalKind::wide:
        if (Hash(h) % (1 + s.seed % 32) == 0)
            return OfDouble(kDoubleSpecials[Hash(h + 1) % std::size(kDoubleSpecials)]);
        // The factor 1 + 1e-9 adds digits that the float form rounds away, so a double host and a
        // float host get different inputs.
        return OfDouble(level * Unit(h) * (1.0 + 1e-9));
    case SignalKind::kCount:
        break;
    }
    // Reached only for kCount, which readSignal never produces because it reduces the kind modulo
    // kCount.
    return OfFloat(0.0f);
}

// ---- comparing ----

// The same bits, or NaNs both.
template <class T> bool Same(T a, T b)
{
    // Comparing bytes tells +0 from -0. Any two NaNs match, whatever their sign or payload.
    return std::memcmp(&a, &b, sizeof(T)) == 0 || (std::isnan(a) && std::isnan(b));
}

// Four sidechain-less frames of +-1.5 (beyond the hard clip) with a slow swing, for the
// last stretch.
Sample ProbeAt(int channel, int i)
{
    // The magnitude is at most 1.5, and the sine envelope repeats about every 2094 frames. The
    // probe's 2048 frames therefore cover nearly one swing.
    return OfDouble(1.5 * Unit(Hash(static_cast<std::uint32_t>(i * 2 + channel))) *
                    (0.5 + 0.5 * std::sin(i * 0.003)));
}

class Run
{
public:
    // Both instances are made from the same entry. effect is declared before road and frames, so
    // it is set before their constructors read it.
    Run(const Scenario& s) : s(s), effect(kEffects[s.effect]), road(effect), frames(effect) {}

    // Empty when both instances agree throughout, else what differed first.
    std::string go()
    {
        for (Instance* x : {&road, &frames}) {
            // Both instances get the same setup in the same order: rate, block size, hard clip,
            // every setting, and only then switched on.
            x->dispatch(effSetSampleRate, 0, s.rate);
            // 8192 is the most frames a call op can have: it is the largest size code, and
            // explicit sizes are taken modulo 8193.
            x->dispatch(effSetBlockSize, paths::kMostFrames);
            // As a settings file would set it: both instances alike.
            x->plugin->enableHardClip = s.hardClip;
            for (std::size_t i = 0; i < s.settings.size(); ++i)
                x->e->setParameter(x->e, static_cast<VstInt32>(i), s.settings[i]);
            x->dispatch(effMainsChanged, 1);
        }
        mxcsr = s.mxcsr;
        // Ends at the first failure. opIndex stays at the failing op so that fail can name it.
        for (opIndex = 0; opIndex < s.ops.size() && failure.empty(); ++opIndex) {
            const Op& op = s.ops[opIndex];
            apply(op);
            // The latency is compared after every op, since reloads and parameter moves can change
            // it as well as calls.
            if (failure.empty() && road.e->initialDelay != frames.e->initialDelay)
                fail("latency " + std::to_string(road.e->initialDelay) + " against " +
                     std::to_string(frames.e->initialDelay));
        }
        if (failure.empty())
            probe();
        if (failure.empty())
            compareMeters("at the end");
        if (failure.empty())
            compareTexts();
        return failure;
    }

private:
    // Keeps only the first failure; later calls change nothing. The message names the op index and
    // the count of process calls so far.
    void fail(const std::string& what)
    {
        if (failure.empty())
            failure = std::string("effect ") + effect.shape.name + ", op " + std::to_string(opIndex) +
                      ", call " + std::to_string(calls) + ": " + what;
    }

    void apply(const Op& op)
    {
        switch (op.kind) {
        case OpKind::call:
            // The repeat number is the input's salt, so each repeat feeds new frames. The loop
            // stops at the first mismatch.
            for (int r = 0; r < op.repeats && failure.empty(); ++r) {
                if (op.doubles)
                    call<double>(op, static_cast<std::uint32_t>(r));
                else
                    call<float>(op, static_cast<std::uint32_t>(r));
            }
            break;
        case OpKind::param:
            for (Instance* x : {&road, &frames})
                x->e->setParameter(x->e, op.index, op.value);
            break;
        case OpKind::time:
            // Replaces the global answer; it holds for every later call until the next time op.
            hostTime = op.time;
            break;
        case OpKind::start:
            // Only a call consumes the pending start, so parameter moves or meter fetches in
            // between leave it waiting.
            startPending = true;
            break;
        case OpKind::reload:
            for (Instance* x : {&road, &frames})
                reload(*x, op);
            break;
        case OpKind::meters:
            // Each fetch resets the meters, so fetching on both instances here keeps them in step
            // for the final comparison.
            compareMeters("fetched");
            break;
        case OpKind::mxcsr:
            mxcsr = op.mxcsr;
            break;
        }
    }

    // Does one instance's half of a reload; apply runs it on the road, then on the twin.
    static void reload(Instance& x, const Op& op)
    {
        using paths::Reload;
        switch (op.reload) {
        case Reload::program:
            x.dispatch(effSetProgram, 0);
            break;
        case Reload::suspendResume:
            x.dispatch(effMainsChanged, 0);
            x.dispatch(effMainsChanged, 1);
            break;
        case Reload::rateSuspended:
            x.dispatch(effMainsChanged, 0);
            x.dispatch(effSetSampleRate, 0, op.rate);
            x.dispatch(effMainsChanged, 1);
            break;
        case Reload::rate:
            x.dispatch(effSetSampleRate, 0, op.rate);
            break;
        case Reload::initialize:
            x.e->setParameter(x.e, fx::kMenuActionTag, static_cast<float>(fx::kMenuInitialize));
            break;
        case Reload::otherProgram:
            // 7 travels as the dispatcher's value, by dispatch's argument order.
            x.dispatch(effSetProgram, 7);
            break;
        case Reload::kCount:
            break;
        }
    }

    // One process call of op's shape on the road, and its frames through processSample
    // on the twin.
    template <class T> void call(const Op& op, std::uint32_t repeat)
    {
        using paths::Layout;
        // A call may have 0 frames. Then only the guards are compared, and the block hooks still
        // run on the twin.
        const int n = op.frames;
        const bool sidechain = effect.shape.sidechain;
        Layout layout = op.layout;
        // Without a sidechain this layout means in place, as the scenario format states.
        if (layout == Layout::sidechainFromMain && !sidechain)
            layout = Layout::inPlace;

        // The host's buffers, each with a guard behind it that nothing may touch.
        constexpr int kGuard = 8;
        // The sentinel fills every buffer. Inputs beyond n, the guards and unused sidechain
        // buffers therefore hold a value that both instances see alike.
        const T sentinel = static_cast<T>(12345.678f);
        const auto size = static_cast<std::size_t>(n + kGuard);
        // Four input buffers are always made. Without a sidechain, buffers 2 and 3 stay all
        // sentinel and are never handed to the twin's frames.
        std::array<std::vector<T>, 4> in;
        std::array<std::vector<T>, 2> out;
        for (auto& b : in)
            b.assign(size, sentinel);
        for (auto& b : out)
            b.assign(size, sentinel);
        for (int c = 0; c < 4; ++c) {
            if (c >= 2 && !sidechain)
                break;
            const paths::Signal& signal = c < 2 ? op.main : op.side;
            for (int i = 0; i < n; ++i) {
                const Sample x = SignalAt(signal, repeat, c, i);
                in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                    std::is_same_v<T, float> ? static_cast<T>(x.f) : static_cast<T>(x.d);
            }
        }
        // Start from the apart layout. The layout tests below then alias pointers the way the
        // host's buffers would be shared.
        T* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
        T* outs[2] = {out[0].data(), out[1].data()};
        // In place: the outputs are input buffers 0 and 1, so the road overwrites its inputs.
        if (layout == Layout::inPlace || layout == Layout::sidechainFromMain) {
            outs[0] = ins[0];
            outs[1] = ins[1];
        }
        // Both main inputs read buffer 0. Buffer 1 still holds its signal but nothing reads it.
        if (layout == Layout::sharedInput)
            ins[1] = ins[0];
        if (layout == Layout::sidechainFromMain) {
            ins[2] = ins[0];
            ins[3] = ins[1];
        }
        // The twin reads copies of the same buffers (shared as the road's are) and writes
        // outputs of its own.
        std::array<std::vector<T>, 4> before = in;
        // The twin's outputs start as the sentinel too, so its guards match an untouched road
        // guard.
        std::array<std::vector<T>, 2> expected;
        for (auto& b : expected)
            b.assign(size, sentinel);
        // Each road input pointer is mapped to the copy of the same buffer. Sharing is then the
        // same on both sides; with sharedInput, for example, both twin inputs point at before[0].
        T* twinIns[4] = {};
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t k = 0; k < 4; ++k)
                if (ins[c] == in[k].data())
                    twinIns[c] = before[k].data();
        // The twin always writes to buffers of its own, even when the road runs in place. The
        // comparison below reads the road's outputs wherever they point.
        T* twinOuts[2] = {expected[0].data(), expected[1].data()};
        // A second snapshot for the check that the road's unaliased inputs stay as written.
        const std::array<std::vector<T>, 4> unchanged = before;

        // The road, then the twin, each under the host's denormal flags (which also round
        // the samples between the precisions). tonesource's noise generator is one per
        // thread: the twin starts from where the road found it and must leave it where
        // the road did.
        transportStarting = startPending;
        // Consumed by this call only; the next call sees the transport without the start flags.
        startPending = false;
        // The per-thread noise state as both instances must find it.
        const std::uint32_t noiseBefore = tonesource::threadNoiseState();
        {
            // The flags hold only around the road's call, and the twin gets the same flags in a
            // scope of its own.
            const testsupport::ScopedHostFlags flags(HostFlags(mxcsr));
            if constexpr (std::is_same_v<T, float>)
                road.e->processReplacing(road.e, ins, outs, n);
            else
                road.e->processDoubleReplacing(road.e, ins, outs, n);
        }
        // The road's end state is taken before the state is reset to its start, so the twin begins
        // from where the road began.
        const std::uint32_t noiseRoad = tonesource::threadNoiseState();
        tonesource::setThreadNoiseState(noiseBefore);
        {
            const testsupport::ScopedHostFlags flags(HostFlags(mxcsr));
            frameRoad(frames, twinIns, twinOuts, n);
        }
        // Cleared so that queries outside a call never see a transport start.
        transportStarting = false;
        // Counts single process calls, each repeat on its own, for the failure message.
        ++calls;

        const char* precision = std::is_same_v<T, float> ? "float" : "double";
        const std::string where =
            std::to_string(n) + " frames, " + precision + ", repeat " + std::to_string(repeat);
        // The twin must leave the thread's noise state exactly where the road left it.
        if (tonesource::threadNoiseState() != noiseRoad)
            return fail(where + ": the thread's noise state differs");
        for (int c = 0; c < 2; ++c) {
            // Runs into the guard. The twin never writes there, so any difference at i >= n means
            // the road wrote past the frames it was given.
            for (int i = 0; i < n + kGuard; ++i) {
                const T got = outs[c][i], want = twinOuts[c][i];
                if (Same(got, want))
                    continue;
                if (i >= n)
                    return fail(where + ": output " + std::to_string(c) + " written at " + std::to_string(i));
                return fail(where + ", frame " + std::to_string(i) + (c == 0 ? ", left: " : ", right: ") +
                            paths::valueText(got) + " from the road against " + paths::valueText(want) +
                            " from processSample");
            }
        }
        // Inputs apart from the outputs stay as the host wrote them.
        for (std::size_t c = 0; c < 4; ++c) {
            // Buffers that serve as outputs are skipped. Every other input buffer, guard included,
            // must match the snapshot byte for byte, so any write to it fails.
            const T* buffer = in[c].data();
            if (buffer == outs[0] || buffer == outs[1])
                continue;
            if (std::memcmp(buffer, unchanged[c].data(), size * sizeof(T)) != 0)
                return fail(where + ": input " + std::to_string(c) + " changed");
        }
    }

    // What the road does around its frames (PluginBase's processBlock and frame loop),
    // with every frame through processSample: the inputs of a frame read and rounded to
    // float, the frame, the outputs written back in the host's precision.
    template <class T> void frameRoad(Instance& x, T* const* ins, T* const* outs, int n)
    {
        fx::PluginBase& p = *x.plugin;
        // The float mode object lives for the whole block, around the hooks and every frame.
        const fpm::AudioFloatMode mode;
        const bool sidechain = effect.shape.sidechain;
        // The block hooks wrap the frames in the same order as the road: startBlock with the frame
        // count, then endBlock after the last frame.
        p.startBlock(n);
        for (int i = 0; i < n; ++i) {
            // Rounding to float here is what a double host's samples go through before
            // processSample.
            float left = static_cast<float>(ins[0][i]);
            float right = static_cast<float>(ins[1][i]);
            // Without a sidechain the auxiliary inputs are +0 and the sidechain buffers are never
            // read.
            float aux1 = sidechain ? static_cast<float>(ins[2][i]) : 0.0f;
            float aux2 = sidechain ? static_cast<float>(ins[3][i]) : 0.0f;
            p.processSample(&left, &right, &aux1, &aux2, i);
            // Frame i's inputs are read before its outputs are written, so in-place buffers, as in
            // the probe, work frame by frame.
            outs[0][i] = static_cast<T>(left);
            outs[1][i] = static_cast<T>(right);
        }
        p.endBlock();
    }

    void compareMeters(const char* when)
    {
        // Meters -1 through 6, each fetched on the road, then on the twin. Since a fetch resets a
        // meter, both stay in step.
        for (int m = -1; m <= 6 && failure.empty(); ++m) {
            const float a = road.plugin->getMeter(m), b = frames.plugin->getMeter(m);
            if (!Same(a, b))
                fail(std::string("meter ") + std::to_string(m) + " " + when + ": " + paths::valueText(a) +
                     " from the road against " + paths::valueText(b));
        }
    }

    // The state the calls left behind, through processSample on both.
    void probe()
    {
        // 8 blocks of 256, or 2048 frames after the last op.
        constexpr int kBlock = 256, kBlocks = 8;
        for (int b = 0; b < kBlocks && failure.empty(); ++b) {
            // Each instance gets its own buffers with identical contents, because the probe runs
            // in place and overwrites them.
            std::array<std::array<std::vector<float>, 4>, 2> io;
            std::array<std::array<float*, 4>, 2> at;
            for (std::size_t x = 0; x < 2; ++x)
                for (std::size_t c = 0; c < 4; ++c) {
                    io[x][c].resize(kBlock);
                    for (int i = 0; i < kBlock; ++i)
                        io[x][c][static_cast<std::size_t>(i)] =
                            ProbeAt(static_cast<int>(c), b * kBlock + i).f;
                    at[x][c] = io[x][c].data();
                }
            const std::uint32_t noiseBefore = tonesource::threadNoiseState();
            frameRoad(road, at[0].data(), at[0].data(), kBlock);
            // Both instances start each block from the same noise state. Here only the audio is
            // compared, not the end state.
            tonesource::setThreadNoiseState(noiseBefore);
            frameRoad(frames, at[1].data(), at[1].data(), kBlock);
            // Only the two main channels carry outputs, so only they are compared.
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < kBlock; ++i)
                    if (!Same(io[0][c][i], io[1][c][i]))
                        return fail("after the calls, frame " +
                                    std::to_string(b * kBlock + static_cast<int>(i)) +
                                    (c == 0 ? " left: " : " right: ") + paths::valueText(io[0][c][i]) +
                                    " from the road's instance against " + paths::valueText(io[1][c][i]));
        }
    }

    void compareTexts()
    {
        // Both instances are the same effect, so the road's count serves for both.
        for (int i = 0; i < road.plugin->paramCount(); ++i) {
            // Zeroed and four times the usual limit, so each buffer ends as a string even if the
            // display writes nothing or writes long.
            char a[kVstMaxParamStrLen * 4] = {}, b[kVstMaxParamStrLen * 4] = {};
            road.plugin->getParameterDisplay(i, a);
            frames.plugin->getParameterDisplay(i, b);
            if (std::string(a) != b)
                return fail("text of " + paths::paramName(effect.shape, i) + ": " + a + " against " + b);
        }
    }

    // A reference: the scenario must outlive the Run, as it does in RunScenario.
    const Scenario& s;
    const Effect& effect;
    Instance road, frames;
    std::uint8_t mxcsr = 0;
    bool startPending = false;
    std::size_t opIndex = 0;
    int calls = 0;
    std::string failure;
};

// Resets every global the host and the noise generator keep, so a scenario's result does not
// depend on the runs before it.
std::string RunScenario(const Scenario& s)
{
    // Every run starts from the same host and the same thread state.
    hostTime = {};
    transportStarting = false;
    tonesource::setThreadNoiseState(tonesource::NoiseSource::kStartState);
    // The Run is a temporary; both instances are switched off and closed when this statement ends.
    return Run(s).go();
}

Scenario Decode(const std::uint8_t* data, std::size_t size)
{
    // Empty input picks effect 0 with no further bytes. The reader then gives 44100 Hz, hard clip
    // on, the default flags and settings, and no ops.
    const int effect = size ? data[0] % kNumEffects : 0;
    return paths::readScenario(effect, kEffects[effect].shape, size ? data + 1 : data, size ? size - 1 : 0);
}

std::vector<std::uint8_t> Encode(const Scenario& s)
{
    // Byte 0 is the effect index; the writer uses the explicit forms, so decoding these bytes
    // gives back s.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(s.effect)};
    const std::vector<std::uint8_t> rest = paths::writeScenario(s, kEffects[s.effect].shape);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// ---- minimising ----

// Smaller scenarios that still fail, as long as one is found: fewer operations, fewer
// repeats, shorter calls, plainer input and settings back at their defaults.
Scenario Minimize(Scenario s)
{
    const paths::EffectShape& shape = kEffects[s.effect].shape;
    const auto fails = [](const Scenario& t) { return !RunScenario(t).empty(); };
    // Tries the change on a copy and keeps it only if the scenario still fails. Each attempt is a
    // full run of both instances.
    const auto attempt = [&](const std::function<void(Scenario&)>& change) {
        Scenario t = s;
        change(t);
        if (fails(t)) {
            s = std::move(t);
            return true;
        }
        return false;
    };
    // Passes repeat until one whole pass keeps no change.
    for (bool progress = true; progress;) {
        progress = false;
        // Tries deleting ever smaller runs of ops, from half the list down to single ops. After a
        // deletion that still fails, at stays put, since later ops slide into the gap. With 8 ops
        // the chunks are 4, 2, then 1.
        for (std::size_t chunk = std::max<std::size_t>(s.ops.size() / 2, 1); chunk >= 1; chunk /= 2) {
            for (std::size_t at = 0; at < s.ops.size();) {
                const std::size_t end = std::min(s.ops.size(), at + chunk);
                if (attempt([&](Scenario& t) {
                        t.ops.erase(t.ops.begin() + static_cast<long>(at),
                                    t.ops.begin() + static_cast<long>(end));
                    }))
                    progress = true;
                else
                    at = end;
            }
            if (chunk == 1)
                break;
        }
        for (std::size_t k = 0; k < s.ops.size(); ++k) {
            if (s.ops[k].kind != OpKind::call)
                continue;
            // Halves while the scenario still fails: 128 repeats go to 64, 32 and on to 1.
            while (s.ops[k].repeats > 1 && attempt([&](Scenario& t) { t.ops[k].repeats /= 2; }))
                progress = true;
            // 512 frames go to 256 and on down to 1; a call of 0 frames is left as it is.
            while (s.ops[k].frames > 1 && attempt([&](Scenario& t) { t.ops[k].frames /= 2; }))
                progress = true;
            // Plainer input: silence before DC before noise, each at 0.5.
            constexpr paths::SignalKind kPlain[] = {paths::SignalKind::silence, paths::SignalKind::dc,
                                                    paths::SignalKind::noise};
            // The side signal is simplified only for an effect with a sidechain.
            for (const bool main : {true, false}) {
                if (!main && !shape.sidechain)
                    break;
                const auto signalOf = [main, k](Scenario& t) -> paths::Signal& {
                    return main ? t.ops[k].main : t.ops[k].side;
                };
                for (paths::SignalKind kind : kPlain) {
                    const paths::Signal& now = signalOf(s);
                    // Stops once it reaches the signal it already has. A plain dc signal, for
                    // example, is tried as silence and then left as it is.
                    if (now.kind == kind && now.level == 0.5f && now.seed == 0)
                        break;
                    // The first plainer signal that still fails is kept.
                    if (attempt([&](Scenario& t) { signalOf(t) = paths::Signal{kind, 0.5f, 0}; })) {
                        progress = true;
                        break;
                    }
                }
            }
            if (s.ops[k].doubles && attempt([&](Scenario& t) { t.ops[k].doubles = false; }))
                progress = true;
            if (s.ops[k].layout != paths::Layout::apart &&
                attempt([&](Scenario& t) { t.ops[k].layout = paths::Layout::apart; }))
                progress = true;
        }
        // The comparison is by bits, so -0 against a default of +0 still counts as a setting to
        // reset.
        for (std::size_t i = 0; i < s.settings.size(); ++i) {
            const float d = shape.params[i].defaultValue;
            if (std::bit_cast<std::uint32_t>(s.settings[i]) != std::bit_cast<std::uint32_t>(d) &&
                attempt([&](Scenario& t) { t.settings[i] = d; }))
                progress = true;
        }
        // The rate, hard clip and denormal flags go back to the values that missing bytes would
        // give.
        if (s.rate != 44100.0f && attempt([](Scenario& t) { t.rate = 44100.0f; }))
            progress = true;
        if (!s.hardClip && attempt([](Scenario& t) { t.hardClip = true; }))
            progress = true;
        if (s.mxcsr != 0 && attempt([](Scenario& t) { t.mxcsr = 0; }))
            progress = true;
    }
    return s;
}

// ---- seeds ----

Op OpOf(OpKind kind)
{
    Op op;
    op.kind = kind;
    return op;
}

// Seeds for every effect from the scenario writer: the defaults at rest with every kind
// of input; settings from a generator with the knobs resting and moving; and bursts of
// generated operations.
void WriteSeeds(const std::function<void(std::uint8_t, std::string_view)>& seed)
{
    // A fixed seed makes the seeds the same on every run, so --check-seeds always checks the same
    // scenarios.
    std::mt19937 rng(20240611);
    const auto add = [&](const Scenario& s) {
        const std::vector<std::uint8_t> bytes = Encode(s);
        // Hands on the effect byte and the rest apart, as the seed callback expects.
        seed(bytes[0], std::string_view(reinterpret_cast<const char*>(bytes.data() + 1), bytes.size() - 1));
    };
    const auto call = [](int frames, paths::SignalKind kind, int repeats = 1, bool doubles = false,
                         paths::Layout layout = paths::Layout::apart) {
        Op op;
        op.frames = frames;
        op.repeats = repeats;
        op.doubles = doubles;
        op.layout = layout;
        // The seed is cast to 16 bits, so large frame counts wrap; it is still fixed for each
        // frames and repeats pair.
        op.main = {kind, 1.0f, static_cast<std::uint16_t>(frames * 7 + repeats)};
        op.side = {paths::SignalKind::noise, 0.5f, static_cast<std::uint16_t>(frames)};
        return op;
    };
    for (int e = 0; e < kNumEffects; ++e) {
        const paths::EffectShape& shape = kEffects[e].shape;
        Scenario base;
        base.effect = e;
        for (const fx::ParamInfo& p : shape.params)
            base.settings.push_back(p.defaultValue);

        // The defaults: every kind of input in calls of many sizes, both precisions and layouts.
        Scenario rest = base;
        // Each signal kind gets two calls. The first varies size, precision and layout with k; the
        // second is 513 frames, 3 times.
        for (int k = 0; k < static_cast<int>(paths::SignalKind::kCount); ++k) {
            const auto kind = static_cast<paths::SignalKind>(k);
            // For example, k = 0 gives kSizes[0] = 512 frames, in float, laid out apart; k = 1
            // gives kSizes[7] = 6 frames, in double, in place.
            rest.ops.push_back(call(paths::kSizes[(k * 7) % paths::kNumSizes], kind, 2, k % 2 == 1,
                                    static_cast<paths::Layout>(k % 4)));
            rest.ops.push_back(call(513, kind, 3, k % 3 == 0));
        }
        rest.ops.push_back(OpOf(OpKind::meters));
        add(rest);

        // Settings from a generator; rest, specials, moves, rest again.
        for (int variant = 0; variant < 3; ++variant) {
            Scenario s = base;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            // Starts at 1, so parameter 0, every effect's Bypass, stays at its default.
            for (std::size_t i = 1; i < s.settings.size(); ++i)
                s.settings[i] = unit(rng);
            // Variant 1 turns hard clip off. Variant 2 sets denormals are zero and 96000 Hz.
            s.hardClip = variant != 1;
            s.mxcsr = static_cast<std::uint8_t>(variant == 2 ? 1 : 0);
            s.rate = variant == 2 ? 96000.0f : 44100.0f;
            s.ops.push_back(call(512, paths::SignalKind::noise, 32));
            s.ops.push_back(call(37, paths::SignalKind::sprinkled, 8, true, paths::Layout::inPlace));
            s.ops.push_back(OpOf(OpKind::meters));
            for (int m = 0; m < 4; ++m) {
                Op move = OpOf(OpKind::param);
                move.index =
                    1 + static_cast<int>(rng() % (s.settings.size() > 1 ? s.settings.size() - 1 : 1)) %
                            static_cast<int>(s.settings.size());
                move.value = unit(rng);
                s.ops.push_back(move);
                s.ops.push_back(call(paths::kSizes[rng() % paths::kNumSizes], paths::SignalKind::noise));
            }
            s.ops.push_back(call(1024, paths::SignalKind::noise, 32, variant == 1));
            s.ops.push_back(call(256, paths::SignalKind::wide, 4, true));
            s.ops.push_back(OpOf(OpKind::meters));
            add(s);
        }

        // Each knob in turn to 0, to 1 and back to its default, with short calls between:
        // the ends of the laws, and whole calls while a knob that need not rest glides.
        Scenario ends = base;
        // Skips parameter 0, the Bypass; every other knob goes to 0, to 1, then back to its
        // default.
        for (int i = 1; i < static_cast<int>(shape.params.size()); ++i)
            for (float v : {0.0f, 1.0f, shape.params[static_cast<std::size_t>(i)].defaultValue}) {
                Op move = OpOf(OpKind::param);
                move.index = i;
                move.value = v;
                ends.ops.push_back(move);
                ends.ops.push_back(call(64, paths::SignalKind::noise, 4, i % 2 == 0));
            }
        ends.ops.push_back(OpOf(OpKind::meters));
        add(ends);

        // Bursts of generated operations, each followed by a stretch at rest.
        for (int variant = 0; variant < 3; ++variant) {
            paths::Sink out;
            // base has no ops, so these bytes are the effect, the rate, the flags and the
            // settings; the burst ops are appended after them.
            out.bytes = Encode(base);
            for (int b = 0; b < 6; ++b) {
                // Op code 14: the reader takes the next four bytes as a generator seed and one
                // byte as a count, then reads count × 8 generated bytes as ops.
                out.u8(14);
                out.u32(static_cast<std::uint32_t>(rng()));
                out.u8(static_cast<std::uint8_t>(rng()));
                // A 64 × 512-frame call after each burst. The reader cuts its repeats to what the
                // frame budget has left, so later ones may be shorter or dropped.
                paths::writeOp(out, call(512, paths::SignalKind::noise, 64), shape);
            }
            seed(out.bytes[0],
                 std::string_view(reinterpret_cast<const char*>(out.bytes.data() + 1), out.bytes.size() - 1));
        }
    }
}

std::vector<std::uint8_t> ReadBytes(const char* path)
{
    const std::string text = fuzz::ReadFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        // Prints the decoded scenario and the result of running it, then exits 0 whether or not
        // the paths agree.
        if (arg.rfind("--print=", 0) == 0) {
            const std::vector<std::uint8_t> bytes = ReadBytes(arg.c_str() + 8);
            const Scenario s = Decode(bytes.data(), bytes.size());
            std::printf("%s", paths::scenarioText(s, kEffects[s.effect].shape).c_str());
            const std::string result = RunScenario(s);
            std::printf("%s\n", result.empty() ? "both paths agree" : result.c_str());
            std::exit(0);
        }
        if (arg.rfind("--minimize=", 0) == 0) {
            const std::string path = arg.substr(11);
            const std::vector<std::uint8_t> bytes = ReadBytes(path.c_str());
            const Scenario s = Decode(bytes.data(), bytes.size());
            // Nothing to minimise if the input does not fail; the exit code 1 tells the caller so.
            if (RunScenario(s).empty()) {
                std::printf("both paths agree on %s\n", path.c_str());
                std::exit(1);
            }
            const Scenario small = Minimize(s);
            const std::vector<std::uint8_t> out = Encode(small);
            fuzz::WriteFile(path + ".min", out.data(), out.size());
            // The minimised scenario, then its failure text, which is never empty because Minimize
            // only keeps scenarios that fail.
            std::printf("%s%s\nwritten to %s.min\n",
                        paths::scenarioText(small, kEffects[small.effect].shape).c_str(),
                        RunScenario(small).c_str(), path.c_str());
            std::exit(0);
        }
    }
    // A second loop, so --print and --minimize take effect before --check-seeds wherever they
    // stand among the arguments.
    for (int i = 1; i < *argc; ++i) {
        // The seeds run once in memory, for the test suite: every effect's whole-call
        // path against its frames on the scenarios above, without a campaign.
        if (std::string_view((*argv)[i]) == "--check-seeds") {
            int seeds = 0, failures = 0;
            WriteSeeds([&](std::uint8_t effect, std::string_view rest) {
                std::vector<std::uint8_t> bytes{effect};
                bytes.insert(bytes.end(), rest.begin(), rest.end());
                // Each seed goes through the same decoding as a fuzzer input.
                const std::string result = RunScenario(Decode(bytes.data(), bytes.size()));
                ++seeds;
                if (!result.empty()) {
                    ++failures;
                    std::fprintf(stderr, "seed %d: %s\n", seeds - 1, result.c_str());
                }
            });
            std::printf("%d seeds, %d where the paths differ\n", seeds, failures);
            // Succeeds only if some seeds ran and none of them failed.
            std::exit(failures == 0 && seeds > 0 ? 0 : 1);
        }
    }
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) { WriteSeeds(seed); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every byte string decodes to some scenario, so each input is run.
    const Scenario s = Decode(data, size);
    const std::string result = RunScenario(s);
    if (!result.empty()) {
        std::fprintf(stderr, "%s\n", result.c_str());
        // Reached only after the failure text has been printed to stderr.
        fuzz::Require(false, "the whole-call path and the frames differ");
    }
    return 0;
}
