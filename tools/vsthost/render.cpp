// "vsthost render": runs a plug-in over WAV input and/or scripted events and writes a WAV.
#include "cli.h"
#include "commands.h"
#include "events.h"
#include "wav.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace vsthost {

namespace {

// Longest render, in frames: keeps the in-memory output within a few hundred megabytes.
constexpr std::int64_t kMaxRenderFrames = std::int64_t(1) << 26;

// Everything runRender works out from the command line before the plug-in opens, read by
// renderLoop. midi and hostEvents are each kept in frame order, and paramIndex runs parallel to
// hostEvents.
struct RenderPlan {
    Audio input; // no channels when there is no input file
    EventList midi;
    EventList hostEvents;
    // Holds -1 for every event that is not a parameter change, including the Play event added for
    // --play-at.
    std::vector<int> paramIndex; // per host event, for "param"
    std::vector<int> blockPattern;
    // Frames to render, after --length or the input/event/tail rule; always between 1 and
    // kMaxRenderFrames once runRender has checked it.
    std::int64_t totalFrames = 0;
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    std::int64_t position = 0;
    bool playing = true;
};

// The events of one block in the layout hosts hand to effProcessEvents: a VstEvents
// header followed by as many event pointers as needed.
class EventBlock
{
public:
    // Slot 0 takes numEvents and slot 1 the reserved field, and the event pointers follow from
    // slot 2. At least two pointer slots are kept because VstEvents itself declares two, so a
    // capacity of 5 gives 7 slots and 0 gives 4. Zero-filling starts the list empty with reserved
    // at 0.
    explicit EventBlock(size_t capacity) : storage_(2 + std::max<size_t>(capacity, 2), 0) {}
    VstEvents* events() { return reinterpret_cast<VstEvents*>(storage_.data()); }
    void clear() { events()->numEvents = 0; }
    void add(VstEvent* ev)
    {
        VstEvents* list = events();
        // No bounds check: the capacity must cover every add between two clears, which renderLoop
        // guarantees by sizing the block for all MIDI events of the render.
        storage_[2 + static_cast<size_t>(list->numEvents)] = reinterpret_cast<VstIntPtr>(ev);
        ++list->numEvents;
    }

private:
    // The vector of VstIntPtr can only stand in for the struct if the pointer array starts right
    // after those two header slots.
    static_assert(offsetof(VstEvents, events) == 2 * sizeof(VstIntPtr));
    std::vector<VstIntPtr> storage_;
};

// Called only at a block start. Tempo and signature changes therefore anchor at that frame in
// Transport, and a play change raises kVstTransportChanged for the block about to run. paramIndex
// is read only for Param events; MIDI and SysEx kinds never arrive here because runRender splits
// them off.
void applyHostEvent(Host& host, const ScriptEvent& ev, int paramIndex)
{
    Transport& t = host.transport();
    switch (ev.kind) {
    case ScriptEvent::Kind::Tempo:
        t.setTempo(ev.tempo);
        break;
    case ScriptEvent::Kind::TimeSig:
        t.setTimeSignature(ev.numerator, ev.denominator);
        break;
    case ScriptEvent::Kind::Play:
        t.setPlaying(true);
        break;
    case ScriptEvent::Kind::Stop:
        t.setPlaying(false);
        break;
    case ScriptEvent::Kind::Param:
        host.setParameter(paramIndex, static_cast<float>(ev.paramValue));
        break;
    default:
        break;
    }
}

// Runs the whole render in blocks, filling out with numOut channels of totalFrames samples widened
// to double. It expects a non-empty block pattern and events sorted by frame. It stops with error
// set if the host records a problem or the channel counts change.
template <typename T> bool renderLoop(Host& host, const RenderPlan& plan, Audio& out, std::string& error)
{
    AEffect* e = host.effect();
    // Captured once: the buffers are sized for these counts, and each block checks that the
    // plug-in still reports them.
    const int numIn = e->numInputs;
    const int numOut = e->numOutputs;
    const int maxBlock = *std::max_element(plan.blockPattern.begin(), plan.blockPattern.end());
    // At least two buffers on each side: some plug-ins touch a stereo pair whatever they claim.
    std::vector<std::vector<T>> inBuf(static_cast<size_t>(std::max(numIn, 2)), std::vector<T>(maxBlock));
    // Buffers beyond numIn are still filled from the file or with silence. Those beyond numOut are
    // zeroed but never copied to the output.
    std::vector<std::vector<T>> outBuf(static_cast<size_t>(std::max(numOut, 2)), std::vector<T>(maxBlock));
    std::vector<T*> inPtr, outPtr;
    for (auto& b : inBuf)
        inPtr.push_back(b.data());
    for (auto& b : outBuf)
        outPtr.push_back(b.data());

    // Every MIDI event lives in one store; each block hands pointers to its share.
    std::vector<VstMidiEvent> midiStore(plan.midi.size());
    // Indexed like plan.midi, so entry k of only one of the two stores is used. Neither vector is
    // resized later, so the pointers in eventPtr stay valid for the whole render.
    std::vector<VstMidiSysexEvent> sysexStore(plan.midi.size());
    std::vector<VstEvent*> eventPtr(plan.midi.size());
    for (size_t k = 0; k < plan.midi.size(); ++k) {
        const ScriptEvent& s = plan.midi[k];
        if (s.kind == ScriptEvent::Kind::Sysex) {
            VstMidiSysexEvent& x = sysexStore[k];
            x = VstMidiSysexEvent{};
            x.type = kVstSysExType;
            x.byteSize = sizeof(VstMidiSysexEvent);
            x.dumpBytes = static_cast<VstInt32>(s.sysex.size());
            // Points into the plan's own bytes rather than a copy; plan outlives the loop, so the
            // dump stays valid while the plug-in may read it.
            x.sysexDump = reinterpret_cast<char*>(const_cast<unsigned char*>(s.sysex.data()));
            eventPtr[k] = reinterpret_cast<VstEvent*>(&x);
        } else {
            VstMidiEvent& m = midiStore[k];
            m = VstMidiEvent{};
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            for (int b = 0; b < s.midiSize; ++b)
                m.midiData[b] = static_cast<char>(s.midi[b]);
            eventPtr[k] = reinterpret_cast<VstEvent*>(&m);
        }
    }
    EventBlock block(plan.midi.size());

    out.sampleRate = host.sampleRate();
    out.channels.assign(static_cast<size_t>(numOut),
                        std::vector<double>(static_cast<size_t>(plan.totalFrames)));
    const size_t inChannels = plan.input.channels.size();
    const std::int64_t inFrames = static_cast<std::int64_t>(plan.input.frames());

    std::int64_t pos = 0;
    size_t nextMidi = 0, nextHost = 0, patternIndex = 0;
    while (pos < plan.totalFrames) {
        // Applies every host change due at or before this frame. Because blocks are cut at the
        // next change, each one lands exactly on its own frame.
        while (nextHost < plan.hostEvents.size() && plan.hostEvents[nextHost].frame <= pos) {
            applyHostEvent(host, plan.hostEvents[nextHost], plan.paramIndex[nextHost]);
            ++nextHost;
        }
        // The pattern advances once per block, even when the block is cut short. With "256,512",
        // blocks run 256, 512, 256, and so on.
        std::int64_t n = plan.blockPattern[patternIndex++ % plan.blockPattern.size()];
        n = std::min(n, plan.totalFrames - pos);
        // Host changes fall on block starts, so the block ends where the next one is due.
        if (nextHost < plan.hostEvents.size())
            n = std::min(n, plan.hostEvents[nextHost].frame - pos);
        const auto frames = static_cast<int>(n);

        block.clear();
        // MIDI is not split across blocks. Each event goes into the block containing its frame,
        // with deltaFrames as its offset from the block start; an event at frame 700 in a block
        // from 512 gets delta 188.
        while (nextMidi < plan.midi.size() && plan.midi[nextMidi].frame < pos + n) {
            // Written into the shared store just before it is handed out. Each event is sent once,
            // so no later block overwrites a value the plug-in still needs.
            eventPtr[nextMidi]->deltaFrames = static_cast<VstInt32>(plan.midi[nextMidi].frame - pos);
            block.add(eventPtr[nextMidi]);
            ++nextMidi;
        }
        // The events belong to the block: on a real host both come from the audio thread.
        host.beginProcess(pos);
        if (block.events()->numEvents > 0)
            host.dispatch(effProcessEvents, 0, 0, block.events());

        for (size_t c = 0; c < inBuf.size(); ++c) {
            // A mono file feeds the first two inputs; inputs without a file channel get silence.
            const size_t src = inChannels == 1 && c < 2 ? 0 : c;
            T* dst = inBuf[c].data();
            for (int i = 0; i < frames; ++i) {
                const std::int64_t at = pos + i;
                // Past the end of the file the inputs carry zeros, which is what the tail and
                // --length beyond the input render.
                dst[i] = src < inChannels && at < inFrames
                             ? static_cast<T>(plan.input.channels[src][static_cast<size_t>(at)])
                             : T(0);
            }
        }
        // The legacy process call adds into its outputs, so the buffers must start at zero for
        // each block. The replacing calls overwrite them anyway.
        for (auto& b : outBuf)
            std::fill(b.begin(), b.begin() + frames, T(0));

        // The double path is only instantiated after runRender has confirmed
        // effFlagsCanDoubleReplacing and the pointer. The single path falls back to process, which
        // runRender has confirmed exists when replacing is unavailable.
        if constexpr (sizeof(T) == sizeof(double)) {
            e->processDoubleReplacing(e, inPtr.data(), outPtr.data(), frames);
        } else if ((e->flags & effFlagsCanReplacing) && e->processReplacing) {
            e->processReplacing(e, inPtr.data(), outPtr.data(), frames);
        } else {
            e->process(e, inPtr.data(), outPtr.data(), frames);
        }
        host.endProcess();

        if (!host.checkRecord(error))
            return false;
        // A change would leave the loop reading buffers or output channels sized for the old
        // counts, so the render ends here.
        if (e->numInputs != numIn || e->numOutputs != numOut) {
            error = "the plug-in changed its channel counts while processing (" + std::to_string(numIn) +
                    "/" + std::to_string(numOut) + " to " + std::to_string(e->numInputs) + "/" +
                    std::to_string(e->numOutputs) + ")";
            return false;
        }
        for (int c = 0; c < numOut; ++c)
            for (int i = 0; i < frames; ++i)
                out.channels[static_cast<size_t>(c)][static_cast<size_t>(pos + i)] =
                    outBuf[static_cast<size_t>(c)][static_cast<size_t>(i)];
        // Moves the clock only after the block, so timeInfo during the block describes its first
        // frame. Position advances only while playing, while render time always advances.
        host.transport().advance(frames);
        pos += n;
    }
    return true;
}

// A missing option leaves out untouched, so the caller's value, such as -1 for "not given",
// survives. Only a present but malformed value fails.
bool parseTimeOption(const Args& args, const char* name, double sampleRate, std::int64_t& out,
                     std::string& error)
{
    if (!args.has(name))
        return true;
    if (!parseTime(args.value(name), sampleRate, out)) {
        error =
            std::string("--") + name + " takes a time: frames (480), seconds (1.5s) or milliseconds (250ms)";
        return false;
    }
    return true;
}

} // namespace

