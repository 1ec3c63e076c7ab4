#!/usr/bin/env python3
"""Learned-AI files packed with struct, independently of the engine's writer.

usage: ai_fixtures.py FOLDER -> FOLDER/good.ai, FOLDER/clamp.ai, FOLDER/full.ai
"""
import struct
import sys

NEG = -3.4028234663852886e38  # the most negative float: an empty box


def stat(mean=0.0, lo=0, hi=0, dev=0.0):
    return struct.pack("<fiif", mean, lo, hi, dev)


def triple(t=None, f=None, u=None):
    return stat(*(t or ())) + stat(*(f or ())) + stat(*(u or ()))


def box(l=None, t=None, r=None, b=None):
    if l is None:
        return stat(NEG) + stat() + stat() + stat()
    return stat(*l) + stat(*t) + stat(*r) + stat(*b)


def record(stateno, statetype, entries, cmds, first=b"", last=(), reach=None, hurt=None, flags=(0, 0, 0, 0),
           damage=(), ctrl=(), over=(), count=None):
    out = b"".join(struct.pack("<iiii", *e) for e in entries)
    out += b"\0" * (512 - len(out))
    out += struct.pack("<iii", len(entries) if count is None else count, stateno, statetype)
    cmds = list(cmds)
    out += struct.pack("<10i", *(cmds + [-1] * (10 - len(cmds))))
    out += first or triple()
    for k in range(3):
        out += dict(last).get(k, triple())
    out += reach or box()
    out += hurt or box()
    out += struct.pack("<iiii", *flags)
    out += stat(*damage)
    for part in (ctrl, over):
        for k in range(3):
            out += dict(part).get(k, triple())
    assert len(out) == 1204
    return out


def header(year=2010, month=6, day=29):
    h = b"TarvonelAIB\0" + struct.pack("<iHBB", 256, year, month, day)
    return h + b"\0" * (64 - len(h))


def learned():
    return b"".join(box((-20.0 - i, -20 - i, -20 - i, 0.0), (-90.0, -90, -90, 0.0), (20.0 + i, 20 + i, 20 + i, 0.0),
                        (0.0, 0, 0, 0.0)) for i in range(4))


def tables(ground, air):
    return (struct.pack("<i", len(ground)) + b"".join(ground) + struct.pack("<i", len(air)) + b"".join(air) +
            learned())


punch = record(200, 1, [(0, 1, 0, 1), (20, 1, 0, 1)], [3, 7],
               first=triple((5.0, 5, 5, 0.0), (12.5, 12, 13, 1.5)),
               last=[(2, triple((9.0, 8, 10, 0.75), (14.0, 14, 14, 0.0)))],
               reach=box((10.0, 10, 10, 0.0), (-70.0, -70, -70, 0.0), (55.0, 50, 60, 2.5), (-40.0, -40, -40, 0.0)),
               flags=(0x13, 7, 0x1001, 0), damage=(57.0, 50, 64, 3.25),
               ctrl=[(0, triple((18.0, 18, 18, 0.0)))], over=[(1, triple((25.0, 24, 26, 0.5)))])
sweep = record(400, 2, [(11, 2, 0, 1)], [9], flags=(0x0B, 3, 0x2002, 0), damage=(40.0, 40, 40, 0.0))
kick = record(600, 3, [(50, 3, 0, 1)], [], first=triple((3.0, 3, 3, 0.0)), flags=(0x0C, 4, 0x4004, 0x10))

# An entry count past the 32 slots and a command list with no end.
wild = record(210, 1, [(i, 1, 0, 1) for i in range(32)], [5] * 10, count=99)
wild = wild[:524] + struct.pack("<10i", *([5] * 10)) + wild[564:]

folder = sys.argv[1]
with open(folder + "/good.ai", "wb") as f:
    f.write(header() + tables([punch, sweep], [kick]))
with open(folder + "/clamp.ai", "wb") as f:
    f.write(header() + tables([wild], []))
with open(folder + "/full.ai", "wb") as f:
    f.write(header() + tables([record(1000 + i, 1, [(0, 1, 0, 1)], [1]) for i in range(81)], []))
