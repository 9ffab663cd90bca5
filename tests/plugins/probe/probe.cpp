// A test plug-in written directly on the raw VST 2.4 interface, without our class layer:
// it writes what the host delivered (audio, MIDI events, time info) into its outputs.
//
// Left output: input 1 times the gain. Right output, chosen by the "View" parameter:
//   Pass      input 2 times the gain
//   Events    0, except at each event's frame: (status << 16 | data1 << 8 | data2) / 2^24
//             (a SysEx event: (0xF0 << 16 | its length) / 2^24)
//   Position  samplePos, + frame while playing          Tempo  tempo, or -1 when not valid
//   Ppq       ppqPos, or -1                 Bar       barStartPos, or -1
//   TimeSig   numerator * 100 + denominator, or -1
//   Flags     the time-info flags (asked for tempo and time signature only)
//   Frames    the sampleFrames of the call
//   Call      32 or 64 (precision) + 100 after effStartProcess + 1000 * process level
// The time views show -2 when the host gives no time info.
//
// SUITE_PROBE_FAULT in the environment makes the entry misbehave on purpose:
// null-record, bad-magic, absurd-io, null-dispatcher, no-double.
#include "platform/math/fpmath.h"
#include "vst2_abi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr int kNumParams = 3;
constexpr int kNumPrograms = 2;
// Indices into Program::values and into the name and label tables, in this order.
enum Param { kGain, kView, kLatency };

// Order matters: viewOf maps a value to these by position, and render tests the range
// kViewPosition..kViewFlags.
enum View {
    kViewPass,
    kViewEvents,
    kViewPosition,
    kViewTempo,
    kViewPpq,
    kViewBar,
    kViewTimeSig,
    kViewFlags,
    kViewFrames,
    kViewCall,
    kNumViews
};
// Indexed by View, so it must keep the enum's order.
const char* const kViewNames[kNumViews] = {"Pass", "Events",  "Position", "Tempo",  "Ppq",
                                           "Bar",  "TimeSig", "Flags",    "Frames", "Call"};
const char* const kParamNames[kNumParams] = {"Gain", "View", "Latency"};
const char* const kParamLabels[kNumParams] = {"dB", "", "smp"};

// One program: its name with room for a terminator, plus its parameter values, stored without
// clamping.
struct Program {
    char name[kVstMaxProgNameLen + 1];
    float values[kNumParams];
};

// An event waiting for the next render: the frame it arrived with and its code, already scaled
// below 1.
struct PendingEvent {
    VstInt32 frame;
    float code;
};
// Events beyond this many before a render are dropped.
constexpr int kMaxEvents = 1024;

// Chunk layout (little-endian): "PrbC", version 1, kind (0 bank, 1 program), then
// a program is its name in 24 bytes and its three values as float32; a bank is the
// current program index followed by both programs.
constexpr std::uint32_t kChunkVersion = 1;
// 24 name bytes plus three 4-byte floats make 36 bytes per program, so a program chunk is 12 + 36
// = 48 bytes and a bank chunk is 12 + 4 + 72 = 88.
constexpr size_t kProgramBytes = kVstMaxProgNameLen + 4 * kNumParams;
constexpr size_t kHeaderBytes = 12;
constexpr size_t kProgramChunkBytes = kHeaderBytes + kProgramBytes;
constexpr size_t kBankChunkBytes = kHeaderBytes + 4 + kNumPrograms * kProgramBytes;

struct Probe {
    AEffect effect{}; // first member: the host's AEffect* is also the Probe*
    audioMasterCallback host = nullptr;
    // Both programs; current selects the one that parameters, display text, latency and rendering
    // use.
    Program programs[kNumPrograms]{};
    int current = 0;
    // Set by effStartProcess and cleared by effStopProcess or by switching off; only the Call view
    // reports it.
    bool started = false;
    PendingEvent events[kMaxEvents]{};
    // The number of events queued by effProcessEvents; render consumes and clears them, and
    // switching on also clears them.
    int numEvents = 0;
    // Holds the last chunk handed out, so its pointer stays valid until the next effGetChunk or
    // effClose.
    std::vector<unsigned char> chunk;
};

Probe* probeOf(AEffect* e)
{
    // Goes through AEffect::object, which the entry sets to the Probe itself.
    return static_cast<Probe*>(e->object);
}