int runRender(const std::vector<std::string>& argv)
{
    // Common options plus render's own; the boolean says whether the option takes a value.
    std::vector<OptionSpec> specs = kCommonOptions;
    specs.insert(specs.end(), {{"input", true},
                               {"events", true},
                               {"output", true},
                               {"output-format", true},
                               {"double", false},
                               {"length", true},
                               {"tail", true},
                               {"tempo", true},
                               {"timesig", true},
                               {"position", true},
                               {"stopped", false},
                               {"play-at", true}});
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    // The single positional is the plug-in path; the WAV files come only through options.
    if (args.positional().size() != 1)
        return usageError("render takes one plug-in file");
    CommonOptions common;
    if (!parseCommon(args, common, error))
        return usageError(error);
    if (!args.has("output"))
        return usageError("render needs --output <file.wav>");
    SampleFormat format = SampleFormat::Float32;
    if (args.has("output-format") && !parseSampleFormat(args.value("output-format"), format))
        return usageError("--output-format is f32, f64, pcm16, pcm24 or pcm32");

    RenderPlan plan;
    plan.blockPattern = common.blockPattern;
    if (args.has("input") && !readWav(args.value("input"), plan.input, error))
        return failure(error);
    const bool haveInput = !plan.input.channels.empty();
    // --rate wins, then the input file's rate, then 44100. A 48000 Hz file without --rate renders
    // at 48000.
    const double sampleRate =
        common.sampleRate > 0 ? common.sampleRate : (haveInput ? plan.input.sampleRate : 44100.0);
    // Samples are fed unchanged, so a mismatch shifts pitch and speed; the run only warns and
    // carries on.
    if (haveInput && sampleRate != plan.input.sampleRate)
        std::fprintf(stderr, "note: the input is at %g Hz, rendered at %g Hz without resampling\n",
                     plan.input.sampleRate, sampleRate);

    EventList events;
    // Loaded at the render rate, so event times in seconds or milliseconds become frames at that
    // rate.
    if (args.has("events") && !loadEvents(args.value("events"), sampleRate, events, error))
        return failure(error);

    std::int64_t length = -1, tail = 0, playAt = -1;
    if (!parseTimeOption(args, "length", sampleRate, length, error) ||
        !parseTimeOption(args, "tail", sampleRate, tail, error) ||
        !parseTimeOption(args, "position", sampleRate, plan.position, error) ||
        !parseTimeOption(args, "play-at", sampleRate, playAt, error))
        return usageError(error);
    if (args.has("tempo") &&
        (!parseNumber(args.value("tempo"), plan.tempo) || plan.tempo <= 0.0 || plan.tempo > 1000.0))
        return usageError("--tempo must be a number above 0 and at most 1000");
    if (args.has("timesig") && !parseTimeSignature(args.value("timesig"), plan.numerator, plan.denominator))
        return usageError("--timesig must look like 3/4");
    // With --play-at the transport starts stopped and begins at the inserted Play event. --stopped
    // alone keeps it stopped throughout unless the events start it.
    plan.playing = !args.has("stopped") && playAt < 0;

    // Taken before events is moved from. The +1 makes the render include the last event's own
    // frame: an event at 1000 yields 1001 frames before the tail.
    const std::int64_t lastEvent = events.empty() ? 0 : events.back().frame + 1;
    for (ScriptEvent& ev : events) {
        if (ev.kind == ScriptEvent::Kind::Midi || ev.kind == ScriptEvent::Kind::Sysex)
            plan.midi.push_back(std::move(ev));
        else
            plan.hostEvents.push_back(std::move(ev));
    }
    // upper_bound places the Play after any host events at the same frame, keeping hostEvents
    // sorted. A tempo change and --play-at both at 480 apply tempo first, both at the start of the
    // same block.
    if (playAt >= 0) {
        ScriptEvent play;
        play.kind = ScriptEvent::Kind::Play;
        play.frame = playAt;
        plan.hostEvents.insert(
            std::upper_bound(plan.hostEvents.begin(), plan.hostEvents.end(), play,
                             [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; }),
            play);
    }

    // --length replaces the whole rule, tail included. An input of 44100 frames, a last event at
    // 50000 and a tail of 4410 give 54411 frames.
    plan.totalFrames =
        length >= 0
            ? length
            : std::max<std::int64_t>(static_cast<std::int64_t>(plan.input.frames()), lastEvent) + tail;
    // Zero when there is no input, no events and no --length, or when --length is 0.
    if (plan.totalFrames <= 0)
        return usageError("nothing to render: give --input, --events or --length");
    // 1 << 26 is 67,108,864 frames, about 25 minutes at 44100 Hz.
    if (plan.totalFrames > kMaxRenderFrames)
        return usageError("the render is longer than " + std::to_string(kMaxRenderFrames) + " frames");

    Session session;
    if (!session.open(args.positional()[0], common, sampleRate, error))
        return failure(error);
    Host& host = session.host();
    AEffect* e = host.effect();
    const bool useDouble = args.has("double");
    if (useDouble && (!(e->flags & effFlagsCanDoubleReplacing) || !e->processDoubleReplacing))
        return failure("the plug-in cannot process in double precision");
    if (!useDouble && !(((e->flags & effFlagsCanReplacing) && e->processReplacing) || e->process))
        return failure("the plug-in has no process entry");
    // Parameter names are resolved once, before the plug-in starts processing, so a bad key fails
    // with its events-file line and nothing has been rendered.
    for (const ScriptEvent& ev : plan.hostEvents) {
        int index = -1;
        if (ev.kind == ScriptEvent::Kind::Param) {
            index = host.findParameter(ev.paramKey, error);
            if (index < 0)
                return failure(args.value("events") + ": line " + std::to_string(ev.line) + ": " + error);
        }
        plan.paramIndex.push_back(index);
    }

    // Reset after every option is known; the first block sees --position, the tempo and the
    // signature.
    host.transport().reset(sampleRate, plan.tempo, plan.numerator, plan.denominator, plan.position,
                           plan.playing);
    // Resume, then the optional effStartProcess, in the order the usage text gives for the host
    // protocol.
    host.dispatch(effMainsChanged, 0, 1);
    if (common.host.startStopProcess)
        host.dispatch(effStartProcess);
    if (!host.checkRecord(error))
        return failure(error);
    // Checked after resume, with the same counts renderLoop captures when it starts.
    if (e->numOutputs < 1)
        return failure("the plug-in has no outputs");
    // Kept to report a latency change in the I/O note below.
    const int latencyBefore = e->initialDelay;

    Audio out;
    const bool rendered =
        useDouble ? renderLoop<double>(host, plan, out, error) : renderLoop<float>(host, plan, out, error);
    if (!rendered)
        return failure(error);
    if (common.host.startStopProcess)
        host.dispatch(effStopProcess);
    host.dispatch(effMainsChanged, 0, 0);

    // Non-finite samples are counted apart, so a NaN or infinity neither hides nor sets the peak.
    double peak = 0.0;
    std::int64_t nonFinite = 0;
    for (const auto& ch : out.channels)
        for (double x : ch) {
            if (!std::isfinite(x))
                ++nonFinite;
            else
                peak = std::max(peak, std::fabs(x));
        }
    // Stays "-inf" for silent output. A peak of 0.5 prints as -6.02.
    char peakText[32] = "-inf";
    if (peak > 0.0)
        std::snprintf(peakText, sizeof peakText, "%.2f", 20.0 * std::log10(peak));
    std::fprintf(stderr, "rendered %" PRId64 " frames at %g Hz, %zu outputs, %s precision, peak %s dBFS\n",
                 plan.totalFrames, sampleRate, out.channels.size(), useDouble ? "double" : "single",
                 peakText);
    if (nonFinite > 0)
        std::fprintf(stderr, "warning: %" PRId64 " samples are not finite\n", nonFinite);
    if (host.ioChanges() > 0)
        std::fprintf(stderr, "note: the plug-in reported %d I/O changes; latency %d, now %" PRId32 "\n",
                     host.ioChanges(), latencyBefore, e->initialDelay);

    // The WAV is written before session.finish, so a failure in finish still leaves the rendered
    // file on disk.
    if (!writeWav(args.value("output"), out, format, error))
        return failure(error);
    if (!session.finish(error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost
