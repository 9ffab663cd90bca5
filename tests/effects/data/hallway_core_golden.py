#!/usr/bin/python3
# Writes hallway_core_golden.f32: the plate reverberator's stereo response (float32,
# little endian, left/right interleaved) to four impulses, computed here independently
# in single precision with numpy. Run it again only when the reverberator's design
# changes:  /usr/bin/python3 hallway_core_golden.py
#
# Scenario (hallway_test.cpp replays it on the C++ core): init; blocks of 512 frames;
# before every block predelayMs = 5, setRoomSize(0.1), decayControl = 0.7 for the first
# six blocks and 0.2 after them, then beginBlock(512); density 0.6 and width 0.35 at
# every frame; on the left 1.0 at frame 3 and 0.8 at frame 600, on the right -0.5 at
# frame 50 and 0.6 at frame 650 (the first pair while the filters still open up).
import math
import os
import struct

import numpy as np

F = np.float32
SIZE = 96000
BLOCK = 512
BLOCKS = 12


def trunc_len(x):
    x = F(x)
    if not x > 0:
        return 0
    return int(x) if x < SIZE else SIZE


class Line:
    """A buffer with a write index and tap indices that advance and wrap together."""

    def __init__(self, taps=0):
        self.buf = np.zeros(SIZE, dtype=np.float32)
        self.idx = [0] * (1 + taps)
        self.length = 0
        self.gain = F(0)

    def set(self, length, offsets):
        self.length = length
        self.idx = [0] + [min(o, max(length - 1, 0)) for o in offsets]

    def advance(self):
        self.idx = [(i + 1) if (i + 1) < self.length else 0 for i in self.idx]

    def delay(self, x):
        y = self.buf[self.idx[0]]
        self.buf[self.idx[0]] = F(x)
        self.advance()
        return y

    def allpass(self, x):
        v = self.buf[self.idx[0]]
        y = F(v - F(self.gain * x))
        self.buf[self.idx[0]] = F(x + F(self.gain * y))
        self.advance()
        return y

    def tap(self, t):
        return self.buf[self.idx[t]]


class SVF:
    def __init__(self):
        self.rate = F(176400)
        self.cutoff = F(1000)
        self.damping = F(2)
        self.coef = F(0)
        self.low = F(0)
        self.high = F(0)
        self.band = F(0)

    def refresh(self):
        self.coef = F(F(2) * F(math.sin(float(F(F(3.1415927) * self.cutoff) / self.rate))))

    def process(self, x):
        for _ in range(4):
            self.low = F(F(self.low + F(self.coef * self.band)) + F(1e-25))
            self.high = F(F(x - self.low) - F(self.damping * self.band))
            self.band = F(self.band + F(self.coef * self.high))
        return self.low


S = F(44100)
diffusers = [Line() for _ in range(4)]
for d, c, g in zip(diffusers, [0.0048, 0.0036, 0.0127, 0.0093], [0.75, 0.75, 0.625, 0.625]):
    d.set(trunc_len(S * F(c)), [])
    d.gain = F(g)

# Tank lines in processing order: (kind, length c, tap offsets c; None = on the write index)
tank_ap = [Line(3) for _ in range(4)]
tank_dl = [Line(3) for _ in range(4)]
AP = [(0.02, [None, None, None]), (0.06, [0.006, 0.041, None]), (0.03, [None, None, None]),
      (0.089, [0.031, 0.011, None])]
DL = [(0.15, [0.067, 0.011, 0.121]), (0.12, [0.036, 0.089, None]), (0.14, [0.0089, 0.099, None]),
      (0.11, [0.067, 0.0041, None])]


def set_room(x):
    r = F(F(F(x) * F(0.95)) + F(0.05))
    for line, (c, taps) in list(zip(tank_ap, AP)) + list(zip(tank_dl, DL)):
        length = trunc_len(F(S * F(c)) * r)
        offsets = [0 if t is None else trunc_len(F(S * F(t)) * r) for t in taps]
        line.set(length, offsets)
        line.buf[:] = 0


early_l = Line(6)
early_r = Line(6)
early_l.set(trunc_len(S * F(0.089)), [trunc_len(S * F(c)) for c in [0.0219, 0.0354, 0.0389, 0.0414, 0.0692]] + [0])
early_r.set(trunc_len(S * F(0.069)), [trunc_len(S * F(c)) for c in [0.011, 0.0182, 0.0189, 0.0213, 0.0431]] + [0])
predelay = Line()
predelay.set(0, [])
filters = [SVF() for _ in range(4)]
for f in filters:
    f.refresh()

last_room = None
ramp = {"in": F(0), "tank": F(0), "pre": F(0), "fb": F(0)}
step = dict(ramp)
counter = F(0)
fb1 = F(0)  # into the first half
fb2 = F(0)  # into the second half
set_room(1.0)

