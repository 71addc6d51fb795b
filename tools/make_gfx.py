#!/usr/bin/env python3
"""Draws Quillory's own images: the page images under data/Gfx and the application icon.

    python3 tools/make_gfx.py            # writes into the repository this script sits in
    python3 tools/make_gfx.py --out DIR  # writes DIR/Gfx/* and DIR/packaging/* instead

Plain Python 3, no third-party modules: a small anti-aliased rasteriser (every shape is sampled
on a 6 by 6 grid per pixel, 4 by 4 for large pictures), a stroke font for the two captions, and writers for GIF89a (LZW),
baseline JPEG and PNG. The output is deterministic, so a rerun reproduces the committed files
byte for byte.
"""

import argparse
import heapq
import math
import random
import struct
import zlib
from pathlib import Path

# One palette for everything, matching the colours of the sample links file.
NAVY = (0x1F, 0x3A, 0x5F)
NAVY_DARK = (0x16, 0x2B, 0x47)
BLUE = (0x2E, 0x6E, 0xA4)
BLUE_LIGHT = (0x4A, 0x8B, 0xC4)
AMBER = (0xFF, 0xD1, 0x66)
AMBER_DEEP = (0xE0, 0x9A, 0x2E)
CREAM = (0xFA, 0xF8, 0xF2)
PAPER = (0xFF, 0xFE, 0xFA)
WHITE = (0xFF, 0xFF, 0xFF)
RED = (0xC8, 0x4B, 0x31)

# Anti-aliased edges of the GIFs are blended against the page background they are drawn for.
MATTE = CREAM



def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---------------------------------------------------------------------------------------------
# Shapes: each is an `inside(x, y)` test in pixel coordinates plus a bounding box.


class Shape:
    def __init__(self, inside, bbox):
        self.inside = inside
        self.bbox = bbox  # x0, y0, x1, y1

    def __or__(self, other):
        a, b = self, other
        box = (min(a.bbox[0], b.bbox[0]), min(a.bbox[1], b.bbox[1]),
               max(a.bbox[2], b.bbox[2]), max(a.bbox[3], b.bbox[3]))
        return Shape(lambda x, y: a.inside(x, y) or b.inside(x, y), box)

    def __sub__(self, other):
        a, b = self, other
        return Shape(lambda x, y: a.inside(x, y) and not b.inside(x, y), a.bbox)

    def __and__(self, other):
        a, b = self, other
        box = (max(a.bbox[0], b.bbox[0]), max(a.bbox[1], b.bbox[1]),
               min(a.bbox[2], b.bbox[2]), min(a.bbox[3], b.bbox[3]))
        return Shape(lambda x, y: a.inside(x, y) and b.inside(x, y), box)


def union(shapes):
    shapes = list(shapes)
    box = (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
           max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes))

    def inside(x, y):
        for s in shapes:
            b = s.bbox
            if b[0] <= x <= b[2] and b[1] <= y <= b[3] and s.inside(x, y):
                return True
        return False

    return Shape(inside, box)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def rect(x0, y0, x1, y1):
    return Shape(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, (x0, y0, x1, y1))


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r

    return Shape(inside, (x0, y0, x1, y1))


def polygon(points):
    pts = list(points)

    def inside(x, y):
        hit = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def stroke(points, width):
    """A polyline with round joins and caps; a single point draws a dot."""
    pts = list(points)
    r = width / 2.0
    r2 = r * r
    segs = list(zip(pts, pts[1:])) or [(pts[0], pts[0])]

    def inside(x, y):
        for (ax, ay), (bx, by) in segs:
            dx, dy = bx - ax, by - ay
            den = dx * dx + dy * dy
            t = 0.0 if den == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / den))
            px, py = ax + t * dx - x, ay + t * dy - y
            if px * px + py * py <= r2:
                return True
        return False

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(inside, (min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r))