VstIntPtr callHost(Probe& p, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    // With no callback, every request answers 0.
    return p.host ? p.host(&p.effect, opcode, index, value, ptr, opt) : 0;
}

// At most maxLen characters and a terminator, as hosts expect.
void copyText(char* dst, const char* src, size_t maxLen)
{
    size_t i = 0;
    for (; i < maxLen && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
}

int viewOf(float value)
{
    // Splits 0..1 into ten equal bands: 0.05 (the default) gives 0, Pass; 0.15 gives Events; 1.0
    // gives 10, which is clamped to 9, Call; negative values give Pass.
    int v = static_cast<int>(value * static_cast<float>(kNumViews));
    return v < 0 ? 0 : (v >= kNumViews ? kNumViews - 1 : v);
}

void updateLatency(Probe& p)
{
    // 0..1 maps to 0..1000 samples, rounded, so 0.25 gives 250.
    const int delay = static_cast<int>(p.programs[p.current].values[kLatency] * 1000.0f + 0.5f);
    if (delay != p.effect.initialDelay) {
        // The host is told through audioMasterIOChanged only when the delay actually changes, so
        // setting the same value again causes no call.
        p.effect.initialDelay = delay;
        callHost(p, audioMasterIOChanged);
    }
}

void setParameter(AEffect* e, VstInt32 index, float value)
{
    Probe& p = *probeOf(e);
    if (index < 0 || index >= kNumParams)
        return;
    // Stored as given: viewOf clamps the view, while gain and latency use the raw value.
    p.programs[p.current].values[index] = value;
    if (index == kLatency)
        updateLatency(p);
}

float getParameter(AEffect* e, VstInt32 index)
{
    Probe& p = *probeOf(e);
    return index >= 0 && index < kNumParams ? p.programs[p.current].values[index] : 0.0f;
}

void displayText(const Probe& p, int index, char* text)
{
    const float v = p.programs[p.current].values[index];
    char buf[64];
    switch (index) {
    case kGain: {
        // The same factor render uses, 2 * value, so 0.5 shows 0.00, 0.25 shows -6.02 and 0 shows
        // -inf.
        const double g = 2.0 * v;
        if (g <= 0.0)
            std::snprintf(buf, sizeof buf, "-inf");
        else
            std::snprintf(buf, sizeof buf, "%.2f", 20.0 * fpm::log10(g));
        break;
    }
    case kView:
        std::snprintf(buf, sizeof buf, "%s", kViewNames[viewOf(v)]);
        break;
    default:
        // Latency in samples, rounded the same way as in updateLatency.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v * 1000.0f + 0.5f));
        break;
    }
    copyText(text, buf, kVstMaxParamStrLen);
}

// ---- chunks ----

void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    // Appends v least significant byte first.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint32_t getU32(const unsigned char* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void putProgram(std::vector<unsigned char>& out, const Program& prog)
{
    for (int i = 0; i < kVstMaxProgNameLen; ++i)
        out.push_back(static_cast<unsigned char>(prog.name[i]));
    for (float v : prog.values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        putU32(out, bits);
    }
}

// Reads one program; false (and nothing written) when a value is not a number in 0..1.
bool getProgram(const unsigned char* in, Program& prog)
{
    // Built in a local copy so that prog is written only after all three values pass.
    Program read{};
    std::memcpy(read.name, in, kVstMaxProgNameLen);
    // The stored name may fill all 24 bytes, so the terminator is added here.
    read.name[kVstMaxProgNameLen] = '\0';
    for (int i = 0; i < kNumParams; ++i) {
        const std::uint32_t bits = getU32(in + kVstMaxProgNameLen + 4 * i);
        float v;
        std::memcpy(&v, &bits, 4);
        // The negated test also rejects NaN.
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
        read.values[i] = v;
    }
    prog = read;
    return true;
}

VstIntPtr getChunk(Probe& p, bool program, void** data)
{
    // Rebuilt from scratch on each call; the kind word (1 for a program, 0 for a bank) lets
    // setChunk refuse a chunk of the other kind.
    p.chunk.clear();
    p.chunk.push_back('P');
    p.chunk.push_back('r');
    p.chunk.push_back('b');
    p.chunk.push_back('C');
    putU32(p.chunk, kChunkVersion);
    putU32(p.chunk, program ? 1 : 0);
    if (program) {
        putProgram(p.chunk, p.programs[p.current]);
    } else {
        // A bank records which program was current, so setChunk can restore the selection.
        putU32(p.chunk, static_cast<std::uint32_t>(p.current));
        for (const Program& prog : p.programs)
            putProgram(p.chunk, prog);
    }
    *data = p.chunk.data();
    // 48 bytes for a program and 88 for a bank.
    return static_cast<VstIntPtr>(p.chunk.size());
}

// A chunk of the wrong kind, size or version changes nothing and answers 0.
VstIntPtr setChunk(Probe& p, bool program, const unsigned char* data, VstIntPtr size)
{
    const size_t expected = program ? kProgramChunkBytes : kBankChunkBytes;
    // Size is checked first, so the header and program reads below never run past the host's
    // buffer.
    if (!data || size < 0 || static_cast<size_t>(size) != expected)
        return 0;
    if (std::memcmp(data, "PrbC", 4) != 0 || getU32(data + 4) != kChunkVersion ||
        getU32(data + 8) != (program ? 1u : 0u))
        return 0;
    if (program) {
        Program prog;
        if (!getProgram(data + kHeaderBytes, prog))
            return 0;
        p.programs[p.current] = prog;
    } else {
        const std::uint32_t current = getU32(data + kHeaderBytes);
        Program progs[kNumPrograms];
        // A current index beyond the last program rejects the whole bank.
        if (current >= kNumPrograms)
            return 0;
        // Both programs are parsed into locals before either is stored, so one bad value leaves
        // every program untouched.
        for (int i = 0; i < kNumPrograms; ++i)
            if (!getProgram(data + kHeaderBytes + 4 + i * kProgramBytes, progs[i]))
                return 0;
        for (int i = 0; i < kNumPrograms; ++i)
            p.programs[i] = progs[i];
        p.current = static_cast<int>(current);
    }
    // The restored latency may differ, so initialDelay is updated and the host is told when it
    // does.
    updateLatency(p);
    return 1;
}

// ---- events ----

void addEvent(Probe& p, VstInt32 frame, std::uint32_t bits)
{
    // Only the low 24 bits are kept, so the code is below 1, and a 24-bit integer divided by 2^24
    // is exact in float, so the bytes can be read back from the output sample; note-on 0x90, 60,
    // 100 gives 0x903C64 / 2^24, about 0.56342.
    if (p.numEvents < kMaxEvents)
        p.events[p.numEvents++] = {frame, static_cast<float>(bits & 0xFFFFFFu) / 16777216.0f};
}

void receiveEvents(Probe& p, const VstEvents* events)
{
    // Null entries are skipped; frames are stored as sent and are range-checked only in render.
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* ev = events->events[i];
        if (!ev)
            continue;
        if (ev->type == kVstMidiType) {
            const auto* m = reinterpret_cast<const VstMidiEvent*>(ev);
            const unsigned status = static_cast<unsigned char>(m->midiData[0]);
            const unsigned d1 = static_cast<unsigned char>(m->midiData[1]);
            const unsigned d2 = static_cast<unsigned char>(m->midiData[2]);
            addEvent(p, m->deltaFrames, status << 16 | d1 << 8 | d2);
            // Controller 7 moves the gain as if the user turned its knob, so the
            // host sees an edit gesture and an automated value.
            if ((status & 0xF0u) == 0xB0u && d1 == 7) {
                // A controller value of 127 gives 1.0, which render turns into a gain of 2.
                const float v = static_cast<float>(d2) / 127.0f;
                callHost(p, audioMasterBeginEdit, kGain);
                p.programs[p.current].values[kGain] = v;
                callHost(p, audioMasterAutomate, kGain, 0, nullptr, v);
                callHost(p, audioMasterEndEdit, kGain);
            }
        } else if (ev->type == kVstSysExType) {
            const auto* s = reinterpret_cast<const VstMidiSysexEvent*>(ev);
            // A negative length counts as 0 and lengths above 0xFFFF are capped, so the length
            // stays in the low 16 bits beside 0xF0.
            const std::uint32_t len = s->dumpBytes < 0 ? 0u : static_cast<std::uint32_t>(s->dumpBytes);
            addEvent(p, s->deltaFrames, 0xF0u << 16 | (len > 0xFFFFu ? 0xFFFFu : len));
        }
    }
}

