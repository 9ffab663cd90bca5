#!/usr/bin/env python3
"""Compiles the factory bank text into the float-form bank the synthesizer embeds.

    compile_bank.py factory_bank.txt factory_bank.fxb

The text holds 64 programs. "program <name>" starts one; each line after it is
"<parameter name> = <value>" in the parameter's own units (a choice by its display
text, "Flt Frq" as 0..1 or in Hz), or "phrase = <kind>", the phrase the tests play
it with. Parameters a program does not name keep their defaults. '#' starts a comment.
Anything the synthesizer would not read back as written is an error.
"""
import math
import struct
import sys

OFF_ON = ["Off", "On"]
SYNC_RATES = ["4/1", "2/1.", "2/1", "1/1.", "1/1", "1/2.", "1/2", "1/4.", "1/2T", "1/4",
              "1/8.", "1/4T", "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64"]


def cont(name, default, lo, hi, step, shape=1.0):
    return {"name": name, "kind": "continuous", "default": default, "min": lo, "max": hi,
            "step": step, "shape": shape}


def integer(name, default, lo, hi):
    return {"name": name, "kind": "integer", "default": default, "min": lo, "max": hi,
            "step": 1.0, "shape": 1.0}


def choice(name, default, texts):
    return {"name": name, "kind": "choice", "default": default, "min": 0.0,
            "max": float(len(texts) - 1), "step": 1.0, "shape": 1.0, "texts": texts}


# The synthesizer's parameter table in index order (synth/parameter_table.cpp); the
# factory bank test reads every program back through the real table.
PARAMETERS = [
    choice("Voices", 0, ["1", "2", "4", "8", "16", "32", "64"]),
    cont("Portamnt", 0, 0, 5, 0.01, 4),
    choice("Porta Lg", 0, OFF_ON),
    choice("PB Range", 0, ["2", "3", "5", "7", "12"]),
    cont("Volume", 0.5, 0, 1, 0.01),
    integer("M. Tune", 0, -64, 64),
    integer("Detune", 5, 0, 64),
    integer("I. Tune", 896, -896, 896),
    cont("FM Amt", 0, 0, 1537, 1, 2),
    choice("Square16", 0, OFF_ON),
    choice("Square 8", 1, OFF_ON),
    choice("Square 4", 0, OFF_ON),
    choice("Square 2", 0, OFF_ON),
    choice("Pulse 16", 0, OFF_ON),
    choice("Pulse 8", 0, OFF_ON),
    choice("Pulse 4", 0, OFF_ON),
    choice("Pulse 2", 0, OFF_ON),
    choice("Intvl 16", 0, OFF_ON),
    choice("Intvl 8", 0, OFF_ON),
    choice("Intvl 4", 0, OFF_ON),
    choice("Intvl 2", 0, OFF_ON),
    choice("Multi 16", 0, OFF_ON),
    choice("Multi 8", 0, OFF_ON),
    choice("Multi 4", 0, OFF_ON),
    choice("Multi 2", 0, OFF_ON),
    cont("NoiseMix", 0, 0, 1, 0.01),
    choice("Flt Mode", 1, ["Hipass", "Lowpass"]),
    choice("Flt Pole", 3, ["6", "12", "18", "24"]),
    cont("Flt Frq", math.sqrt(0.5), 0, 1, 0.001, 0.5),
    cont("Flt Reso", 0, 0, 1, 0.001),
    cont("Flt Env", 0, -7681, 7681, 1),
    cont("Flt LFO", 0, 0, 7681, 1),
    cont("Flt Keyb", 768.1, 0, 1536.2, 1),
    cont("LFO Frq", 5.5, 0.001, 99.999, 0.001, 4),
    cont("LFO Dly", 0, 0, 1, 0.001),
    choice("Repeat", 0, ["Normal", "Repeat", "Host"]),
    cont("Gate Len", 0.5, 0, 1, 0.001),
    choice("Env RTrg", 0, OFF_ON),
    choice("FltEnv M", 0, ["ADSR", "AD"]),
    cont("FltEnv A", 0, 0, 1, 0.001),
    cont("FltEnv D", 0, 0, 1, 0.001),
    cont("FltEnv S", 0, 0, 1, 0.001),
    cont("FltEnv R", 0, 0, 1, 0.001),
    choice("AmpEnv M", 0, ["ADSR", "AD"]),
    cont("AmpEnv A", 0, 0, 1, 0.001),
    cont("AmpEnv D", 0, 0, 1, 0.001),
    cont("AmpEnv S", 1, 0, 1, 0.001),
    cont("AmpEnv R", 0, 0, 1, 0.001),
    cont("Drive", 0, 0, 1, 0.001),
    cont("EQ 100", 0, -15, 15, 0.01),
    cont("EQ 200", 0, -15, 15, 0.01),
    cont("EQ 400", 0, -15, 15, 0.01),
    cont("EQ 1K", 0, -15, 15, 0.01),
    cont("EQ 2.5K", 0, -15, 15, 0.01),
    cont("EQ 5K", 0, -15, 15, 0.01),
    cont("EQ 12K", 0, -15, 15, 0.01),
    choice("SyncRate", 15, SYNC_RATES),
    choice("MW > FM", 0, OFF_ON),
    choice("MW > FcM", 0, OFF_ON),
    choice("MW > Fc", 0, ["0", "25", "50", "75", "100"]),
]
BY_NAME = {p["name"]: i for i, p in enumerate(PARAMETERS)}

PHRASES = {"bass", "lead", "chords", "pluck", "pad", "hold", "effect"}
PROGRAMS = 64
MAX_NAME = 24  # what hosts show of a program name
PITCH_LOWEST_HZ = 8.176  # pitch index 0; 1536 steps per octave
CUTOFF_INDEX_SCALE = 17281.0  # the cutoff display reads index floor(value * 17281 + 0.5)


class BankError(Exception):
    pass


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def next_f32(x, up):
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    if x == 0.0:
        return struct.unpack("<f", struct.pack("<I", 1))[0] if up else 0.0
    bits += 1 if up else -1
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def value_of(p, n):
    """The value the synthesizer sets from a normalised n (Parameter::FromNormalized)."""
    n = min(max(n, 0.0), 1.0)
    v = p["min"] + (p["max"] - p["min"]) * (n if p["shape"] == 1.0 else n ** p["shape"])
    if p["kind"] != "continuous":
        v = math.floor(v / p["step"] + 0.5) * p["step"]
    return min(v, p["max"])


def normalized_for(p, v):
    """The single-precision normalised value that reads back as v.

    Continuous values take the float whose value is the first at or above v, so that a
    display that truncates (whole numbers) shows what the text says."""
    if v == p["max"]:
        return 1.0
    if v == p["min"]:
        return 0.0
    r = (v - p["min"]) / (p["max"] - p["min"])
    n = f32(r if p["shape"] == 1.0 else r ** (1.0 / p["shape"]))
    if p["kind"] != "continuous":
        if value_of(p, n) != v:
            raise BankError("%s: %r does not read back" % (p["name"], v))
        return n
    # Exact arithmetic for a linear law; a power law may differ in the last bit between
    # libraries, so it keeps a margin above v.
    margin = 0.0 if p["shape"] == 1.0 else 1e-12 * max(1.0, abs(v))
    while value_of(p, n) < v + margin:
        n = next_f32(n, True)
    while n > 0.0 and value_of(p, next_f32(n, False)) >= v + margin:
        n = next_f32(n, False)
    return n


def parse_value(p, text, where):
    if p["kind"] == "choice":
        if text not in p["texts"]:
            raise BankError("%s: %s must be one of %s" % (where, p["name"], ", ".join(p["texts"])))
        return float(p["texts"].index(text))
    if p["name"] == "Flt Frq" and text.endswith("Hz"):
        hz = float(text[:-2])
        if not PITCH_LOWEST_HZ <= hz <= 19912.127:
            raise BankError("%s: %s %s is outside 8.176 .. 19912 Hz" % (where, p["name"], text))
        index = round(1536.0 * math.log2(hz / PITCH_LOWEST_HZ))
        return index / CUTOFF_INDEX_SCALE
    try:
        v = float(text)
    except ValueError:
        raise BankError("%s: %s needs a number, not %r" % (where, p["name"], text))
    if p["kind"] == "integer" and v != math.floor(v):
        raise BankError("%s: %s takes whole numbers" % (where, p["name"]))
    if not p["min"] <= v <= p["max"]:
        raise BankError("%s: %s %s is outside %g .. %g" % (where, p["name"], text, p["min"], p["max"]))
    return v


def parse(path):
    programs = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (path, number)
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("program "):
                name = line[len("program "):].strip()
                if not name or len(name) > MAX_NAME or not name.isascii():
                    raise BankError("%s: program names are 1 to %d ASCII characters" % (where, MAX_NAME))
                if any(name == other["name"] for other in programs):
                    raise BankError("%s: a second program named %r" % (where, name))
                programs.append({"name": name, "values": {}, "phrase": None})
                continue
            if not programs:
                raise BankError("%s: a value before the first program" % where)
            if "=" not in line:
                raise BankError("%s: expected 'name = value'" % where)
            key, text = (part.strip() for part in line.split("=", 1))
            program = programs[-1]
            if key == "phrase":
                if text not in PHRASES:
                    raise BankError("%s: phrase must be one of %s" % (where, ", ".join(sorted(PHRASES))))
                program["phrase"] = text
                continue
            if key not in BY_NAME:
                raise BankError("%s: no parameter named %r" % (where, key))
            index = BY_NAME[key]
            if index in program["values"]:
                raise BankError("%s: %s is set twice" % (where, key))
            program["values"][index] = parse_value(PARAMETERS[index], text, where)
    if len(programs) != PROGRAMS:
        raise BankError("%s: %d programs, the bank holds %d" % (path, len(programs), PROGRAMS))
    for program in programs:
        if program["phrase"] is None:
            raise BankError("%s: program %r has no phrase" % (path, program["name"]))
    return programs


def be32(value):
    return struct.pack(">i", value)


def compile_bank(programs):
    fx_id = be32(struct.unpack(">i", b"vxkq")[0])
    record_bytes = 56 + 4 * len(PARAMETERS)
    total = 156 + PROGRAMS * record_bytes
    out = bytearray()
    out += b"CcnK" + be32(total - 8) + b"FxBk" + be32(1) + fx_id + be32(1100) + be32(PROGRAMS) + be32(0)
    out += bytes(124)
    for program in programs:
        out += b"CcnK" + be32(record_bytes - 8) + b"FxCk" + be32(1) + fx_id + be32(1100) + be32(len(PARAMETERS))
        out += program["name"].encode("ascii").ljust(28, b"\0")
        for index, p in enumerate(PARAMETERS):
            v = program["values"].get(index, p["default"])
            out += struct.pack(">f", normalized_for(p, v))
    assert len(out) == total
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        data = compile_bank(parse(argv[1]))
    except (BankError, OSError) as error:
        print("compile_bank: %s" % error, file=sys.stderr)
        return 1
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
