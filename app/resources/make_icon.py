#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon: a small fractal plant, the classic
L-system X -> F+[[X]-X]-F[-FX]+X, F -> FF at 22.5 degrees, depth 4, on the
white canvas with its black frame. Writes lsystem.png beside this script."""
import math, os, struct, zlib

SIZE = 32
WHITE, BLACK, GREEN, DARK = (255, 255, 255), (0, 0, 0), (0, 153, 0), (0, 102, 0)

def expand(text, depth):
    rules = {"X": "F+[[X]-X]-F[-FX]+X", "F": "FF"}
    for _ in range(depth):
        text = "".join(rules.get(c, c) for c in text)
    return text

def segments(text, angle):
    x, y, heading, stack, out = 0.0, 0.0, math.radians(-12), [], []
    for c in text:
        if c == "F":
            nx, ny = x + math.sin(heading), y + math.cos(heading)
            out.append((x, y, nx, ny, len(stack)))
            x, y = nx, ny
        elif c == "+":
            heading += math.radians(angle)
        elif c == "-":
            heading -= math.radians(angle)
        elif c == "[":
            stack.append((x, y, heading))
        elif c == "]":
            x, y, heading = stack.pop()
    return out

def main():
    segs = segments(expand("X", 4), 22.5)
    xs = [v for s in segs for v in (s[0], s[2])]
    ys = [v for s in segs for v in (s[1], s[3])]
    scale = (SIZE - 5) / max(max(xs) - min(xs), max(ys) - min(ys))
    pixels = [[WHITE] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):
        for p in ((0, i), (SIZE - 1, i), (i, 0), (i, SIZE - 1)):
            pixels[p[1]][p[0]] = BLACK
    for x1, y1, x2, y2, level in segs:
        steps = 8
        for k in range(steps + 1):
            t = k / steps
            px = round(2 + (x1 + (x2 - x1) * t - min(xs)) * scale)
            py = round(SIZE - 3 - (y1 + (y2 - y1) * t - min(ys)) * scale)
            if 0 < px < SIZE - 1 and 0 < py < SIZE - 1:
                pixels[py][px] = DARK if level < 2 else GREEN
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsystem.png"), "wb") as f:
        f.write(png)

if __name__ == "__main__":
    main()