// ---- audio ----

double timeValue(Probe& p, int view, double& position, double& step)
{
    // Only the flags the view needs are requested; Position and any other view ask for none.
    VstInt32 ask = 0;
    switch (view) {
    case kViewTempo:
        ask = kVstTempoValid;
        break;
    case kViewPpq:
        ask = kVstPpqPosValid;
        break;
    case kViewBar:
        ask = kVstBarsValid;
        break;
    case kViewTimeSig:
        ask = kVstTimeSigValid;
        break;
    case kViewFlags:
        ask = kVstTempoValid | kVstTimeSigValid;
        break;
    default:
        break;
    }
    // A null answer means no time info: the view shows -2, and position keeps the -2 that render
    // gave it.
    const auto* ti = reinterpret_cast<const VstTimeInfo*>(callHost(p, audioMasterGetTime, 0, ask));
    if (!ti)
        return -2.0;
    position = ti->samplePos;
    // Position advances by one per frame only while the transport plays.
    step = (ti->flags & kVstTransportPlaying) ? 1.0 : 0.0;
    switch (view) {
    case kViewTempo:
        return (ti->flags & kVstTempoValid) ? ti->tempo : -1.0;
    case kViewPpq:
        return (ti->flags & kVstPpqPosValid) ? ti->ppqPos : -1.0;
    case kViewBar:
        return (ti->flags & kVstBarsValid) ? ti->barStartPos : -1.0;
    case kViewTimeSig:
        // 4/4 gives 404, and 6/8 gives 608.
        return (ti->flags & kVstTimeSigValid) ? ti->timeSigNumerator * 100.0 + ti->timeSigDenominator : -1.0;
    case kViewFlags:
        // The flags word as the host returned it, converted to double.
        return ti->flags;
    default:
        return 0.0;
    }
}

