#!/usr/bin/env python3
"""The two tables of scripts/bench.

peers: each of our effects (and the synthesizer) beside the Debian plug-ins a user would
       load instead, all through our vsthost in one run: 48 kHz, blocks of 512, noise in,
       default settings, each plug-in's multiple of real time per channel, and the ratio.
bare:  each effect's default bench beside the bench of its bare arithmetic, and the ratio.
against REF: every deliverable of an earlier Linux build (REF holds its plugins/ folder,
       as build/linux does) beside this build's, through this build's vsthost, and the gain.

Timings on a shared machine are noisy: every plug-in (or bench) runs in several rounds
that interleave it with the one it is compared with, on one processor when the machine
allows pinning, and the best of all its repeats counts (noise only ever slows a run down).
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "linux")
LSP = "/usr/lib/vst/lsp-plugins/"
VST = "/usr/lib/vst/"
LXVST = "/usr/lib/lxvst/"

# The chord both instruments play: C minor eleventh over two octaves.
CHORD = "48,51,55,58,60,62,65,67"

# Ours, then its peers: (name shown, Debian package, the Linux VST 2.4 library).
PEERS = [
    ("Ceiling_64", [("LSP limiter-stereo", "lsp-plugins-vst", LSP + "limiter-stereo.so")]),
    ("Floorlift_64", [("LSP expander-stereo", "lsp-plugins-vst", LSP + "expander-stereo.so")]),
    ("Tonebank_64", [("ZamEQ2", "zam-plugins", VST + "ZamEQ2-vst.so")]),
    ("Squeezer_64", [("LSP compressor-stereo", "lsp-plugins-vst", LSP + "compressor-stereo.so"),
                     ("ZamCompX2", "zam-plugins", VST + "ZamCompX2-vst.so")]),
    ("Portcullis_64", [("LSP gate-stereo", "lsp-plugins-vst", LSP + "gate-stereo.so")]),
    ("Hallway_64", [("MVerb", "dpf-plugins-vst", VST + "MVerb-vst.so"),
                    ("Dragonfly Plate", "dragonfly-reverb-vst", LXVST + "DragonflyPlateReverb-vst.so")]),
    ("Slapback_64", [("LSP slap-delay-stereo", "lsp-plugins-vst", LSP + "slap-delay-stereo.so")]),
    ("Echoline_64", [("ZamDelay", "zam-plugins", VST + "ZamDelay-vst.so"),
                     ("ZynEcho", "zynaddsubfx-vst", VST + "ZynEcho.so")]),
    ("Sweepstage_64", [("ZynPhaser", "zynaddsubfx-vst", VST + "ZynPhaser.so")]),
    ("Wobblebox_64", [("ZynDynamicFilter", "zynaddsubfx-vst", VST + "ZynDynamicFilter.so")]),
    ("Ensemble_64", [("ZynChorus", "zynaddsubfx-vst", VST + "ZynChorus.so")]),
    ("Grinder_64", [("MaBitcrush", "dpf-plugins-vst", VST + "MaBitcrush-vst.so")]),
    ("Swayer_64", [("PingPongPan", "dpf-plugins-vst", VST + "PingPongPan-vst.so")]),
    ("Deckbank_64", [("3BandEQ", "dpf-plugins-vst", VST + "3BandEQ-vst.so")]),
    ("Scorcher_64", [("ZynDistortion", "zynaddsubfx-vst", VST + "ZynDistortion.so")]),
    ("Halvorik64", [("amsynth", "amsynth", VST + "amsynth_vst.so")]),
]
# The instruments play the chord; ours needs 8 of its voices for it (its default
# program plays one note at a time).
INSTRUMENTS = {"Halvorik64": ["--param", "Voices=0.5"], "Halvorik": ["--param", "Voices=0.5"], "amsynth": []}


def log(text):
    print(text, file=sys.stderr, flush=True)


def pin_to_one_processor():
    """Every process started from here on runs on one processor: the last one allowed,
    or SUITE_BENCH_CPU. Returns a description for the header."""
    if not hasattr(os, "sched_setaffinity"):
        return "not pinned"
    allowed = sorted(os.sched_getaffinity(0))
    cpu = int(os.environ.get("SUITE_BENCH_CPU", allowed[-1]))
    try:
        os.sched_setaffinity(0, {cpu})
    except OSError as e:
        return "not pinned (%s)" % e
    return "pinned to processor %d" % cpu


class Measure:
    """The best result of one plug-in over every round."""

    def __init__(self, name, path):
        self.name, self.path = name, path
        self.best = 0.0  # x real time per channel
        self.channels = None
        self.peak = None
        self.error = None

    def bench(self, vsthost, seconds, repeats):
        args = [vsthost, "bench", self.path, "--rate", "48000", "--block", "512", "--seconds", str(seconds),
                "--repeat", str(repeats), "--warmup", "0.25s"]
        if self.name in INSTRUMENTS:
            args += ["--notes", CHORD] + INSTRUMENTS[self.name]
        try:
            run = subprocess.run(args, capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            self.error = "timed out"
            return
        if run.returncode != 0:
            self.error = (run.stderr.strip().splitlines() or ["exit %d" % run.returncode])[-1]
            return
        per_channel = re.search(r"^per channel:\s+([0-9.]+) best", run.stdout, re.M)
        counted = re.search(r"^channels:.*; (\d+) counted", run.stdout, re.M)
        peak = re.search(r"^output peak:\s+(.*) dBFS", run.stdout, re.M)
        if not per_channel or not counted:
            self.error = "no result"
            return
        self.best = max(self.best, float(per_channel.group(1)))
        self.channels = int(counted.group(1))
        self.peak = peak.group(1).split() if peak else []

    def cell(self):
        if self.error:
            return "%-22s %s" % (self.name, self.error)
        silent = self.peak is not None and any(p in ("-inf", "not") for p in self.peak)
        return "%-22s %2s %9.1f%s" % (self.name, self.channels, self.best, "  (silent!)" if silent else "")


def peers_table(rounds, seconds, repeats):
    vsthost = os.path.join(BUILD, "tools", "vsthost", "vsthost")
    if not os.access(vsthost, os.X_OK):
        sys.exit("no vsthost built: run scripts/build first")
    pinned = pin_to_one_processor()
    rows = []
    for ours, peers in PEERS:
        mine = Measure(ours, os.path.join(BUILD, "plugins", ours + ".so"))
        theirs = []
        for name, package, path in peers:
            m = Measure(name, path)
            if not os.path.exists(path):
                m.error = "not installed (Debian package %s)" % package
            theirs.append(m)
        rows.append((mine, theirs))

    for r in range(rounds):
        log("round %d of %d" % (r + 1, rounds))
        for mine, theirs in rows:
            # Ours and each peer one after the other, so a busy spell of the machine
            # falls on both.
            for m in [mine] + theirs:
                if not m.error:
                    m.bench(vsthost, seconds, repeats)

    print("Side by side through vsthost: 48 kHz, blocks of 512, noise in, default settings;")
    print("the instruments play an 8-note chord (%s; Halvorik64 with 8 voices)." % CHORD)
    print("Multiples of real time per channel: an effect counts for the channels it works on")
    print("(inputs paired with outputs: a stereo one for two, a mono-in one for one, sidechain")
    print("inputs for none), an instrument for its outputs. Best of %d rounds" % rounds)
    print("of %d repeats of %.2f s of processor time each, %s." % (repeats, seconds, pinned))
    print("Ratio = ours / the peer's (above 1: ours is faster).")
    print()
    print("%-22s %2s %9s   %-22s %2s %9s   %6s" % ("ours", "ch", "x/ch", "peer", "ch", "x/ch", "ratio"))
    for mine, theirs in rows:
        for k, peer in enumerate(theirs):
            left = mine.cell() if k == 0 else ""
            ratio = ""
            if not mine.error and not peer.error and peer.best > 0:
                ratio = "%6.2f" % (mine.best / peer.best)
            print("%-37s   %-37s %s" % (left, peer.cell(), ratio))


def against_table(reference, rounds, seconds, repeats):
    vsthost = os.path.join(BUILD, "tools", "vsthost", "vsthost")
    if not os.access(vsthost, os.X_OK):
        sys.exit("no vsthost built: run scripts/build first")
    ref_plugins = os.path.join(reference, "plugins")
    if not os.path.isdir(ref_plugins):
        sys.exit("no plugins/ folder in %s" % reference)
    pinned = pin_to_one_processor()
    rows = []
    for so in sorted(os.listdir(os.path.join(BUILD, "plugins"))):
        if not so.endswith(".so"):
            continue
        name = so[:-len(".so")]
        before = Measure(name, os.path.join(ref_plugins, so))
        if not os.path.exists(before.path):
            before.error = "not in the reference"
        rows.append((before, Measure(name, os.path.join(BUILD, "plugins", so))))

    for r in range(rounds):
        log("round %d of %d" % (r + 1, rounds))
        for pair in rows:
            for m in pair:
                if not m.error:
                    m.bench(vsthost, seconds, repeats)

    print("Each deliverable of %s beside this build's, through this build's vsthost:" % reference)
    print("48 kHz, blocks of 512, noise in, default settings (the instrument plays the chord")
    print("%s with 8 voices). Multiples of real time per channel, best of %d rounds" % (CHORD, rounds))
    print("of %d repeats of %.2f s of processor time each, %s." % (repeats, seconds, pinned))
    print()
    print("%-16s %10s %10s %7s" % ("plug-in", "before", "now", "gain"))
    for before, now in rows:
        if before.error or now.error:
            print("%-16s %s" % (now.name, before.error or now.error))
            continue
        print("%-16s %10.1f %10.1f %7.2f" % (now.name, before.best, now.best,
                                             now.best / before.best if before.best else 0.0))


def run_benchmarks(exe, name_filter, min_time):
    """x_realtime of every benchmark of one executable whose name matches the filter."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run = subprocess.run([exe, "--benchmark_filter=" + name_filter, "--benchmark_min_time=%g" % min_time,
                              "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            log("%s failed: %s" % (os.path.basename(exe), run.stderr.strip()))
            return {}
        text = open(out.name).read()
    # An executable with no benchmark of that name writes nothing.
    data = json.loads(text) if text.strip() else {}
    return {b["name"]: b["x_realtime"] for b in data.get("benchmarks", []) if "x_realtime" in b}


