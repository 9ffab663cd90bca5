// What effect_paths_fuzz asks of one effect: the rate, the settings and a list of host
// operations and process calls, read from the fuzzer's bytes (byte 0 picks the effect),
// written back to bytes (seeds, minimised inputs) and printed for a reader.
//
// Every field of an operation has a short code (a byte into a table of values hosts and
// presets use, their ends and the special ones) and an explicit form (0xFF, then the
// value's bytes); the writer always takes the explicit form, so what it writes reads
// back as the same scenario. Missing bytes read as zeros, the codes of the defaults.
#pragma once

#include "effects/framework/effect_info.h"
#include "vst2_abi.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace paths {

// ---- the tables of the short codes ----

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// Parameter values after code 0 (the parameter's default): the ends, the usual cuts of
// the stepped switches, just inside and outside 0..1, and what no knob gives.
inline constexpr float kValues[] = {0.0f,
                                    1.0f,
                                    0.5f,
                                    kNaN,
                                    kInf,
                                    -kInf,
                                    -0.25f,
                                    1.25f,
                                    1e30f,
                                    -1e30f,
                                    -0.0f,
                                    1e-40f,
                                    0.99999994f,
                                    1.4e-45f,
                                    std::bit_cast<float>(0x7F800001u), // a signalling NaN
                                    std::bit_cast<float>(0xFFC00000u), // a negative NaN
                                    0.25f,
                                    0.75f,
                                    1.0f / 3.0f,
                                    2.0f / 3.0f,
                                    0.3f,
                                    0.6f,
                                    0.1f,
                                    0.9f,
                                    0.05f,
                                    0.95f,
                                    0.49999997f,
                                    0.50000006f,
                                    2.0f,
                                    -1.0f,
                                    std::numeric_limits<float>::max(),
                                    1e-8f};
inline constexpr int kNumValues = static_cast<int>(std::size(kValues));

// Sample rates: the usual ones, odd ones, the extremes a host may send, and values that
// are no rate (the dispatcher ignores those).
inline constexpr float kRates[] = {
    44100.0f, 48000.0f,  88200.0f,  96000.0f, 176400.0f,  192000.0f,  32000.0f,  22050.0f, 11025.0f,
    8000.0f,  384000.0f, 768000.0f, 44100.5f, 47999.996f, 12345.678f, 1000.0f,   100.0f,   1.0f,
    0.001f,   1e-30f,    1e12f,     1e20f,    3.4e38f,    0.0f,       -44100.0f, kNaN,     kInf};
inline constexpr int kNumRates = static_cast<int>(std::size(kRates));
// Explicit rates between these are taken as the first: a delay line's memory grows
// with the rate, and above the second no line gets any.
inline constexpr float kMostRate = 1e6f;
inline constexpr float kNoLinesRate = 1e12f;

// Call sizes, the first what missing bytes give.
inline constexpr int kSizes[] = {512,  0,    1,    2,    3,    4,    5,    6,    7,    8,   9,   11,
                                 13,   15,   16,   17,   31,   32,   33,   37,   63,   64,  65,  100,
                                 127,  128,  129,  255,  256,  257,  259,  300,  500,  511, 513, 1000,
                                 1023, 1024, 1025, 2047, 2048, 2049, 3000, 4096, 4097, 8192};
inline constexpr int kNumSizes = static_cast<int>(std::size(kSizes));
inline constexpr int kMostFrames = 8192;

// Repeats of one call, from a code (0xFF: the next byte, 0 taken as 1).
inline constexpr int kRepeats[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4, 8, 32, 128};

// Host tempos: usual, odd and what no tempo is (the effects fall back to 120).
inline constexpr double kTempos[] = {
    120.0, 97.3, 60.0,  0.0,   -60.0,    std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 1e30, 1e-30,
    300.0, 30.0, 999.9, 140.5, 4.9e-324, std::numeric_limits<double>::infinity()};
inline constexpr std::int32_t kDenominators[] = {4, 8, 2, 16, 1, 0, -4, 7, 3, 1 << 30, -2147483647 - 1, 32};

// Every scenario's frames together, repeats counted (a call of 0 frames counts as 1).
inline constexpr long kFrameBudget = 200000;
inline constexpr std::size_t kMostOps = 2000;

// ---- the scenario ----

// One channel pair of a call's input: the kind (SignalKind), its level and its seed.
enum class SignalKind : std::uint8_t {
    noise,     // uniform in -level..level
    silence,   // +0
    negZero,   // -0
    dc,        // level, its sign from the seed
    sine,      // a tone of a frequency from the seed
    impulses,  // level every n frames
    square,    // +-level
    sprinkled, // noise with special values among it
    special,   // one special value throughout
    subnormal, // noise at float subnormal levels
    fullScale, // +-1
    wide,      // noise with more than a float holds, beyond the float range in double
    kCount
};

struct Signal {
    SignalKind kind = SignalKind::noise;
    float level = 1.0f;
    std::uint16_t seed = 0;
};

// Where the host's buffers are: inputs and outputs apart, in place, both main inputs one
// buffer, or (with a sidechain) the main input on the sidechain inputs too; without a
// sidechain the last is in place.
enum class Layout : std::uint8_t { apart, inPlace, sharedInput, sidechainFromMain };

// Host operations that reload the parameters (or the rate).
enum class Reload : std::uint8_t {
    program,       // effSetProgram 0
    suspendResume, // effMainsChanged 0, then 1
    rateSuspended, // effMainsChanged 0, effSetSampleRate, effMainsChanged 1
    rate,          // effSetSampleRate alone
    initialize,    // the menu's Initialize (setParameter(kMenuActionTag, 3))
    otherProgram,  // effSetProgram with an index no program has
    kCount
};

// What the host answers to a time query.
struct HostTime {
    bool present = true; // false: no record
    double tempo = 120.0;
    std::int32_t denominator = 4;
    bool tempoValid = true;
    bool timeSigValid = true;
    bool playing = true;
};

enum class OpKind : std::uint8_t {
    call,   // process calls on both instances
    param,  // setParameter on both
    time,   // the host's time from now on
    start,  // the transport starts at the next call
    reload, // Reload on both
    meters, // getMeter on both (each fetch resets)
    mxcsr,  // the host's denormal flags around the following calls
};

struct Op {
    OpKind kind = OpKind::call;
    // call
    int frames = 512;
    bool doubles = false;
    Layout layout = Layout::apart;
    int repeats = 1;
    Signal main, side;
    // param
    int index = 0;
    float value = 0.0f;
    // time
    HostTime time;
    // reload
    Reload reload = Reload::program;
    float rate = 44100.0f;
    // mxcsr: bit 0 denormals are zero, bit 1 flush to zero
    std::uint8_t mxcsr = 0;
};

struct Scenario {
    int effect = 0;
    float rate = 44100.0f;
    bool hardClip = true;
    std::uint8_t mxcsr = 0;
    std::vector<float> settings; // one per parameter, set before the effect is switched on
    std::vector<Op> ops;
};

// What the scenario needs to know of an effect.
struct EffectShape {
    const char* name;
    fx::ParamTable params;
    bool sidechain;
};

// ---- reading ----

// The fuzzer's bytes, or (for a burst) bytes of a fixed generator; zeros once they end.
class Source
{
public:
    Source(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    Source(std::uint64_t seed, std::size_t size) : size(size), state(seed) {}

    bool more() const { return at < size; }
    std::uint8_t u8()
    {
        if (at >= size)
            return 0;
        ++at;
        if (data)
            return data[at - 1];
        state += 0x9E3779B97F4A7C15ull; // splitmix64
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint8_t>(z ^ (z >> 31));
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
    std::uint64_t u64() { return u32() | static_cast<std::uint64_t>(u32()) << 32; }

private:
    const std::uint8_t* data = nullptr;
    std::size_t size;
    std::size_t at = 0;
    std::uint64_t state = 0;
};

inline float readValue(Source& in, float defaultValue)
{
    const std::uint8_t code = in.u8();
    if (code == 0)
        return defaultValue;
    if (code == 0xFF)
        return std::bit_cast<float>(in.u32());
    if (code == 0xFE)
        return static_cast<float>(in.u16()) / 65535.0f;
    if (code <= kNumValues)
        return kValues[code - 1];
    return static_cast<float>(code - kNumValues - 1) / static_cast<float>(0xFD - kNumValues - 1);
}

inline float readRate(Source& in)
{
    const std::uint8_t code = in.u8();
    if (code != 0xFF)
        return kRates[code % kNumRates];
    const float rate = std::bit_cast<float>(in.u32());
    return rate > kMostRate && rate < kNoLinesRate ? kMostRate : rate;
}

inline Signal readSignal(Source& in)
{
    Signal s;
    s.kind = static_cast<SignalKind>(in.u8() % static_cast<int>(SignalKind::kCount));
    static constexpr float kLevels[] = {1.0f, 0.5f,  0.1f,  1e-3f,  2.0f,   1.41254f,
                                        4.0f, 100.f, 1e30f, 1e-20f, 1e-38f, 3e38f};
    const std::uint8_t level = in.u8();
    s.level = level == 0xFF ? std::bit_cast<float>(in.u32()) : kLevels[level % std::size(kLevels)];
    s.seed = in.u16();
    return s;
}

inline HostTime readTime(Source& in)
{
    HostTime t;
    const std::uint8_t flags = in.u8();
    t.present = (flags & 7) != 7;
    t.tempoValid = !(flags & 8);
    t.timeSigValid = !(flags & 16);
    t.playing = !(flags & 32);
    const std::uint8_t tempo = in.u8();
    t.tempo = tempo == 0xFF ? std::bit_cast<double>(in.u64()) : kTempos[tempo % std::size(kTempos)];
    const std::uint8_t den = in.u8();
    t.denominator =
        den == 0xFF ? static_cast<std::int32_t>(in.u32()) : kDenominators[den % std::size(kDenominators)];
    return t;
}

// The operations in `in` up to its end, the op limit or the frame budget. Op codes (the
// byte modulo 16): 0-5 a call, 6-7 a parameter, 8 the bypass, 9 the host's time, 10 a
// transport start, 11 a reload, 12 the meters, 13 the denormal flags, 14 a burst of
// operations from a generator, 15 every parameter to new values.
inline void readOps(Source& in, const EffectShape& effect, Scenario& s, long& budget, bool inBurst)
{
    const int params = static_cast<int>(effect.params.size());
    const auto valueOf = [&](int index) { return readValue(in, effect.params[index].defaultValue); };
    while (in.more() && s.ops.size() < kMostOps && budget > 0) {
        Op op;
        const int code = in.u8() % 16;
        if (code <= 5) {
            op.kind = OpKind::call;
            const std::uint8_t size = in.u8();
            op.frames = size == 0xFF ? in.u16() % (kMostFrames + 1) : kSizes[size % kNumSizes];
            const std::uint8_t flags = in.u8();
            op.doubles = flags & 1;
            op.layout = static_cast<Layout>((flags >> 1) & 3);
            const std::uint8_t repeats = in.u8();
            op.repeats =
                repeats == 0xFF ? std::max<int>(in.u8(), 1) : kRepeats[repeats % std::size(kRepeats)];
            op.main = readSignal(in);
            if (effect.sidechain)
                op.side = readSignal(in);
            const long each = std::max(op.frames, 1);
            op.repeats = static_cast<int>(std::min<long>(op.repeats, budget / each));
            if (op.repeats == 0)
                break;
            budget -= each * op.repeats;
        } else if (code <= 8) {
            op.kind = OpKind::param;
            op.index = code == 8 ? 0 : in.u8() % params; // parameter 0: every effect's Bypass
            op.value = valueOf(op.index);
        } else if (code == 9) {
            op.kind = OpKind::time;
            op.time = readTime(in);
        } else if (code == 10) {
            op.kind = OpKind::start;
        } else if (code == 11) {
            op.kind = OpKind::reload;
            op.reload = static_cast<Reload>(in.u8() % static_cast<int>(Reload::kCount));
            if (op.reload == Reload::rateSuspended || op.reload == Reload::rate)
                op.rate = readRate(in);
        } else if (code == 12) {
            op.kind = OpKind::meters;
        } else if (code == 13) {
            op.kind = OpKind::mxcsr;
            op.mxcsr = in.u8() & 3;
        } else if (code == 14) {
            const std::uint32_t seed = in.u32();
            const int count = in.u8() % 48 + 1;
            if (!inBurst) {
                Source burst(seed, static_cast<std::size_t>(count) * 8);
                readOps(burst, effect, s, budget, true);
            }
            continue;
        } else {
            Source sweep(in.u32(), static_cast<std::size_t>(params) * 5);
            for (int i = 0; i < params && s.ops.size() < kMostOps; ++i) {
                Op move;
                move.kind = OpKind::param;
                move.index = i;
                move.value = readValue(sweep, effect.params[i].defaultValue);
                s.ops.push_back(move);
            }
            continue;
        }
        s.ops.push_back(op);
    }
}

// The scenario of the bytes after byte 0, for the effect byte 0 picked: the rate, the
// flags (bit 0 hard clip off, bits 1-2 the denormal flags), a value for every
// parameter, then the operations.
inline Scenario readScenario(int effectIndex, const EffectShape& effect, const std::uint8_t* data,
                             std::size_t size)
{
    Source in(data, size);
    Scenario s;
    s.effect = effectIndex;
    s.rate = readRate(in);
    const std::uint8_t flags = in.u8();
    s.hardClip = !(flags & 1);
    s.mxcsr = (flags >> 1) & 3;
    for (const fx::ParamInfo& p : effect.params)
        s.settings.push_back(readValue(in, p.defaultValue));
    long budget = kFrameBudget;
    readOps(in, effect, s, budget, false);
    return s;
}

// ---- writing ----

class Sink
{
public:
    std::vector<std::uint8_t> bytes;
    void u8(std::uint8_t x) { bytes.push_back(x); }
    void u16(std::uint16_t x)
    {
        u8(static_cast<std::uint8_t>(x));
        u8(static_cast<std::uint8_t>(x >> 8));
    }
    void u32(std::uint32_t x)
    {
        u16(static_cast<std::uint16_t>(x));
        u16(static_cast<std::uint16_t>(x >> 16));
    }
    void u64(std::uint64_t x)
    {
        u32(static_cast<std::uint32_t>(x));
        u32(static_cast<std::uint32_t>(x >> 32));
    }
    void value(float v)
    {
        u8(0xFF);
        u32(std::bit_cast<std::uint32_t>(v));
    }
    void signal(const Signal& s)
    {
        u8(static_cast<std::uint8_t>(s.kind));
        value(s.level);
        u16(s.seed);
    }
};

// The bytes of one operation, which read back as op.
inline void writeOp(Sink& out, const Op& op, const EffectShape& effect)
{
    switch (op.kind) {
    case OpKind::call:
        out.u8(0);
        out.u8(0xFF);
        out.u16(static_cast<std::uint16_t>(op.frames));
        out.u8(static_cast<std::uint8_t>((op.doubles ? 1 : 0) | static_cast<int>(op.layout) << 1));
        out.u8(0xFF);
        out.u8(static_cast<std::uint8_t>(op.repeats));
        out.signal(op.main);
        if (effect.sidechain)
            out.signal(op.side);
        break;
    case OpKind::param:
        out.u8(6);
        out.u8(static_cast<std::uint8_t>(op.index));
        out.value(op.value);
        break;
    case OpKind::time:
        out.u8(9);
        out.u8(static_cast<std::uint8_t>((op.time.present ? 0 : 7) | (op.time.tempoValid ? 0 : 8) |
                                         (op.time.timeSigValid ? 0 : 16) | (op.time.playing ? 0 : 32)));
        out.u8(0xFF);
        out.u64(std::bit_cast<std::uint64_t>(op.time.tempo));
        out.u8(0xFF);
        out.u32(static_cast<std::uint32_t>(op.time.denominator));
        break;
    case OpKind::start:
        out.u8(10);
        break;
    case OpKind::reload:
        out.u8(11);
        out.u8(static_cast<std::uint8_t>(op.reload));
        if (op.reload == Reload::rateSuspended || op.reload == Reload::rate) {
            out.u8(0xFF);
            out.u32(std::bit_cast<std::uint32_t>(op.rate));
        }
        break;
    case OpKind::meters:
        out.u8(12);
        break;
    case OpKind::mxcsr:
        out.u8(13);
        out.u8(op.mxcsr);
        break;
    }
}

// The bytes after byte 0 that read back as s (byte 0 is s.effect).
inline std::vector<std::uint8_t> writeScenario(const Scenario& s, const EffectShape& effect)
{
    Sink out;
    out.u8(0xFF);
    out.u32(std::bit_cast<std::uint32_t>(s.rate));
    out.u8(static_cast<std::uint8_t>((s.hardClip ? 0 : 1) | s.mxcsr << 1));
    for (float v : s.settings)
        out.value(v);
    for (const Op& op : s.ops)
        writeOp(out, op, effect);
    return out.bytes;
}

// ---- printing ----

inline std::string number(double x)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", x);
    return text;
}

inline std::string valueText(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08X)", static_cast<double>(v),
                  std::bit_cast<std::uint32_t>(v));
    return text;
}

