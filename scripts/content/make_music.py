#!/usr/bin/env python3
"""Writes the sample game's module and MIDI music, deterministically.

  make_music.py mod <out.mod> [--short]   a 4-channel module with a made sample
  make_music.py mid <out.mid> [--short]   a type-0 MIDI file

--short writes a piece of a few rows or notes, for tests that wait for the end.
"""
import math
import struct
import sys

# Amiga periods of octave 2 and 3: C D E F G A B
PERIODS = {'C2': 428, 'D2': 381, 'E2': 339, 'F2': 320, 'G2': 285, 'A2': 254, 'B2': 226,
           'C3': 214, 'D3': 190, 'E3': 170, 'G3': 143}


def sample_square(length=64):
    # a soft square: signed 8-bit, one period per 64 bytes
    return bytes((40 if i < length // 2 else -40) & 0xFF for i in range(length))


def sample_tone(length=32):
    return bytes(int(round(90 * math.sin(2 * math.pi * i / length))) & 0xFF for i in range(length))


def note(sample, period, effect=0, param=0):
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  ((sample & 0x0F) << 4) | effect, param])


def empty():
    return bytes(4)


def pattern(rows):
    """rows: list of 4-tuples of cell bytes; padded to 64 rows."""
    out = bytearray()
    for r in range(64):
        cells = rows[r] if r < len(rows) else (empty(),) * 4
        for c in cells:
            out += c
    return bytes(out)


def make_mod(short):
    title = b'tovak sample tune'.ljust(20, b'\0')
    samples = [(b'soft square', sample_square()), (b'sine lead', sample_tone())]
    head = bytearray(title)
    for i in range(31):
        if i < len(samples):
            name, data = samples[i]
            words = len(data) // 2
            head += name.ljust(22, b'\0') + struct.pack('>HBBHH', words, 0, 48, 0, words)
        else:
            head += bytes(22) + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    if short:
        rows = [(note(1, PERIODS['C2'], 0xF, 1), note(2, PERIODS['E3']), empty(), empty()),
                (note(1, PERIODS['G2']), empty(), empty(), empty()),
                (note(1, PERIODS['C3']), note(2, PERIODS['G3']), empty(), empty()),
                (empty(), empty(), empty(), note(0, 0, 0xD, 0))]
        pats = [pattern(rows)]
        order = [0]
    else:
        bass = ['C2', 'C2', 'G2', 'G2', 'A2', 'A2', 'F2', 'F2']
        lead = ['E3', 'D3', 'C3', 'D3', 'E3', 'E3', 'E3', 'G3', 'D3', 'D3', 'E3', 'D3', 'C3', 'C3',
                'G2', 'C3']
        rows = []
        for r in range(64):
            b = note(1, PERIODS[bass[(r // 8) % len(bass)]]) if r % 4 == 0 else empty()
            l = note(2, PERIODS[lead[(r // 4) % len(lead)]]) if r % 4 == 0 else empty()
            fx = note(0, 0, 0xF, 5) if r == 0 else empty()
            rows.append((b, l, fx, empty()))
        pats = [pattern(rows)]
        order = [0, 0]
    head += bytes([len(order), 127]) + bytes(order).ljust(128, b'\0') + b'M.K.'
    body = b''.join(pats) + b''.join(d for _, d in samples)
    return bytes(head) + body


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def make_mid(short):
    ev = bytearray()
    ev += varlen(0) + b'\xff\x51\x03' + (500000).to_bytes(3, 'big')  # 120 beats a minute
    ev += varlen(0) + b'\xc0\x0b'                                     # vibraphone
    melody = [60, 64, 67, 72] if short else [60, 62, 64, 65, 67, 69, 71, 72, 67, 64, 60, 55, 60]
    step = 24 if short else 48
    for n in melody:
        ev += varlen(0) + bytes([0x90, n, 96])
        ev += varlen(step) + bytes([0x80, n, 0])
    ev += varlen(0) + b'\xff\x2f\x00'
    return b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(ev)) + bytes(ev)


def main(argv):
    if len(argv) < 3 or argv[1] not in ('mod', 'mid'):
        sys.stderr.write(__doc__)
        return 2
    short = '--short' in argv[3:]
    data = make_mod(short) if argv[1] == 'mod' else make_mid(short)
    with open(argv[2], 'wb') as f:
        f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