def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points on an ellipse from angle a0 to a1 (degrees, counter-clockwise, y up)."""
    steps = steps or max(6, int(abs(a1 - a0) / 10))
    out = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def quad_bezier(p0, p1, p2, steps=24):
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        out.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return out


# ---------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats, colours 0..255.


class Canvas:
    def __init__(self, w, h, samples=6):
        self.w, self.h = w, h
        self.ss = samples  # per pixel along each axis
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, shape, paint, alpha=1.0):
        """Composites `paint` (a colour, or a function of the pixel centre) over the shape."""
        x0 = max(0, int(math.floor(shape.bbox[0])))
        y0 = max(0, int(math.floor(shape.bbox[1])))
        x1 = min(self.w - 1, int(math.ceil(shape.bbox[2])))
        y1 = min(self.h - 1, int(math.ceil(shape.bbox[3])))
        offs = [(i + 0.5) / self.ss for i in range(self.ss)]
        inside = shape.inside
        for py in range(y0, y1 + 1):
            for px in range(x0, x1 + 1):
                n = 0
                for oy in offs:
                    for ox in offs:
                        if inside(px + ox, py + oy):
                            n += 1
                if n == 0:
                    continue
                a = alpha * n / (self.ss * self.ss)
                c = paint(px + 0.5, py + 0.5) if callable(paint) else paint
                d = self.px[py * self.w + px]
                k = 1.0 - a
                d[0] = c[0] * a + d[0] * k
                d[1] = c[1] * a + d[1] * k
                d[2] = c[2] * a + d[2] * k
                d[3] = a + d[3] * k

    def rgba(self):
        """Straight-alpha 8-bit pixels."""
        out = []
        for r, g, b, a in self.px:
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
        return out

    def over(self, matte):
        """Opaque 8-bit pixels composited over `matte`, and a mask of the covered ones."""
        rgb, covered = [], []
        for r, g, b, a in self.px:
            k = 1.0 - a
            rgb.append((round(r + matte[0] * k), round(g + matte[1] * k),
                        round(b + matte[2] * k)))
            covered.append(a >= 0.5)
        return rgb, covered


def vertical_gradient(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / (y1 - y0))))


# ---------------------------------------------------------------------------------------------
# Stroke font: glyphs as centre lines in units with the baseline at 0, cap height 10,
# x-height 7 and y pointing up. Only the letters the captions need.

BOWL = (2.8, 3.5, 2.8, 3.5)  # centre and radii of the round part of a, d and g


def _bowl():
    cx, cy, rx, ry = BOWL
    return arc(cx, cy, rx, ry, 0, 360, 40)


GLYPHS = {
    "A": (8.4, [[(0, 0), (4.2, 10), (8.4, 0)], [(1.7, 3.6), (6.7, 3.6)]]),
    "B": (7.0, [[(0, 5), (0, 10), (3.6, 10)] + arc(3.6, 7.5, 2.5, 2.5, 90, -90) + [(0, 5)],
                [(0, 5), (4.0, 5)] + arc(4.0, 2.5, 2.8, 2.5, 90, -90) + [(0, 0), (0, 5)]]),
    "C": (8.2, [arc(4.8, 5, 4.8, 5, 48, 312, 48)]),
    "a": (5.6, [_bowl(), [(5.6, 7), (5.6, 0)]]),
    "d": (5.6, [_bowl(), [(5.6, 10), (5.6, 0)]]),
    "e": (6.2, [[(0.1, 3.6), (6.2, 3.6)] + arc(3.1, 3.5, 3.1, 3.5, 0, 305, 40)]),
    "g": (5.6, [_bowl(), [(5.6, 7), (5.6, -0.6)] + arc(2.8, -0.6, 2.8, 2.4, 0, -160, 18)]),
    "i": (0.0, [[(0, 0), (0, 7)], [(0, 9.6)]]),
    "k": (5.6, [[(0, 0), (0, 10)], [(5.4, 7), (0, 2.6)], [(1.9, 4.2), (5.6, 0)]]),
    "o": (6.4, [arc(3.2, 3.5, 3.2, 3.5, 0, 360, 40)]),
    "r": (4.2, [[(0, 0), (0, 7)], arc(3.9, 3.0, 3.9, 4.0, 180, 85, 14)]),
    "s": (5.2, [arc(2.6, 5.25, 2.5, 1.75, 15, 270, 24) + arc(2.6, 1.75, 2.6, 1.75, 90, -165, 24)]),
    "t": (4.2, [[(1.3, 9.4), (1.3, 1.6)] + arc(3.0, 1.6, 1.7, 1.6, 180, 270, 8) + [(4.2, 0)],
                [(0, 7), (4.0, 7)]]),
    " ": (2.6, []),
}

LETTER_GAP = 2.2


def text_width(text, cap, weight):
    s = cap / 10.0
    units = sum(GLYPHS[ch][0] for ch in text) + LETTER_GAP * (len(text) - 1)
    return units * s + weight  # the strokes reach half a weight beyond each end


def text_shape(text, x, baseline, cap, weight):
    """The caption's strokes, its left edge at x; `weight` is the stroke width in pixels."""
    s = cap / 10.0
    pen = x + weight / 2.0
    parts = []
    for ch in text:
        advance, lines = GLYPHS[ch]
        for line in lines:
            parts.append(stroke([(pen + px * s, baseline - py * s) for px, py in line], weight))
        pen += (advance + LETTER_GAP) * s
    return union(parts)


