// "vsthost bench": how many times faster than real time a plug-in processes seeded noise
// (and a held chord for an instrument), timed in processor time over whole blocks.
#include "cli.h"
#include "commands.h"
#include "events.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace vsthost {

namespace {

constexpr int kMaxRepeats = 1000;
constexpr double kMaxSeconds = 600.0;
constexpr int kMaxNotes = 128;

// Seconds of processor time used by the process, every thread of the plug-in included
// (std::clock counts wall time on Windows, where the suite's tables are not measured).
double processorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A loop of noise for every input: the left of each pair is xorshift noise under a slow
// level swing, the right the same inverted and lower (the effects' own benches feed the
// same), so detectors cross their thresholds as they would in music.
std::vector<std::vector<float>> noiseLoop(int inputs, size_t frames)
{
    std::vector<std::vector<float>> loop(static_cast<size_t>(std::max(inputs, 2)),
                                         std::vector<float>(frames));
    std::uint32_t s = 1;
    for (size_t n = 0; n < frames; ++n) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const float u = static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
        const float swing = 0.5f + 0.5f * static_cast<float>(std::sin(static_cast<double>(n) * 0.0013));
        for (size_t c = 0; c < loop.size(); ++c)
            loop[c][n] = c % 2 == 0 ? u * swing : -0.7f * u * swing;
    }
    return loop;
}

bool parseNotes(const std::string& text, std::vector<int>& notes)
{
    std::vector<double> values;
    if (!parseNumberList(text, values) || values.empty() || values.size() > kMaxNotes)
        return false;
    notes.clear();
    for (double v : values) {
        if (v < 0 || v > 127 || v != std::floor(v))
            return false;
        notes.push_back(static_cast<int>(v));
    }
    return true;
}

class Bench
{
public:
    Bench(Host& host, const std::vector<int>& pattern) : host_(host), pattern_(pattern)
    {
        AEffect* e = host.effect();
        const int maxBlock = *std::max_element(pattern.begin(), pattern.end());
        // A loop of whole blocks of at least a second, so the noise does not repeat too soon.
        const auto loopFrames =
            static_cast<size_t>((static_cast<std::int64_t>(host.sampleRate()) / maxBlock + 2) *
                                static_cast<std::int64_t>(maxBlock));
        input_ = noiseLoop(e->numInputs, loopFrames);
        // At least two buffers on each side: some plug-ins touch a stereo pair whatever they claim.
        output_.assign(static_cast<size_t>(std::max(e->numOutputs, 2)), std::vector<float>(maxBlock));
        inPtr_.resize(input_.size());
        for (auto& b : output_)
            outPtr_.push_back(b.data());
        peak_.assign(static_cast<size_t>(e->numOutputs), 0.0f);
    }

    // Whole blocks for `frames` frames at least; returns the frames processed.
    std::int64_t run(std::int64_t frames, bool measurePeaks)
    {
        std::int64_t done = 0;
        while (done < frames) {
            const int n = pattern_[next_++ % pattern_.size()];
            if (loopAt_ + static_cast<size_t>(n) > input_[0].size())
                loopAt_ = 0;
            for (size_t c = 0; c < input_.size(); ++c)
                inPtr_[c] = input_[c].data() + loopAt_;
            loopAt_ += static_cast<size_t>(n);
            process(n);
            if (measurePeaks)
                notePeaks(n);
            done += n;
        }
        return done;
    }

    // Processor time of whole blocks until at least `seconds` have passed: the frames
    // done, and the seconds they took.
    void timed(double seconds, std::int64_t& frames, double& used)
    {
        // Blocks go in batches so the clock is read rarely next to a cheap plug-in.
        const std::int64_t batch =
            std::max<std::int64_t>(static_cast<std::int64_t>(host_.sampleRate() / 100), 1);
        frames = 0;
        const double start = processorSeconds();
        do {
            frames += run(batch, false);
            used = processorSeconds() - start;
        } while (used < seconds);
    }

