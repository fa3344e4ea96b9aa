#!/usr/bin/env python3
"""Draws the application icon (the brand mark) into the PNG and ICO files of public/.
Run once when the mark changes; the results are committed."""
import struct, zlib, os

def inside_rrect(x, y, rx, ry, w, h, r):
    if x < rx or y < ry or x > rx + w or y > ry + h: return False
    cx = min(max(x, rx + r), rx + w - r); cy = min(max(y, ry + r), ry + h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def inside_bookmark(x, y):
    if x < 66 or x > 78 or y < 22 or y > 56: return False
    # notch: from (66,56) up to (72,50) and down to (78,56)
    return y <= 56 - (6 - abs(x - 72)) if y > 50 else True

def hexrgb(h): return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))

GLOW, PRIMARY, ACCENT = hexrgb('#4F8CFF'), hexrgb('#1657E0'), hexrgb('#F59E0B')

def sample(x, y):
    # view box 8..112
    if not inside_rrect(x, y, 8, 8, 104, 104, 24): return None
    t = ((x - 8) + (y - 8)) / 208
    col = tuple(GLOW[i] + (PRIMARY[i] - GLOW[i]) * t for i in range(3))
    if inside_rrect(x, y, 30, 22, 56, 76, 7):
        col = (255, 255, 255)
        for (bx, by, bw, op) in ((40, 40, 18, 0.7), (40, 64, 36, 0.45), (40, 76, 26, 0.45)):
            if inside_rrect(x, y, bx, by, bw, 5, 2.5):
                col = tuple(255 + (PRIMARY[i] - 255) * op for i in range(3))
        if inside_bookmark(x, y): col = ACCENT
    return col

def render(size, ss=4):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0.0, 0.0, 0.0]; n = 0
            for sy in range(ss):
                for sx in range(ss):
                    x = 8 + (px + (sx + 0.5) / ss) * 104 / size
                    y = 8 + (py + (sy + 0.5) / ss) * 104 / size
                    c = sample(x, y)
                    if c: acc = [acc[i] + c[i] for i in range(3)]; n += 1
            a = n / (ss * ss)
            rgb = [int(acc[i] / n) if n else 0 for i in range(3)]
            row += bytes(rgb + [int(a * 255)])
        rows.append(bytes(row))
    raw = b''.join(rows)
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) + \
        chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')

out = os.path.join(os.path.dirname(__file__), '..', 'public')
pngs = {s: render(s) for s in (16, 32, 180)}
for s, name in ((16, 'favicon-16x16.png'), (32, 'favicon-32x32.png'), (180, 'apple-touch-icon.png')):
    open(os.path.join(out, name), 'wb').write(pngs[s])
# ICO holding the 16 and 32 pixel PNGs.
entries = [(16, pngs[16]), (32, pngs[32])]
ico = struct.pack('<HHH', 0, 1, len(entries)); offset = 6 + 16 * len(entries); body = b''
for s, data in entries:
    ico += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset + len(body)); body += data
open(os.path.join(out, 'favicon.ico'), 'wb').write(ico + body)