out = []
frames = BLOCK * BLOCKS
for block in range(BLOCKS):
    room = F(0.1)
    if last_room is None or room != last_room:
        last_room = room
        set_room(room)
    decay = F(0.7) if block < 6 else F(0.2)
    k = F(F(1) / F(BLOCK))
    target_cut = F(F(100) + F(F(18400) * F(1)))
    step["in"] = F(F(target_cut - ramp["in"]) * k)
    step["tank"] = F(F(target_cut - ramp["tank"]) * k)
    step["pre"] = F(F(F(F(5) / F(1000)) * S - ramp["pre"]) * k)
    step["fb"] = F(F(F(F(decay * F(0.7995)) + F(0.005)) - ramp["fb"]) * k)
    for i in range(BLOCK):
        n = block * BLOCK + i
        left = F(1.0) if n == 3 else (F(0.8) if n == 600 else F(0))
        right = F(-0.5) if n == 50 else (F(0.6) if n == 650 else F(0))
        density = F(0.6)
        width = F(0.35)
        for key in ("pre", "in", "tank", "fb"):
            ramp[key] = F(ramp[key] + step[key])
        if counter >= F(44):
            counter = F(0)
            filters[0].cutoff = filters[1].cutoff = ramp["in"]
            filters[2].cutoff = filters[3].cutoff = ramp["tank"]
            for f in filters:
                f.refresh()
        predelay.length = trunc_len(ramp["pre"])
        counter = F(counter + F(1))
        diffusion2 = max(min(F(ramp["fb"] + F(0.15)), F(0.5)), F(0.25))
        tank_ap[0].gain = tank_ap[2].gain = F(0.5)
        tank_ap[1].gain = tank_ap[3].gain = diffusion2

        l = filters[0].process(left)
        r = filters[1].process(right)
        el = [early_l.tap(t) for t in range(1, 7)]
        er = [early_r.tap(t) for t in range(1, 7)]
        a = early_l.delay(F(F(F(0.5) * l) + F(F(0.3) * r)))
        b = early_r.delay(F(F(F(0.5) * r) + F(F(0.3) * l)))
        weights = [0.6, 0.4, 0.3, 0.3, 0.1, 0.1]
        early_out_l = a
        early_out_r = b
        for w, x, y in zip(weights, el, er):
            early_out_l = F(early_out_l + F(F(w) * x))
            early_out_r = F(early_out_r + F(F(w) * y))
        early_out_l = F(early_out_l + F(F(F(F(0.4) * l) + F(F(0.2) * r)) * F(0.5)))
        early_out_r = F(early_out_r + F(F(F(F(0.4) * r) + F(F(0.2) * l)) * F(0.5)))

        p = predelay.delay(F(F(l + r) * F(0.5)))
        d = p
        for dif in diffusers:
            d = dif.allpass(d)

        y = tank_ap[0].allpass(F(d + fb1))
        y = tank_dl[0].delay(y)
        y = filters[2].process(y)
        y = tank_ap[1].allpass(y)
        h1 = tank_dl[1].delay(y)
        y = tank_ap[2].allpass(F(d + fb2))
        y = tank_dl[2].delay(y)
        y = filters[3].process(y)
        y = tank_ap[3].allpass(y)
        h2 = tank_dl[3].delay(y)
        fb1 = F(h2 * ramp["fb"])
        fb2 = F(ramp["fb"] * h1)

        def acc(terms):
            s = F(0)
            first = True
            for sign, x in terms:
                t = F(F(0.6) * x)
                if first:
                    s = t if sign > 0 else F(-t)
                    first = False
                else:
                    s = F(s + t) if sign > 0 else F(s - t)
            return s

        tank_l = acc([(1, tank_dl[2].tap(2)), (1, tank_dl[2].tap(1)), (-1, tank_ap[3].tap(1)),
                      (1, tank_dl[3].tap(1)), (-1, tank_dl[0].tap(1)), (-1, tank_ap[1].tap(1)),
                      (-1, tank_dl[1].tap(1))])
        tank_r = acc([(1, tank_dl[0].tap(3)), (1, tank_dl[0].tap(2)), (-1, tank_ap[1].tap(2)),
                      (1, tank_dl[1].tap(2)), (-1, tank_dl[2].tap(3)), (-1, tank_ap[3].tap(2)),
                      (-1, tank_dl[3].tap(2))])
        s_l = F(F(density * tank_l) + F(F(F(1) - density) * early_out_l))
        s_r = F(F(density * tank_r) + F(F(F(1) - density) * early_out_r))
        out_l = F(F(F(F(0.5) + width) * s_l) + F(F(F(0.5) - width) * s_r))
        out_r = F(F(F(F(0.5) + width) * s_r) + F(F(F(0.5) - width) * s_l))
        assert type(out_l) is np.float32 and type(out_r) is np.float32
        out += [out_l, out_r]

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hallway_core_golden.f32")
with open(path, "wb") as f:
    f.write(struct.pack("<%df" % len(out), *[float(v) for v in out]))
print(path, frames, "frames, peak", max(abs(float(v)) for v in out))