def bare_table(rounds, min_time):
    bench_dir = os.path.join(BUILD, "bench")
    bare_exe = os.path.join(bench_dir, "bench_bare")
    if not os.access(bare_exe, os.X_OK):
        sys.exit("no bare benchmarks built: run scripts/build first")
    pinned = pin_to_one_processor()
    effect_exes = [os.path.join(bench_dir, f) for f in sorted(os.listdir(bench_dir))
                   if f.startswith("bench_") and f != "bench_bare"]
    best = {}
    for r in range(rounds):
        log("round %d of %d" % (r + 1, rounds))
        for exe in [bare_exe] + effect_exes:
            for name, x in run_benchmarks(exe, "(Default|Bare)$", min_time).items():
                best[name] = max(best.get(name, 0.0), x)

    print("Each effect at its defaults through its effect record, and its bare arithmetic (its")
    print("blocks and laws alone at the default settings, no road, smoothers, bypass or host).")
    print("Multiples of real time at 48 kHz in blocks of 512, best of %d rounds, %s." % (rounds, pinned))
    print("Ratio = bare / default multiple = the effect's cost over its bare arithmetic's:")
    print("what the road, the smoothers and the bypass add (the target is at most 1.5).")
    print()
    print("%-14s %12s %12s %8s" % ("effect", "default", "bare", "ratio"))
    for name in sorted(n for n in best if n.endswith("Bare")):
        effect = name[len("BM_"):-len("Bare")]
        default = best.get("BM_%sDefault" % effect)
        bare = best[name]
        if default:
            print("%-14s %12.1f %12.1f %8.2f" % (effect, default, bare, bare / default))
        else:
            print("%-14s %12s %12.1f" % (effect, "-", bare))


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("peers", "bare", "against") or \
            (sys.argv[1] == "against") != (len(sys.argv) == 3):
        sys.exit("usage: bench_tables.py peers|bare|against REF")
    rounds = int(os.environ.get("SUITE_BENCH_ROUNDS", "3"))
    if sys.argv[1] == "peers":
        peers_table(rounds, float(os.environ.get("SUITE_BENCH_SECONDS", "0.1")), 3)
    elif sys.argv[1] == "against":
        against_table(os.path.abspath(sys.argv[2]), rounds, float(os.environ.get("SUITE_BENCH_SECONDS", "0.1")), 3)
    else:
        bare_table(rounds, float(os.environ.get("SUITE_BENCH_MIN_TIME", "0.1")))


if __name__ == "__main__":
    main()
