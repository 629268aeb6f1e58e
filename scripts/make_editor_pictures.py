#!/usr/bin/env python3
"""Draws the page editor's built-in masks (resources/editor/MASK) and sample
pictures (resources/editor/SAMPLE). Masks are 8-bit grey PNGs, white where
the photo shows. SAMPLE1 is a photo (written as PNG here; pass the path of
brevano-tool to turn it into a JPEG), SAMPLE2 clip art with a mask chunk,
SAMPLE3 a frame with one photo window declared in its text chunk.

usage: make_editor_pictures.py RESOURCES_EDITOR_DIR [BREVANO_TOOL]
"""
import math
import os
import struct
import subprocess
import sys
import zlib


def chunk(kind, data):
    c = kind.encode() + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)


def png(width, height, colour_type, rows, extra=()):
    """rows: bytes of each row (grey: 1, RGB: 3, RGBA: 4 bytes a pixel)."""
    raw = b"".join(b"\0" + r for r in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk("IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    for e in extra:
        out += e
    return out + chunk("IDAT", zlib.compress(raw, 9)) + chunk("IEND", b"")


def coverage(inside, x, y, n=2):
    """Anti-aliased coverage of pixel (x, y) by inside(u, v) in [-1, 1]^2."""
    hits = 0
    for j in range(n):
        for i in range(n):
            hits += inside(x + (i + 0.5) / n, y + (j + 0.5) / n)
    return hits / (n * n)


def polygon(points):
    def inside(u, v):
        c = False
        k = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xk, yk) = points[i], points[k]
            if (yi > v) != (yk > v) and u < (xk - xi) * (v - yi) / (yk - yi) + xi:
                c = not c
            k = i
        return c
    return inside


def regular(n, r, start=-math.pi / 2, inner=None):
    pts = []
    steps = n * 2 if inner else n
    for i in range(steps):
        a = start + 2 * math.pi * i / steps
        rr = inner if inner and i % 2 else r
        pts.append((rr * math.cos(a), rr * math.sin(a)))
    return polygon(pts)


def soft(dist_fn):
    """A grey value from a signed distance (negative inside), soft 0.25 wide."""
    return lambda u, v: max(0.0, min(1.0, -dist_fn(u, v) / 0.25))


SHAPES = [
    ("circle", lambda u, v: u * u + v * v < 0.9),
    ("ellipse wide", lambda u, v: (u / 0.95) ** 2 + (v / 0.7) ** 2 < 1),
    ("ellipse tall", lambda u, v: (u / 0.7) ** 2 + (v / 0.95) ** 2 < 1),
    ("rounded", lambda u, v: (max(abs(u) - 0.65, 0) ** 2 + max(abs(v) - 0.65, 0) ** 2 < 0.09)),
    ("diamond", lambda u, v: abs(u) + abs(v) < 0.95),
    ("star", regular(5, 0.97, inner=0.42)),
    ("heart", lambda u, v: (u * u + (-v * 1.1 + 0.15) ** 2 - 0.45) ** 3 - u * u * (-v * 1.1 + 0.15) ** 3 < 0),
    ("hexagon", regular(6, 0.95, start=0)),
    ("octagon", regular(8, 0.95, start=math.pi / 8)),
    ("triangle", regular(3, 0.98)),
    ("cross", lambda u, v: (abs(u) < 0.32 and abs(v) < 0.92) or (abs(v) < 0.32 and abs(u) < 0.92)),
    ("arch", lambda u, v: abs(u) < 0.75 and v < 0.92 and (v > -0.17 or u * u + (v + 0.17) ** 2 < 0.5625)),
    ("cloud", lambda u, v: any((u - cx) ** 2 + (v - cy) ** 2 < r * r for cx, cy, r in
                               ((-0.45, 0.15, 0.45), (0.0, -0.15, 0.55), (0.45, 0.15, 0.45), (0.0, 0.35, 0.45)))),
    ("scallop", lambda u, v: math.hypot(u, v) < 0.82 + 0.1 * math.cos(12 * math.atan2(v, u))),
    ("bars", lambda u, v: abs(v) < 0.9 and abs(u) < 0.9 and (int((u + 1) * 2.5) % 2 == 0 or abs(v) < 0.5)),
    ("blob", lambda u, v: math.hypot(u, v) < 0.75 + 0.15 * math.sin(3 * math.atan2(v, u)) + 0.05 * math.cos(5 * math.atan2(v, u))),
]
SOFT = [
    ("soft circle", soft(lambda u, v: math.hypot(u, v) - 0.8)),
    ("soft frame", soft(lambda u, v: max(abs(u), abs(v)) - 0.8)),
]
MASK_NAMES = ["Mask001", "Mask002", "Mask003", "Mask004", "Mask009", "Mask010", "Mask011", "Mask012", "Mask013",
              "Mask014", "Mask015", "Mask016", "Mask017", "Mask018", "Mask019", "Mask020", "Mask021", "Mask022"]


def mask_png(index, size=200):
    rows = []
    if index < len(SHAPES):
        inside = SHAPES[index][1]
        for y in range(size):
            row = bytearray(size)
            for x in range(size):
                g = lambda u, v: inside(u / size * 2 - 1, v / size * 2 - 1)
                row[x] = int(round(255 * coverage(g, x, y)))
            rows.append(bytes(row))
    else:
        grey = SOFT[index - len(SHAPES)][1]
        for y in range(size):
            row = bytearray(size)
            for x in range(size):
                row[x] = int(round(255 * grey((x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1)))
            rows.append(bytes(row))
    return png(size, size, 0, rows)


def photo_rows(w, h):
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            t = y / h
            r, g, b = 120 + 80 * t, 170 + 50 * t, 235 - 20 * t  # sky
            if math.hypot(x - w * 0.75, y - h * 0.25) < h * 0.1:
                r, g, b = 255, 225, 120  # sun
            hill = h * (0.62 + 0.08 * math.sin(x / w * 7.0) + 0.04 * math.sin(x / w * 19.0))
            if y > hill:
                s = (y - hill) / (h - hill + 1)
                r, g, b = 60 + 40 * s, 140 - 30 * s, 60 + 10 * math.sin(x * 0.3)
            row += bytes((int(r), int(g), int(b)))
        rows.append(bytes(row))
    return rows


def clipart(size=240):
    rgba, grey = [], []
    star = regular(5, 0.95, inner=0.45)
    for y in range(size):
        row, mrow = bytearray(), bytearray(size)
        for x in range(size):
            a = coverage(lambda u, v: star(u / size * 2 - 1, v / size * 2 - 1), x, y)
            u, v = x / size * 2 - 1, y / size * 2 - 1
            shade = 1 - 0.35 * math.hypot(u + 0.3, v + 0.3)
            row += bytes((int(250 * shade), int(190 * shade), int(40 * shade), int(round(255 * a))))
            mrow[x] = int(round(255 * a))
        rgba.append(bytes(row))
        grey.append(bytes(mrow))
    return size, rgba, grey


def frame(w=600, h=400, win=(90, 70, 510, 330)):
    rgba, grey = [], []
    l, t, r, b = win
    for y in range(h):
        row, mrow = bytearray(), bytearray(w)
        for x in range(w):
            hole = l <= x < r and t <= y < b
            band = (x // 20 + y // 20) % 2
            c = (150, 95, 60) if band else (185, 130, 85)
            edge = not hole and l - 6 <= x < r + 6 and t - 6 <= y < b + 6
            if edge:
                c = (245, 235, 210)
            row += bytes(c + (0 if hole else 255,))
            mrow[x] = 0 if hole else 255
        rgba.append(bytes(row))
        grey.append(bytes(mrow))
    text = "Frame : sample\r\nPTSCW1 : %d,%d %d,%d %d,%d %d,%d\r\n" % (l, t, r, t, r, b, l, b)
    return w, h, rgba, grey, text.encode("ascii")


def main():
    out = sys.argv[1]
    tool = sys.argv[2] if len(sys.argv) > 2 else None
    os.makedirs(os.path.join(out, "MASK"), exist_ok=True)
    os.makedirs(os.path.join(out, "SAMPLE"), exist_ok=True)
    for i, name in enumerate(MASK_NAMES):
        with open(os.path.join(out, "MASK", name + ".png"), "wb") as f:
            f.write(mask_png(i))
    w, h = 480, 320
    photo = os.path.join(out, "SAMPLE", "SAMPLE1.png")
    with open(photo, "wb") as f:
        f.write(png(w, h, 2, photo_rows(w, h)))
    if tool:
        subprocess.check_call([tool, "encode", photo, photo[:-4] + ".jpg", "--quality", "90"])
        os.remove(photo)
    size, rgba, grey = clipart()
    with open(os.path.join(out, "SAMPLE", "SAMPLE2.png"), "wb") as f:
        f.write(png(size, size, 6, rgba, [chunk("ExtA", png(size, size, 0, grey))]))
    fw, fh, rgba, grey, text = frame()
    with open(os.path.join(out, "SAMPLE", "SAMPLE3.png"), "wb") as f:
        f.write(png(fw, fh, 6, rgba, [chunk("ExtA", png(fw, fh, 0, grey)), chunk("ExtS", text)]))


if __name__ == "__main__":
    main()