template <typename T> void render(Probe& p, T** inputs, T** outputs, VstInt32 frames, int precision)
{
    const float* values = p.programs[p.current].values;
    // Twice the value, so 0.5 is unity and 1.0 doubles the level.
    const T gain = static_cast<T>(2) * static_cast<T>(values[kGain]);
    const int view = viewOf(values[kView]);
    double fill = 0.0;
    double position = -2.0;
    double step = 0.0;
    // The host is asked once per block, before the sample loop, so every frame of a block shows
    // the same value, except the Position view, which adds step * frame.
    if (view >= kViewPosition && view <= kViewFlags) {
        fill = timeValue(p, view, position, step);
    } else if (view == kViewFrames) {
        fill = frames;
    } else if (view == kViewCall) {
        const VstIntPtr level = callHost(p, audioMasterGetCurrentProcessLevel);
        // For example, a float call after effStartProcess at process level 2 gives 32 + 100 + 2000
        // = 2132.
        fill = precision + (p.started ? 100.0 : 0.0) + 1000.0 * static_cast<double>(level);
    }
    T* outL = outputs[0];
    T* outR = outputs[1];
    for (VstInt32 i = 0; i < frames; ++i) {
        // Both inputs are read before either output is written: the host may process in place.
        const T l = inputs[0][i] * gain;
        const T r = inputs[1][i] * gain;
        outL[i] = l;
        if (view == kViewPass)
            outR[i] = r;
        else if (view == kViewPosition)
            outR[i] = static_cast<T>(position < 0.0 ? position : position + step * i);
        else
            outR[i] = static_cast<T>(fill);
    }
    // Event codes are written after the loop, over the zeros it left; events outside 0..frames-1
    // are ignored, and a later event at the same frame overwrites an earlier one.
    if (view == kViewEvents)
        for (int k = 0; k < p.numEvents; ++k)
            if (p.events[k].frame >= 0 && p.events[k].frame < frames)
                outR[p.events[k].frame] = static_cast<T>(p.events[k].code);
    // Queued events appear in at most one block and are discarded in the other views.
    p.numEvents = 0;
}

void VST_CALLBACK processFloat(AEffect* e, float** in, float** out, VstInt32 frames)
{
    render(*probeOf(e), in, out, frames, 32);
}