inline std::string valueText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llX)", v,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return text;
}

inline const char* signalName(SignalKind kind)
{
    static constexpr const char* kNames[] = {"noise",   "silence",   "-0",         "dc",
                                             "sine",    "impulses",  "square",     "sprinkled",
                                             "special", "subnormal", "full scale", "wide"};
    return kNames[static_cast<int>(kind)];
}

inline std::string signalText(const Signal& s)
{
    return std::string(signalName(s.kind)) + " level " + number(s.level) + " seed " + std::to_string(s.seed);
}

inline const char* mxcsrText(std::uint8_t m)
{
    static constexpr const char* kNames[] = {"as found", "denormals are zero", "flush to zero", "both"};
    return kNames[m & 3];
}

inline std::string paramName(const EffectShape& effect, int index)
{
    const char* name = effect.params[static_cast<std::size_t>(index)].name;
    return (name ? name : "?") + std::string(" (") + std::to_string(index) + ")";
}

inline std::string opText(const Op& op, const EffectShape& effect)
{
    switch (op.kind) {
    case OpKind::call: {
        static constexpr const char* kLayouts[] = {"apart", "in place", "one buffer for both inputs",
                                                   "sidechain from the main input"};
        std::string t = "call " + std::to_string(op.frames) + " frames, " +
                        (op.doubles ? "double" : "float") + ", " + kLayouts[static_cast<int>(op.layout)] +
                        ", " + signalText(op.main);
        if (effect.sidechain)
            t += ", sidechain " + signalText(op.side);
        if (op.repeats > 1)
            t += ", " + std::to_string(op.repeats) + " times";
        return t;
    }
    case OpKind::param:
        return "set " + paramName(effect, op.index) + " = " + valueText(op.value);
    case OpKind::time:
        if (!op.time.present)
            return "host time: none";
        return "host time: tempo " + number(op.time.tempo) + (op.time.tempoValid ? "" : " (not valid)") +
               ", denominator " + std::to_string(op.time.denominator) +
               (op.time.timeSigValid ? "" : " (not valid)") + (op.time.playing ? ", playing" : ", stopped");
    case OpKind::start:
        return "transport starts";
    case OpKind::reload: {
        static constexpr const char* kReloads[] = {
            "program 0", "suspend, resume", "suspend, rate, resume",
            "rate",      "Initialize",      "a program that does not exist"};
        std::string t = std::string("reload: ") + kReloads[static_cast<int>(op.reload)];
        if (op.reload == Reload::rateSuspended || op.reload == Reload::rate)
            t += " " + number(op.rate) + " Hz";
        return t;
    }
    case OpKind::meters:
        return "fetch the meters";
    case OpKind::mxcsr:
        return std::string("MXCSR: ") + mxcsrText(op.mxcsr);
    }
    return "?";
}

inline std::string scenarioText(const Scenario& s, const EffectShape& effect)
{
    std::string t = std::string("effect ") + effect.name + ", rate " + number(s.rate) + " Hz, hard clip " +
                    (s.hardClip ? "on" : "off") + ", MXCSR " + mxcsrText(s.mxcsr) + "\nsettings:";
    for (std::size_t i = 0; i < s.settings.size(); ++i)
        if (std::bit_cast<std::uint32_t>(s.settings[i]) !=
            std::bit_cast<std::uint32_t>(effect.params[i].defaultValue))
            t += "\n  " + paramName(effect, static_cast<int>(i)) + " = " + valueText(s.settings[i]);
    t += "\nops:";
    for (const Op& op : s.ops)
        t += "\n  " + opText(op, effect);
    return t + "\n";
}

} // namespace paths