# ---------------------------------------------------------------------------------------------
# The page images.


def goto_button(size, face, rim):
    """A round button with a white arrow pointing right."""
    c = Canvas(size, size)
    m = size / 32.0
    cx = cy = size / 2.0
    r = size / 2.0 - 0.6 * m
    c.fill(ellipse(cx, cy + 0.8 * m, r - 0.4 * m), (0, 0, 0), 0.18)  # soft shadow
    c.fill(ellipse(cx, cy, r), rim)
    c.fill(ellipse(cx, cy, r - 2.0 * m),
           vertical_gradient(mix(face, WHITE, 0.22), face, cy - r, cy + r))
    # a gloss across the top half
    c.fill(ellipse(cx, cy - 5.5 * m, r - 5.0 * m, r - 9.5 * m), WHITE, 0.16)
    w = 3.2 * m
    c.fill(stroke([(cx - 7 * m, cy), (cx + 6 * m, cy)], w)
           | stroke([(cx + 0.5 * m, cy - 6 * m), (cx + 6.5 * m, cy), (cx + 0.5 * m, cy + 6 * m)],
                    w), WHITE)
    return c


def mail_button():
    """An envelope with an amber seal."""
    c = Canvas(32, 32)
    c.fill(round_rect(2.5, 8.5, 30.5, 27.5, 2.5), (0, 0, 0), 0.18)
    body = round_rect(1.5, 7, 29.5, 26, 2.5)
    c.fill(body, NAVY)
    inner = round_rect(3, 8.5, 28, 24.5, 1.5)
    c.fill(inner, vertical_gradient(PAPER, mix(PAPER, CREAM, 0.9), 8, 25))
    # the lower folds, then the closed flap over them
    c.fill(stroke([(3.5, 24), (13, 16.5)], 1.4) | stroke([(27.5, 24), (18, 16.5)], 1.4),
           mix(NAVY, PAPER, 0.55))
    flap = polygon([(3, 8.5), (28, 8.5), (15.5, 19)])
    c.fill(flap, vertical_gradient(mix(BLUE_LIGHT, WHITE, 0.55), mix(BLUE, WHITE, 0.35), 8, 19))
    c.fill(stroke([(3.5, 9), (15.5, 19), (27.5, 9)], 1.5), NAVY)
    c.fill(ellipse(15.5, 18.2, 3.6), AMBER_DEEP)
    c.fill(ellipse(15.5, 18.2, 2.5), AMBER)
    return c


def badge(w, h):
    """The navy label that carries the categories frame's captions."""
    c = Canvas(w, h)
    c.fill(round_rect(1, 2, w - 0.5, h - 0.5, 7), (0, 0, 0), 0.16)
    c.fill(round_rect(0.5, 0.5, w - 1.5, h - 1.5, 7), NAVY_DARK)
    c.fill(round_rect(1.5, 1.5, w - 2.5, h - 2.5, 6),
           vertical_gradient(mix(NAVY, BLUE, 0.55), NAVY, 1.5, h - 2.5))
    c.fill(round_rect(4, 3, w - 5, h / 2.0, 4), WHITE, 0.07)
    return c