void VST_CALLBACK processDouble(AEffect* e, double** in, double** out, VstInt32 frames)
{
    render(*probeOf(e), in, out, frames, 64);
}

// The old accumulating call is never used by a VST 2.4 host; it leaves the outputs alone.
void VST_CALLBACK processAccumulating(AEffect*, float**, float**, VstInt32) {}

bool fillPin(VstInt32 index, void* ptr, const char* prefix, const char* shortPrefix)
{
    // Only pins 0 and 1 exist; labels read e.g. "Probe Out 2" and "Out2", cut by snprintf to the
    // field sizes.
    if (index < 0 || index > 1 || !ptr)
        return false;
    auto* pin = static_cast<VstPinProperties*>(ptr);
    std::snprintf(pin->label, sizeof pin->label, "%s %d", prefix, index + 1);
    std::snprintf(pin->shortLabel, sizeof pin->shortLabel, "%s%d", shortPrefix, index + 1);
    // Pin 0 carries the stereo flag for the pair.
    pin->flags = kVstPinIsActive | (index == 0 ? kVstPinIsStereo : 0);
    pin->arrangementType = kSpeakerArrStereo;
    return true;
}

VstIntPtr VST_CALLBACK dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    Probe& p = *probeOf(e);
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen: {
        // One buffer serves both string queries; neither these answers nor the canDo results are
        // kept.
        char buf[kVstMaxVendorStrLen + 1] = {};
        callHost(p, audioMasterGetVendorString, 0, 0, buf);
        callHost(p, audioMasterGetProductString, 0, 0, buf);
        callHost(p, audioMasterGetVendorVersion);
        callHost(p, audioMasterCanDo, 0, 0, const_cast<char*>("sendVstTimeInfo"));
        callHost(p, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow"));
        return 0;
    }
    case effClose:
        // The AEffect lives inside the Probe, so after this the host's pointer is invalid and no
        // further call may use it.
        delete &p;
        return 0;
    case effSetProgram:
        // Indices outside the two programs are ignored.
        if (value >= 0 && value < kNumPrograms) {
            p.current = static_cast<int>(value);
            // Each program has its own latency value, so switching programs may change the delay.
            updateLatency(p);
            callHost(p, audioMasterUpdateDisplay);
        }
        return 0;
    case effGetProgram:
        return p.current;
    case effSetProgramName:
        if (text)
            copyText(p.programs[p.current].name, text, kVstMaxProgNameLen);
        return 0;
    case effGetProgramName:
        if (text)
            copyText(text, p.programs[p.current].name, kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
    case effGetParamName:
        if (text && index >= 0 && index < kNumParams)
            copyText(text, opcode == effGetParamLabel ? kParamLabels[index] : kParamNames[index],
                     kVstMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        if (text && index >= 0 && index < kNumParams)
            displayText(p, index, text);
        return 0;
    case effMainsChanged:
        // Switching on drops events queued while the effect was off and asks the host for MIDI,
        // discarding the rate and block-size answers; switching off ends the started state.
        if (value) {
            p.numEvents = 0;
            callHost(p, audioMasterWantMidi, 0, 1);
            callHost(p, audioMasterGetSampleRate);
            callHost(p, audioMasterGetBlockSize);
        } else {
            p.started = false;
        }
        return 0;
    case effGetChunk:
        // A nonzero index selects a program chunk and 0 a bank; the answer is 48 or 88 bytes, or 0
        // when there is nowhere to put the pointer.
        return ptr ? getChunk(p, index != 0, static_cast<void**>(ptr)) : 0;
    case effSetChunk:
        // For setChunk the byte count arrives in value.
        return setChunk(p, index != 0, static_cast<const unsigned char*>(ptr), value);
    case effProcessEvents:
        if (!ptr)
            return 0;
        receiveEvents(p, static_cast<const VstEvents*>(ptr));
        // Answers 1 once the event list has been taken in.
        return 1;
    case effCanBeAutomated:
        return index >= 0 && index < kNumParams ? 1 : 0;
    case effGetProgramNameIndexed:
        if (!text || index < 0 || index >= kNumPrograms)
            return 0;
        copyText(text, p.programs[index].name, kVstMaxProgNameLen);
        return 1;
    case effGetInputProperties:
        return fillPin(index, ptr, "Probe In", "In") ? 1 : 0;
    case effGetOutputProperties:
        return fillPin(index, ptr, "Probe Out", "Out") ? 1 : 0;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetEffectName:
        if (text)
            copyText(text, "Suite Probe", kVstMaxEffectNameLen);
        // Answers 1 even when text is null.
        return 1;
    case effGetVendorString:
        if (text)
            copyText(text, "Plug-in Suite Tests", kVstMaxVendorStrLen);
        return 1;
    case effGetProductString:
        if (text)
            copyText(text, "Suite Test Probe", kVstMaxProductStrLen);
        return 1;
    case effGetVendorVersion:
        return 1000;
    case effCanDo:
        // Only these three questions answer 1.
        if (text && (!std::strcmp(text, "receiveVstEvents") || !std::strcmp(text, "receiveVstMidiEvent") ||
                     !std::strcmp(text, "receiveVstTimeInfo")))
            return 1;
        return 0;
    case effGetVstVersion:
        return kVstVersion;
    case effStartProcess:
        p.started = true;
        return 0;
    case effStopProcess:
        p.started = false;
        return 0;
    default:
        (void)opt;
        return 0;
    }
}

} // namespace