    void sendNotes(const std::vector<int>& notes, int velocity)
    {
        events_.assign(notes.size(), VstMidiEvent{});
        eventList_.assign(2 + std::max<size_t>(notes.size(), 2), 0);
        auto* list = reinterpret_cast<VstEvents*>(eventList_.data());
        for (size_t k = 0; k < notes.size(); ++k) {
            VstMidiEvent& m = events_[k];
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            m.midiData[0] = static_cast<char>(0x90);
            m.midiData[1] = static_cast<char>(notes[k]);
            m.midiData[2] = static_cast<char>(velocity);
            eventList_[2 + k] = reinterpret_cast<VstIntPtr>(&m);
        }
        list->numEvents = static_cast<VstInt32>(notes.size());
        host_.beginProcess(position_);
        host_.dispatch(effProcessEvents, 0, 0, list);
        host_.endProcess();
    }

    const std::vector<float>& peaks() const { return peak_; }

private:
    void process(int n)
    {
        AEffect* e = host_.effect();
        host_.beginProcess(position_);
        if ((e->flags & effFlagsCanReplacing) && e->processReplacing)
            e->processReplacing(e, inPtr_.data(), outPtr_.data(), n);
        else
            e->process(e, inPtr_.data(), outPtr_.data(), n);
        host_.endProcess();
        host_.transport().advance(n);
        position_ += n;
    }

    void notePeaks(int n)
    {
        for (size_t c = 0; c < peak_.size(); ++c)
            for (int i = 0; i < n; ++i) {
                const float a = std::fabs(output_[c][static_cast<size_t>(i)]);
                // A NaN shows as a peak that no finite output reaches.
                if (std::isnan(a))
                    peak_[c] = std::numeric_limits<float>::infinity();
                else if (a > peak_[c])
                    peak_[c] = a;
            }
    }

    Host& host_;
    std::vector<int> pattern_;
    std::vector<std::vector<float>> input_;
    std::vector<std::vector<float>> output_;
    std::vector<float*> inPtr_, outPtr_;
    std::vector<float> peak_;
    std::vector<VstMidiEvent> events_;
    std::vector<VstIntPtr> eventList_; // a VstEvents header, then the event pointers
    size_t loopAt_ = 0;
    size_t next_ = 0;
    std::int64_t position_ = 0;
};

std::string peakText(float peak)
{
    if (std::isinf(peak))
        return "not finite";
    if (peak <= 0.0f)
        return "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 20.0 * std::log10(static_cast<double>(peak)));
    return buf;
}

} // namespace

