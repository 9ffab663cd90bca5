#!/usr/bin/env python3
"""Prints the two semitone tables of pitch_table.cpp with exact decimal rounding.

SemitoneTable[n] = 440 * 2^((n - 69)/12) to 3 decimals, except keys 124..127, which
keep the 2-decimal values the instrument has always used.
NegativeSemitoneTable[n] = 8.176 * 2^(-n/12) to 10 decimals.
"""
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

getcontext().prec = 60
LN2 = Decimal(2).ln()


def pow2(x):
    return (x * LN2).exp()


def table(values, per_line):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(values[i:i + per_line]) + ",")
    return "\n".join(lines)


semitones = [str((Decimal(440) * pow2(Decimal(n - 69) / 12)).quantize(Decimal("0.001"), ROUND_HALF_EVEN))
             for n in range(136)]
semitones[124:128] = ["10548.08", "11175.3", "11839.82", "12543.85"]
negative = [str((Decimal("8.176") * pow2(Decimal(-n) / 12)).quantize(Decimal("0.0000000001"), ROUND_HALF_EVEN))
            for n in range(136)]

print("const double kSemitoneTable[136] = {")
print(table(semitones, 8))
print("};")
print()
print("const double kNegativeSemitoneTable[136] = {")
print(table(negative, 6))
print("};")
