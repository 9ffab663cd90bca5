// vsthost: a small command-line VST 2.4 host for tests and demo renders.
#include "cli.h"
#include "commands.h"
#include "events.h"

#include <cstdio>
#include <cstring>

namespace vsthost {

// Printed as is by main, followed by the event-file help. As a raw string literal it needs no
// escapes and keeps its own line breaks and trailing blank line.
const char* const kUsage = R"(vsthost: a command-line VST 2.4 host.

Usage:
  vsthost info <plugin> [--at V,V,...] [common options]
      Identity, flags, pins, latency, tail, programs and every parameter's name,
      label, value and display text; --at adds the display texts at those
      normalised values (each set and read, then the value restored).
  vsthost render <plugin> --output <out.wav> [--input <in.wav>] [--events <file>] [options]
      Runs the plug-in over the input and/or the events and writes the outputs.
        -i, --input FILE        WAV input: 16/24/32-bit PCM or 32/64-bit float; channel c
                                feeds input c, a mono file feeds the first two inputs
        -e, --events FILE       MIDI events and host changes (see below)
        -o, --output FILE       WAV output, 32-bit float unless --output-format says
        --output-format F       f32 (default), f64, pcm16, pcm24, pcm32
        --double                processDoubleReplacing instead of processReplacing
        --length TIME           frames to render (default: the input or the last event, plus the tail)
        --tail TIME             extra time after the input or the last event (default 0)
        --tempo BPM             host tempo (default 120)
        --timesig N/D           host time signature (default 4/4)
        --position TIME         transport position of the first frame (default 0)
        --stopped               the transport is stopped (default: playing from frame 0,
                                and the first block reports kVstTransportChanged)
        --play-at TIME          the transport starts at this frame: that block reports
                                kVstTransportChanged and kVstTransportPlaying
  vsthost chunk get <plugin> <file> [common options]
  vsthost chunk set <plugin> <file> [common options]
      Saves the plug-in's chunk to a file, or loads a chunk from a file and prints
      effSetChunk's answer, the current program and the parameter table.
  vsthost editor <plugin> --output <out.png> [--idle N] [common options]
      Opens the editor (on Windows in a window of its own), sends N idle calls
      (default 1) and writes what the editor shows to a PNG file. The parameters
      are set before the editor opens. Only this suite's plug-ins hand out their
      editor's pixels (a private effVendorSpecific request, vstgui/editor_snapshot.h).
  vsthost bench <plugin> [--seconds S] [--repeat N] [--warmup TIME] [--notes N,N,...]
                         [--velocity V] [--channels N] [common options]
      Times single-precision processing of seeded noise in every input (and, with
      --notes, a chord held from the first frame) after a warm-up (default 0.5s):
      each of N repeats (default 5) runs whole blocks for at least S seconds of the
      process's processor time (default 0.2). Prints each repeat's multiple of real
      time, the best and the median, the same per channel, and the output peaks in
      dBFS of the warm-up and of the last block of every repeat. The channels counted
      are those an effect works on (its inputs paired with its outputs: one for a
      mono-in plug-in, none for a sidechain), an instrument's outputs, or --channels.
  vsthost tone <out.wav> [--freq HZ,HZ,...] [--level DB] [--length TIME] [--rate HZ]
                         [--channels N] [--noise | --impulse] [--fade TIME] [--output-format F]
      Writes a test input: sines at the frequencies (default 440), each at the level
      in dBFS (default -12), or seeded white noise, or an impulse at frame 0.

Common options (info, render, chunk, editor, bench):
  --rate HZ               sample rate (default: the input's, else 44100)
  --block N[,N...]        block size, or a pattern of sizes that repeats (default 512);
                          the largest goes to effSetBlockSize
  --param KEY=VALUE       set a parameter (normalised value) by name or index; repeatable
  --program N             effSetProgram before anything else
  --load-chunk FILE       effSetChunk with the file after the program, before the parameters
  --save-chunk FILE       effGetChunk into the file at the end (after a render)
  --chunk-kind K          bank (default) or program: the chunk form for get, set, load and save
  --log-callbacks FILE    log every host callback: opcode, index, value, opt (and the
                          frame of the block while processing) and the answer; - for stderr
  --can-do TEXT           answer 1 to audioMasterCanDo TEXT as well; repeatable
  --host-version N        answer to audioMasterVersion (default 2400)
  --start-process         call effStartProcess/effStopProcess around the processing
  --offline               report the offline process level while processing (default realtime)

TIME is frames (480), seconds (1.5s) or milliseconds (250ms).
Time info: samplePos, sampleRate, nanoSeconds (of the render), ppqPos, tempo, barStartPos
and the time signature; the flags carry the transport state and the valid flags asked for
among nanos, ppq, tempo, bars and time signature.
The host protocol: effOpen, effSetSampleRate, effSetBlockSize, program/chunk/parameters,
effMainsChanged 1, [effStartProcess], effProcessEvents and process calls per block,
[effStopProcess], effMainsChanged 0, [effGetChunk], effClose.
Exit status: 0 done, 1 failure (file, plug-in), 2 bad command line.

)";

} // namespace vsthost

// Takes the command from the first argument and hands every argument after it to that command's
// run function. That function's return value becomes the process exit status.
int main(int argc, char** argv)
{
    using namespace vsthost;
    // Help is recognised only as the first argument; a later "--help" goes to the command's own
    // option parser. With no arguments at all, the help is printed as well.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        std::fputs(kUsage, stdout);
        std::fputs(kEventFileHelp, stdout);
        // A bare "vsthost" still counts as a bad command line, so a script calling it without
        // arguments gets the usage status, while an explicit help request exits with kExitOk.
        return argc < 2 ? kExitUsage : kExitOk;
    }
    // Copied into a std::string so the tests below compare the whole word: "renders" or "Info"
    // match no command.
    const std::string command = argv[1];
    // Drops the program name and the command, so each run function sees only its own positionals
    // and options, starting at index 0.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info")
        return runInfo(args);
    if (command == "render")
        return runRender(args);
    if (command == "chunk")
        return runChunk(args);
    if (command == "tone")
        return runTone(args);
    if (command == "editor")
        return runEditor(args);
    if (command == "bench")
        return runBench(args);
    // Anything else ends here with the bad-command-line status, including an option given where
    // the command belongs, such as "--rate".
    return usageError("unknown command '" + command + "'");
}