int runBench(const std::vector<std::string>& argv)
{
    std::vector<OptionSpec> specs = kCommonOptions;
    specs.insert(specs.end(), {{"seconds", true},
                               {"repeat", true},
                               {"warmup", true},
                               {"notes", true},
                               {"velocity", true},
                               {"channels", true}});
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    if (args.positional().size() != 1)
        return usageError("bench takes one plug-in file");
    CommonOptions common;
    if (!parseCommon(args, common, error))
        return usageError(error);
    const double sampleRate = common.sampleRate > 0 ? common.sampleRate : 44100.0;

    double seconds = 0.2, repeats = 5, velocity = 100, channels = 0;
    std::int64_t warmup = static_cast<std::int64_t>(sampleRate / 2);
    std::vector<int> notes;
    if (args.has("seconds") &&
        (!parseNumber(args.value("seconds"), seconds) || seconds <= 0.0 || seconds > kMaxSeconds))
        return usageError("--seconds takes the processor time of one repeat, above 0 and at most 600");
    if (args.has("repeat") && (!parseNumber(args.value("repeat"), repeats) || repeats < 1 ||
                               repeats > kMaxRepeats || repeats != std::floor(repeats)))
        return usageError("--repeat takes a count, 1..1000");
    if (args.has("warmup") && (!parseTime(args.value("warmup"), sampleRate, warmup) || warmup > (1 << 26)))
        return usageError("--warmup takes a time: frames (480), seconds (1.5s) or milliseconds (250ms)");
    if (args.has("notes") && !parseNotes(args.value("notes"), notes))
        return usageError("--notes takes up to 128 MIDI note numbers 0..127, like 48,52,55");
    if (args.has("velocity") && (!parseNumber(args.value("velocity"), velocity) || velocity < 1 ||
                                 velocity > 127 || velocity != std::floor(velocity)))
        return usageError("--velocity takes 1..127");
    if (args.has("channels") && (!parseNumber(args.value("channels"), channels) || channels < 1 ||
                                 channels > kMaxChannels || channels != std::floor(channels)))
        return usageError("--channels takes the channels to count, 1..128");

    Session session;
    if (!session.open(args.positional()[0], common, sampleRate, error))
        return failure(error);
    Host& host = session.host();
    AEffect* e = host.effect();
    if (!(((e->flags & effFlagsCanReplacing) && e->processReplacing) || e->process))
        return failure("the plug-in has no process entry");
    if (e->numOutputs < 1)
        return failure("the plug-in has no outputs");
    // The channels of audio it works on: an effect's inputs paired with its outputs (a mono
    // one counts for one, a stereo one for two, a mono-in stereo-out one for one, and
    // sidechain inputs for none), an instrument's outputs; or what the caller says.
    const int counted = channels > 0       ? static_cast<int>(channels)
                        : e->numInputs > 0 ? std::min(e->numInputs, e->numOutputs)
                                           : e->numOutputs;

    host.transport().reset(sampleRate, 120.0, 4, 4, 0, true);
    host.dispatch(effMainsChanged, 0, 1);
    if (common.host.startStopProcess)
        host.dispatch(effStartProcess);
    if (!host.checkRecord(error))
        return failure(error);
    const int numIn = e->numInputs, numOut = e->numOutputs;

    Bench bench(host, common.blockPattern);
    if (!notes.empty())
        bench.sendNotes(notes, static_cast<int>(velocity));
    bench.run(warmup, true);

    std::printf("plug-in:        \"%s\"\n", host.text(effGetEffectName).c_str());
    std::printf("channels:       %d inputs, %d outputs; %d counted%s\n", numIn, numOut, counted,
                channels > 0 ? " as asked" : "");
    std::printf("rate:           %g Hz, blocks of %d\n", sampleRate,
                *std::max_element(common.blockPattern.begin(), common.blockPattern.end()));
    if (!notes.empty()) {
        std::printf("notes:          %zu held from the first frame:", notes.size());
        for (int n : notes)
            std::printf(" %d", n);
        std::printf(" (velocity %d)\n", static_cast<int>(velocity));
    }
    std::vector<double> multiples;
    for (int r = 0; r < static_cast<int>(repeats); ++r) {
        std::int64_t frames = 0;
        double used = 0.0;
        bench.timed(seconds, frames, used);
        // The last block of every repeat joins the warm-up's peaks, outside the timing.
        bench.run(1, true);
        const double multiple = static_cast<double>(frames) / sampleRate / used;
        multiples.push_back(multiple);
        std::printf("repeat %-3d      %.1f x real time (%lld frames in %.3f s)\n", r + 1, multiple,
                    static_cast<long long>(frames), used);
        if (!host.checkRecord(error))
            return failure(error);
        if (e->numInputs != numIn || e->numOutputs != numOut)
            return failure("the plug-in changed its channel counts while processing");
    }
    if (common.host.startStopProcess)
        host.dispatch(effStopProcess);
    host.dispatch(effMainsChanged, 0, 0);

    std::vector<double> sorted = multiples;
    std::sort(sorted.begin(), sorted.end());
    const double best = sorted.back();
    const double median = sorted[sorted.size() / 2];
    std::printf("x_realtime:     %.1f best, %.1f median\n", best, median);
    std::printf("per channel:    %.1f best, %.1f median\n", best * counted, median * counted);
    std::printf("output peak:   ");
    for (float p : bench.peaks())
        std::printf(" %s", peakText(p).c_str());
    std::printf(" dBFS\n");
    if (!session.finish(error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost
