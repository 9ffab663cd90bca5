# Double-precision helpers shared by the table generators (gen_tables.py,
# gen_float_tables.py): rounding mpmath values to doubles and writing them exactly.
import struct

import mpmath as mp


def rnd(v):
    """Nearest double to the mpf v (ties to even, as mpmath's float conversion does)."""
    return float(mp.mpf(v))


def dd(v):
    hi = rnd(v)
    lo = rnd(v - mp.mpf(hi))
    return hi, lo


def bits_of(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def round_to_bits(v, nbits):
    """v rounded to nbits significant bits."""
    m, e = mp.frexp(v)
    scaled = mp.nint(m * 2**nbits)
    return rnd(scaled * mp.mpf(2) ** (e - nbits))


def round_to_multiple(v, quantum):
    return rnd(mp.nint(v / quantum) * quantum)


def hexf(d):
    if d == 0.0:
        return "0.0" if bits_of(d) == 0 else "-0.0"
    return d.hex()