def categories_heading():
    w, h = 120, 30
    c = badge(w, h)
    cap, weight = 11.0, 2.0
    tw = text_width("Categories", cap, weight)
    dot = 6.0
    x = (w - 1 - (tw + dot + 5)) / 2.0
    c.fill(ellipse(x + dot / 2, h / 2.0 - 1, dot / 2), AMBER)
    c.fill(text_shape("Categories", x + dot + 5, 19.5, cap, weight), PAPER)
    c.fill(round_rect(x + dot + 5, 24, x + dot + 5 + tw, 25, 0.5), AMBER)
    return c


def address_book():
    w, h = 100, 40
    c = badge(w, h)
    # a closed book standing a little tilted, amber cover and a white page edge
    bx, by = 8.0, 7.0
    c.fill(round_rect(bx + 2, by, bx + 20, by + 26, 2), PAPER)
    c.fill(round_rect(bx, by - 1, bx + 18, by + 24, 2), AMBER)
    c.fill(rect(bx, by - 1, bx + 4, by + 24) & round_rect(bx, by - 1, bx + 18, by + 24, 2),
           AMBER_DEEP)
    c.fill(round_rect(bx + 7, by + 5, bx + 15, by + 11, 1), PAPER)
    c.fill(stroke([(bx + 8.6, by + 7), (bx + 13.4, by + 7)], 0.9)
           | stroke([(bx + 8.6, by + 9), (bx + 12.2, by + 9)], 0.9), NAVY)
    # tab marks down the page edge, as in an address book
    for i in range(4):
        c.fill(rect(bx + 18.5, by + 3 + i * 5.5, bx + 20.5, by + 5.5 + i * 5.5),
               RED if i % 2 == 0 else BLUE_LIGHT)
    cap, weight = 9.0, 1.8
    left = 35.0
    for word, baseline in (("Address", 17.5), ("Book", 31.0)):
        tw = text_width(word, cap, weight)
        x = left + (w - 5 - left - tw) / 2.0
        c.fill(text_shape(word, x, baseline, cap, weight), PAPER)
    return c


def page_background(size=128, seed=7):
    """A light paper texture that tiles: every pattern repeats exactly across `size`."""
    rnd = random.Random(seed)

    def lattice(period):
        return [[rnd.random() for _ in range(period)] for _ in range(period)]

    def value_noise(grid, period, x, y):
        fx, fy = x * period / size, y * period / size
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = grid[iy % period][ix % period]
        b = grid[iy % period][(ix + 1) % period]
        c = grid[(iy + 1) % period][ix % period]
        d = grid[(iy + 1) % period][(ix + 1) % period]
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty

    octaves = [(4, 0.5), (8, 0.3), (32, 0.2)]
    grids = [lattice(p) for p, _ in octaves]
    rows = [rnd.uniform(-1, 1) for _ in range(size)]  # fibres running across
    cols = [rnd.uniform(-1, 1) for _ in range(size)]  # and down
    speck = [[rnd.random() for _ in range(size)] for _ in range(size)]
    out = []
    for y in range(size):
        for x in range(size):
            n = sum(w * value_noise(g, p, x, y) for (p, w), g in zip(octaves, grids))
            v = (n - 0.5) * 9.0 + rows[y] * 2.0 + cols[x] * 1.5
            if speck[y][x] > 0.994:
                v -= 5.0
            out.append(tuple(max(0, min(255, round(ch + v * k)))
                             for ch, k in zip(CREAM, (1.0, 1.0, 1.15))))
    return out


# ---------------------------------------------------------------------------------------------
# The application icon: a white quill on a blue tile, with an amber nib and a stroke of ink.


def quill_icon(size):
    k = size / 64.0
    c = Canvas(size, size, 6 if size <= 64 else 4)
    c.fill(round_rect(2 * k, 3 * k, 62 * k, 63 * k, 13 * k), (0, 0, 0), 0.22)
    c.fill(round_rect(2 * k, 2 * k, 62 * k, 62 * k, 13 * k), NAVY_DARK)
    c.fill(round_rect(3 * k, 3 * k, 61 * k, 61 * k, 12 * k),
           vertical_gradient(BLUE_LIGHT, NAVY, 3 * k, 61 * k))
    # ink line the quill has just written
    wave = [(12 + i * 0.5, 52.5 + 1.6 * math.sin(i * 0.5 * 0.42)) for i in range(0, 61)]
    c.fill(stroke([(x * k, y * k) for x, y in wave], 2.6 * k), AMBER)

    # the feather: an asymmetric vane along an axis from the nib (bottom left) to the tip
    base = (17.0, 47.0)
    tip = (52.0, 9.0)
    ax, ay = tip[0] - base[0], tip[1] - base[1]
    length = math.hypot(ax, ay)
    ux, uy = ax / length, ay / length
    nx, ny = -uy, ux  # points to the upper left of the axis

    def at(t, off):
        return ((base[0] + ux * t * length + nx * off) * k,
                (base[1] + uy * t * length + ny * off) * k)

    left, right = [], []
    steps = 40
    for i in range(steps + 1):
        t = 0.22 + 0.78 * i / steps
        s = math.sin(math.pi * ((t - 0.22) / 0.78) ** 0.75)
        left.append(at(t, 9.5 * s))
        right.append(at(t, -5.5 * s))
    vane = polygon(left + right[::-1])
    # notches where the barbs part
    cuts = [polygon([at(t, 11), at(t + 0.05, 11), at(t - 0.06, 4.5)]) for t in (0.42, 0.62)]
    cuts.append(polygon([at(0.52, -7), at(0.57, -7), at(0.46, -2.6)]))
    vane = vane - union(cuts)
    c.fill(vane, vertical_gradient(WHITE, mix(WHITE, CREAM, 0.9), 9 * k, 47 * k))
    # barbs, kept inside the vane
    barbs = [stroke([at(t0, 0.6), at(t0 + 0.07, off)], 0.9 * k)
             for t0, off in ((0.3, 6.5), (0.4, 8.2), (0.55, 8.5), (0.7, 7.4), (0.84, 5.2))]
    barbs += [stroke([at(t0, -0.6), at(t0 + 0.06, off)], 0.9 * k)
              for t0, off in ((0.38, -3.6), (0.62, -4.6), (0.8, -3.4))]
    c.fill(union(barbs) & vane, mix(BLUE, WHITE, 0.55))
    c.fill(stroke([at(0.12, 0), at(0.97, 0)], 1.5 * k), mix(NAVY, WHITE, 0.35))
    # the cut nib
    nib = polygon([at(-0.02, 0), at(0.1, 2.2), at(0.2, 1.6), at(0.2, -1.6), at(0.1, -2.2)])
    c.fill(nib, AMBER_DEEP)
    c.fill(stroke([at(0.0, 0), at(0.12, 0)], 0.7 * k), NAVY_DARK)
    return c


# ---------------------------------------------------------------------------------------------
# GIF89a


def median_cut(colours, counts, limit):
    """Reduces a list of colours to at most `limit` representatives, weighted by `counts`."""
    boxes = [list(range(len(colours)))]
    while len(boxes) < limit:
        best, best_span, best_ch = None, 0, 0
        for bi, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [colours[i][ch] for i in box]
                span = max(vals) - min(vals)
                if span > best_span:
                    best, best_span, best_ch = bi, span, ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda i: colours[i][best_ch])
        total = sum(counts[i] for i in box)
        acc, cut = 0, 1
        for j, i in enumerate(box[:-1]):
            acc += counts[i]
            if acc * 2 >= total:
                cut = j + 1
                break
        boxes += [box[:cut], box[cut:]]
    palette, mapping = [], {}
    for box in boxes:
        total = sum(counts[i] for i in box)
        rep = tuple(round(sum(colours[i][ch] * counts[i] for i in box) / total)
                    for ch in range(3))
        for i in box:
            mapping[colours[i]] = len(palette)
        palette.append(rep)
    return palette, mapping