extern "C" {

#if defined(_WIN32)
AEffect* VST_CALLBACK VSTPluginMain(audioMasterCallback host);
#else
__attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host);
// Older hosts look for "main"; the asm label gives this function that symbol name.
__attribute__((visibility("default"))) AEffect* probeMainAlias(audioMasterCallback host) __asm__("main");
// Forwards unchanged, so both symbols behave the same.
AEffect* probeMainAlias(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
#endif

AEffect* VST_CALLBACK VSTPluginMain(audioMasterCallback host)
{
    // A missing callback, or a host that reports version 0, gets no effect.
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    const char* faultEnv = std::getenv("SUITE_PROBE_FAULT");
    const std::string_view fault = faultEnv ? faultEnv : "";
    // The null-record fault returns null after the version check and before anything is allocated.
    if (fault == "null-record")
        return nullptr;

    // nothrow new turns an allocation failure into a null return instead of an exception leaving
    // the entry.
    Probe* p = new (std::nothrow) Probe;
    if (!p)
        return nullptr;
    p->host = host;
    static const char* const names[kNumPrograms] = {"Probe A", "Probe B"};
    for (int i = 0; i < kNumPrograms; ++i) {
        copyText(p->programs[i].name, names[i], kVstMaxProgNameLen);
        p->programs[i].values[kGain] = 0.5f; // unity
        // 0.05 lies in the first band of viewOf, so both programs start in the Pass view.
        p->programs[i].values[kView] = 0.05f;
        p->programs[i].values[kLatency] = 0.0f;
    }
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatch;
    // The accumulating slot gets the stub; audio goes through the two replacing calls.
    e.process = processAccumulating;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = kNumPrograms;
    e.numParams = kNumParams;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks;
    e.ioRatio = 1.0f;
    // Links the record back to its Probe for probeOf.
    e.object = p;
    e.uniqueID = vstFourCC('S', 'P', 'r', 'b');
    e.version = 1000;
    e.processReplacing = processFloat;
    e.processDoubleReplacing = processDouble;

    // Faults leave the record to the host as it is; the host must refuse it without crashing.
    // The host refuses these records and has no call to hand them back, so the library keeps
    // the last one and frees it when it is unloaded.
    static std::unique_ptr<Probe> refused;
    bool refusable = true;
    if (fault == "bad-magic")
        e.magic = vstFourCC('N', 'o', 'p', 'e');
    else if (fault == "absurd-io")
        e.numOutputs = 100000;
    else if (fault == "null-dispatcher")
        e.dispatcher = nullptr;
    else
        refusable = false;
    // Only the three refusable faults hand the Probe to refused, and reset frees any record kept
    // from an earlier refused call; other records, no-double included, are freed by effClose.
    if (refusable)
        refused.reset(p);
    // no-double keeps a working record but withdraws double precision, leaving only the float
    // call.
    if (fault == "no-double") {
        e.flags &= ~effFlagsCanDoubleReplacing;
        e.processDoubleReplacing = nullptr;
    }
    return &e;
}

} // extern "C"