def lzw_encode(indices, min_size):
    """GIF's variable-length LZW. Code widths follow the decoder, which grows its table one
    code behind the encoder and widens its codes as soon as the next free code needs it."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = nacc = 0
    dec_next = dec_size = 0
    dec_first = True

    def emit(code):
        nonlocal acc, nacc, dec_next, dec_size, dec_first
        acc |= code << nacc
        nacc += dec_size
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8
        if code == clear:
            dec_next, dec_size, dec_first = eoi + 1, min_size + 1, True
        elif code != eoi:
            if not dec_first and dec_next < 4096:
                dec_next += 1
                if dec_next >= (1 << dec_size) and dec_size < 12:
                    dec_size += 1
            dec_first = False

    dec_size = min_size + 1
    emit(clear)
    table, next_code = {}, eoi + 1
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4095:
            table[key] = next_code
            next_code += 1
        else:
            emit(clear)
            table, next_code = {}, eoi + 1
        prefix = k
    emit(prefix)
    emit(eoi)
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, canvas, matte=MATTE):
    rgb, covered = canvas.over(matte)
    counts = {}
    for colour, cov in zip(rgb, covered):
        if cov:
            counts[colour] = counts.get(colour, 0) + 1
    colours = sorted(counts)
    palette, mapping = median_cut(colours, [counts[c] for c in colours], 255)
    transparent = len(palette)
    palette.append(matte)
    bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    indices = [mapping[col] if cov else transparent for col, cov in zip(rgb, covered)]
    min_size = max(2, bits)
    data = lzw_encode(indices, min_size)

    g = bytearray(b"GIF89a")
    g += struct.pack("<HHBBB", canvas.w, canvas.h, 0x80 | 0x70 | (bits - 1), transparent, 0)
    for colour in palette:
        g += bytes(colour)
    g += bytes([0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0])
    g += b"\x2c" + struct.pack("<HHHHB", 0, 0, canvas.w, canvas.h, 0)
    g.append(min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        g.append(len(chunk))
        g += chunk
    g += b"\x00\x3b"
    Path(path).write_bytes(bytes(g))


# ---------------------------------------------------------------------------------------------
# Baseline JPEG, 4:4:4, with Huffman tables built for the image.

ZIGZAG = []
for _s in range(15):
    _rows = range(max(0, _s - 7), min(_s, 7) + 1)
    for _r in (reversed(_rows) if _s % 2 == 0 else _rows):
        ZIGZAG.append(_r * 8 + (_s - _r))

LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
          14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
          18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
            24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2
        for x in range(8)] for u in range(8)]


def scaled_table(base, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, int((q * scale + 50) // 100))) for q in base]


def fdct_quantise(block, table):
    tmp = [[sum(COS[u][x] * block[y * 8 + x] for x in range(8)) for u in range(8)]
           for y in range(8)]
    coef = [0] * 64
    for v in range(8):
        for u in range(8):
            f = sum(COS[v][y] * tmp[y][u] for y in range(8))
            coef[v * 8 + u] = int(round(f / table[v * 8 + u]))
    return [coef[ZIGZAG[i]] for i in range(64)]


def magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)


def block_symbols(zz, prev_dc):
    """(symbol, extra bits, extra length) of one block: the DC difference, then the AC runs."""
    out = []
    n, bits = magnitude(zz[0] - prev_dc)
    out.append(("dc", n, bits, n))
    run = 0
    for i in range(1, 64):
        if zz[i] == 0:
            run += 1
            continue
        while run > 15:
            out.append(("ac", 0xF0, 0, 0))
            run -= 16
        n, bits = magnitude(zz[i])
        out.append(("ac", (run << 4) | n, bits, n))
        run = 0
    if run:
        out.append(("ac", 0x00, 0, 0))
    return out


def huffman_table(freq):
    """BITS and HUFFVAL of an optimal code no longer than 16 bits that leaves the all-ones
    code unused (a pseudo symbol takes it, as the standard asks)."""
    freq = dict(freq)
    freq[256] = 1
    heap = [(f, i, [s]) for i, (s, f) in enumerate(sorted(freq.items()))]
    heapq.heapify(heap)
    size = {s: 0 for s in freq}
    tie = len(heap)
    while len(heap) > 1:
        f1, _, s1 = heapq.heappop(heap)
        f2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            size[s] += 1
        heapq.heappush(heap, (f1 + f2, tie, s1 + s2))
        tie += 1
    bits = [0] * 33
    for s, n in size.items():
        bits[n] += 1
    for i in range(32, 16, -1):
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1
    values = sorted((s for s in size if s != 256), key=lambda s: (size[s], s))
    codes, code, pos = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length]):
            codes[values[pos]] = (code, length)
            pos += 1
            code += 1
        code <<= 1
    return bits[1:17], values, codes


def write_jpeg(path, width, height, pixels, quality=92):
    tables = [scaled_table(LUMA_Q, quality), scaled_table(CHROMA_Q, quality)]
    planes = [[], [], []]
    for r, g, b in pixels:
        planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
        planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
        planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)

    symbols = []  # per block: (component, symbols)
    prev = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for comp in range(3):
                block = [planes[comp][min(by + y, height - 1) * width + min(bx + x, width - 1)]
                         for y in range(8) for x in range(8)]
                zz = fdct_quantise(block, tables[min(comp, 1)])
                symbols.append((comp, block_symbols(zz, prev[comp])))
                prev[comp] = zz[0]

    freq = [[{}, {}], [{}, {}]]  # [luma, chroma][dc, ac]
    for comp, syms in symbols:
        for kind, sym, _, _ in syms:
            f = freq[min(comp, 1)][kind == "ac"]
            f[sym] = f.get(sym, 0) + 1
    huff = [[huffman_table(f) for f in pair] for pair in freq]

    out = bytearray(b"\xff\xd8")
    out += b"\xff\xe0" + struct.pack(">H5sBBBHHBB", 16, b"JFIF", 1, 1, 0, 1, 1, 0, 0)
    for tid, table in enumerate(tables):
        out += b"\xff\xdb" + struct.pack(">HB", 67, tid) + bytes(table[ZIGZAG[i]]
                                                                   for i in range(64))
    out += b"\xff\xc0" + struct.pack(">HBHHB", 17, 8, height, width, 3)
    out += bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1])
    dht = bytearray()
    for tid in range(2):
        for cls in range(2):
            bits, values, _ = huff[tid][cls]
            dht += bytes([(cls << 4) | tid]) + bytes(bits) + bytes(values)
    out += b"\xff\xc4" + struct.pack(">H", len(dht) + 2) + dht
    out += b"\xff\xda" + struct.pack(">HB", 12, 3) + bytes([1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])

    acc = nacc = 0
    for comp, syms in symbols:
        t = min(comp, 1)
        for kind, sym, extra, n in syms:
            code, length = huff[t][kind == "ac"][2][sym]
            for value, width_bits in ((code, length), (extra, n)):
                acc = (acc << width_bits) | value
                nacc += width_bits
                while nacc >= 8:
                    byte = (acc >> (nacc - 8)) & 0xFF
                    out.append(byte)
                    if byte == 0xFF:
                        out.append(0)
                    nacc -= 8
                acc &= (1 << nacc) - 1
    if nacc:
        byte = ((acc << (8 - nacc)) | ((1 << (8 - nacc)) - 1)) & 0xFF
        out.append(byte)
        if byte == 0xFF:
            out.append(0)
    out += b"\xff\xd9"
    Path(path).write_bytes(bytes(out))


# ---------------------------------------------------------------------------------------------
# PNG


def write_png(path, canvas):
    pixels = canvas.rgba()
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for p in pixels[y * canvas.w:(y + 1) * canvas.w]:
            raw += bytes(p)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def main():
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, help="folder to write Gfx/ and packaging/ into")
    args = parser.parse_args()
    gfx = args.out / "Gfx" if args.out else root / "data" / "Gfx"
    packaging = args.out / "packaging" if args.out else root / "packaging"
    gfx.mkdir(parents=True, exist_ok=True)
    packaging.mkdir(parents=True, exist_ok=True)

    write_jpeg(gfx / "back.jpg", 128, 128, page_background())
    write_gif(gfx / "addr.gif", address_book())
    write_gif(gfx / "cat.gif", categories_heading())
    write_gif(gfx / "gotomain.gif", goto_button(32, NAVY, NAVY_DARK))
    write_gif(gfx / "gotomin.gif", goto_button(24, BLUE, NAVY))
    write_gif(gfx / "gotomail.gif", mail_button())
    write_png(packaging / "quillory.png", quill_icon(64))
    write_png(packaging / "quillory-256.png", quill_icon(256))
    # The other sizes desktops look for in the hicolor theme.
    for size in (16, 32, 48, 128):
        write_png(packaging / f"quillory-{size}.png", quill_icon(size))
    for f in sorted(gfx.iterdir()) + sorted(packaging.glob("*.png")):
        print(f"{f.relative_to(args.out or root)}: {f.stat().st_size} bytes")


if __name__ == "__main__":
    main()
