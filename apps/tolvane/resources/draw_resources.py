#!/usr/bin/env python3
"""Draws Tolvane's own embedded pictures and sample files.

Run it by hand after changing a drawing; its outputs are checked in and the
build only embeds them. Plain Python (zlib, struct, math): nothing to install.

    python3 apps/tolvane/resources/draw_resources.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# One palette for every picture, so they read as one set.
INK = (40, 48, 60, 255)
PART = (120, 150, 190, 255)
STOCK = (222, 200, 160, 255)
ACCENT = (210, 70, 50, 255)
TOOL = (150, 155, 160, 255)
CLEAR = (0, 0, 0, 0)

SUPERSAMPLE = 3


# ---------------------------------------------------------------- shapes
# Each shape is (test(x, y) -> bool, colour); later shapes paint over earlier
# ones. Coordinates are in pixels of the finished picture, y downwards.

def rect(x0, y0, x1, y1, colour):
    return (lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour)


def circle(cx, cy, r, colour):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)


def ring(cx, cy, r, width, colour, lower_half=False):
    def test(x, y):
        if lower_half and y < cy:
            return False
        d = math.hypot(x - cx, y - cy)
        return abs(d - r) <= width / 2
    return (test, colour)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def line(ax, ay, bx, by, width, colour):
    return (lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= width / 2, colour)


def dashed(ax, ay, bx, by, width, dash, colour):
    length = math.hypot(bx - ax, by - ay)
    shapes = []
    pos = 0.0
    while pos < length:
        end = min(pos + dash, length)
        t0, t1 = pos / length, end / length
        shapes.append(line(ax + (bx - ax) * t0, ay + (by - ay) * t0,
                           ax + (bx - ax) * t1, ay + (by - ay) * t1, width, colour))
        pos += 2 * dash
    return shapes


def polygon(points, colour):
    def test(x, y):
        inside = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return (test, colour)


def outline(points, width, colour, closed=True):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return [line(a[0], a[1], b[0], b[1], width, colour) for a, b in pairs]


def arrow(ax, ay, bx, by, width, head, colour):
    """A line from a to b with a filled head at b."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    base_x, base_y = bx - ux * head, by - uy * head
    px, py = -uy * head * 0.5, ux * head * 0.5
    return [line(ax, ay, base_x, base_y, width, colour),
            polygon([(bx, by), (base_x + px, base_y + py), (base_x - px, base_y - py)], colour)]


# ---------------------------------------------------------------- output

def render(width, height, shapes, scale=1, n=SUPERSAMPLE):
    """RGBA rows, each pixel the mean of n^2 samples; the shapes are drawn
    `scale` times larger than their coordinates."""
    flat = []
    for s in shapes:
        flat.extend(s if isinstance(s, list) else [s])
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / scale
                    y = (py + (sy + 0.5) / n) / scale
                    colour = CLEAR
                    for test, c in flat:
                        if test(x, y):
                            colour = c
                    a = colour[3]
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(acc[3] / (n * n))])
        rows.append(bytes(row))
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    data = (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def picture(name, width, height, shapes, scale=1):
    """Writes the picture at `scale` times its size in pixels; a picture
    three times larger is shown at a third and needs no supersampling."""
    w, h = width * scale, height * scale
    n = 1 if scale >= 3 else SUPERSAMPLE
    write_png(os.path.join(HERE, "img", name), w, h, render(w, h, shapes, scale, n))


# ---------------------------------------------------------------- pictures

def draw_logo():
    # A ball-nose cutter over a wave cut into a block.
    s = 192
    wave = [(24 + i * 4, 120 - 18 * math.sin(i * 4 / 144 * 2 * math.pi)) for i in range(37)]
    block = [(24, 168)] + wave + [(168, 168)]
    shapes = [polygon(block, STOCK)]
    shapes += outline(block, 4, INK)
    shapes.append(rect(84, 24, 108, 92, TOOL))
    shapes.append(circle(96, 92, 12, TOOL))
    shapes += outline([(84, 24), (84, 92)], 4, INK, closed=False)
    shapes += outline([(108, 24), (108, 92)], 4, INK, closed=False)
    shapes.append(ring(96, 92, 12, 4, INK, lower_half=True))
    picture("tolvane_logo.png", s, s, shapes)


def draw_icon():
    # The window icon: the logo's cutter and wave, drawn bolder for 64 pixels.
    s = 64
    wave = [(6 + i * 2, 40 - 7 * math.sin(i * 2 / 52 * 2 * math.pi)) for i in range(27)]
    block = [(6, 58)] + wave + [(58, 58)]
    shapes = [polygon(block, STOCK)]
    shapes += outline(block, 3, INK)
    shapes.append(rect(26, 4, 38, 30, TOOL))
    shapes.append(circle(32, 30, 6, TOOL))
    shapes += outline([(26, 4), (26, 30)], 3, INK, closed=False)
    shapes += outline([(38, 4), (38, 30)], 3, INK, closed=False)
    shapes.append(ring(32, 30, 6, 3, INK, lower_half=True))
    picture("tolvane_icon.png", s, s, shapes)


def draw_drill():
    # A drill above a plate with one drilled and one marked hole.
    w, h = 192, 192
    shapes = [rect(16, 120, 176, 168, STOCK)]
    shapes += outline([(16, 120), (176, 120), (176, 168), (16, 168)], 4, INK)
    shapes.append(rect(116, 120, 148, 168, (255, 255, 255, 255)))
    shapes += outline([(116, 120), (116, 168)], 4, INK, closed=False)
    shapes += outline([(148, 120), (148, 168)], 4, INK, closed=False)
    shapes.append(polygon([(52, 30), (80, 30), (80, 88), (66, 108), (52, 88)], TOOL))
    shapes += outline([(52, 30), (80, 30), (80, 88), (66, 108), (52, 88)], 4, INK)
    for y in (46, 62, 78):
        shapes.append(line(52, y, 80, y + 10, 3, INK))
    shapes += dashed(66, 112, 66, 168, 3, 6, ACCENT)
    shapes += arrow(132, 30, 132, 104, 4, 16, ACCENT)
    picture("Drill.png", w, h, shapes)


def draw_maxdepth():
    # A part standing in its stock; the arrow marks how deep cutting may go.
    w, h = 192, 192
    shapes = [rect(20, 40, 172, 168, STOCK)]
    shapes += outline([(20, 40), (172, 40), (172, 168), (20, 168)], 4, INK)
    part = [(50, 168), (50, 96), (70, 70), (122, 70), (142, 96), (142, 168)]
    shapes.append(polygon(part, PART))
    shapes += outline(part, 4, INK, closed=False)
    shapes += dashed(8, 130, 184, 130, 4, 8, ACCENT)
    shapes += arrow(160, 44, 160, 126, 4, 14, ACCENT)
    picture("maxdepth.png", w, h, shapes)


# A 5 x 7 dot font for the few letters the tool pictures name.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
}


def text(x, y, word, dot, colour):
    """`word` with its top left corner at (x, y), each font dot `dot` pixels."""
    shapes = []
    for k, letter in enumerate(word):
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    x0 = x + (k * 6 + col) * dot
                    y0 = y + row * dot
                    shapes.append(rect(x0, y0, x0 + dot, y0 + dot, colour))
    return shapes


def tool_outline(cx, shank_top, shank_r, flute_top, tip_y, tip_r, corner_r, taper_to_shank):
    """The side view of a cutter as a closed polygon, tip at `tip_y`.
    `corner_r` rounds the tip's corners (half the tip width: a ball);
    `taper_to_shank` widens the flutes from the tip to the shank's width."""
    top_r = shank_r if taper_to_shank else tip_r
    right = [(cx + shank_r, shank_top), (cx + shank_r, flute_top), (cx + top_r, flute_top)]
    # Corner arc from the flank down to the bottom, sampled.
    corner = []
    if corner_r > 0:
        ccx = cx + tip_r - corner_r
        ccy = tip_y - corner_r
        for i in range(0, 13):
            a = i / 12 * math.pi / 2
            corner.append((ccx + corner_r * math.cos(a), ccy + corner_r * math.sin(a)))
    else:
        corner = [(cx + tip_r, tip_y)]
    right += corner
    left = [(2 * cx - x, y) for (x, y) in reversed(right)]
    return right + left


def draw_tool(name, w, h, corner, tapered, annotate):
    """A cutter seen from the side: shank, fluted part with helix marks and
    the tip (flat, rounded corners or ball); `annotate` adds the dimension
    arrows and their names."""
    cx = w / 2
    scale = w / 200.0
    shank_r = 26 * scale
    tip_r = (12 if tapered else 22) * scale
    shank_top = 18 * scale if annotate else 2 * scale
    flute_top = 112 * h / 250.0
    tip_y = h - (44 if annotate else 3) * h / 250.0
    corner_r = {"flat": 0.0, "bull": tip_r * 0.45, "ball": tip_r}[corner]
    body = tool_outline(cx, shank_top, shank_r, flute_top, tip_y, tip_r, corner_r, tapered)
    width = max(1.5, 3 * scale)
    shapes = [polygon(body, TOOL)]
    # Helix marks across the flutes, clipped to the body.
    inside = polygon(body, TOOL)[0]
    marks = []
    step = 22 * h / 250.0
    y = flute_top + step * 0.6
    while y < tip_y - corner_r - 4 * scale:
        seg = line(cx - shank_r, y + 10 * scale, cx + shank_r, y - 10 * scale, width * 0.8, INK)[0]
        marks.append(((lambda t: (lambda x, yy: t(x, yy) and inside(x, yy)))(seg), INK))
        y += step
    shapes += marks
    shapes += outline(body, width, INK)
    shapes.append(line(cx - shank_r, flute_top, cx + shank_r, flute_top, width, INK))
    if annotate:
        d = 3 * scale
        head = 8 * scale
        # OL: the whole length, on the left.
        ox = 22 * scale
        shapes += arrow(ox, (shank_top + tip_y) / 2, ox, shank_top, d, head, ACCENT)
        shapes += arrow(ox, (shank_top + tip_y) / 2, ox, tip_y, d, head, ACCENT)
        shapes += text(ox + 5 * scale, (shank_top + tip_y) / 2 - 7 * scale, "OL", 2 * scale, INK)
        # SD: across the shank, near its top.
        sy = shank_top + 28 * scale
        shapes += arrow(cx, sy, cx - shank_r, sy, d, head, ACCENT)
        shapes += arrow(cx, sy, cx + shank_r, sy, d, head, ACCENT)
        shapes += text(cx - 11 * scale, sy + 6 * scale, "SD", 2 * scale, INK)
        # FL: the fluted length, on the right.
        fx = w - 30 * scale
        shapes += arrow(fx, (flute_top + tip_y) / 2, fx, flute_top, d, head, ACCENT)
        shapes += arrow(fx, (flute_top + tip_y) / 2, fx, tip_y, d, head, ACCENT)
        shapes += text(fx + 4 * scale, (flute_top + tip_y) / 2 - 7 * scale, "FL", 2 * scale, INK)
        # FD: across the tip, below the tool.
        dy = tip_y + 14 * scale
        shapes += arrow(cx, dy, cx - tip_r, dy, d, head * 0.8, ACCENT)
        shapes += arrow(cx, dy, cx + tip_r, dy, d, head * 0.8, ACCENT)
        shapes += text(cx - 11 * scale, dy + 8 * scale, "FD", 2 * scale, INK)
        if corner == "flat":
            # CR: pointer at the tip's corner, where a radius would be.
            shapes += arrow(cx - tip_r - 30 * scale, tip_y - 26 * scale, cx - tip_r - 1 * scale,
                            tip_y - 2 * scale, d, head * 0.8, ACCENT)
            shapes += text(cx - tip_r - 56 * scale, tip_y - 44 * scale, "CR", 2 * scale, INK)
        if tapered:
            # TA: the angle between the flank and the axis.
            fy = flute_top + 10 * scale
            shapes += dashed(cx + tip_r, tip_y - corner_r, cx + tip_r, flute_top + 6 * scale, d * 0.7,
                             5 * scale, ACCENT)
            shapes += text(cx + shank_r + 4 * scale, fy - 2 * scale, "TA", 2 * scale, ACCENT)
    picture(name, w, h, shapes)


def draw_tool_pictures():
    # The tool editor's four kinds, with the dimensions its fields name.
    draw_tool("tool_edit_flat.png", 200, 250, "flat", False, True)
    draw_tool("tool_edit_ball.png", 200, 250, "ball", False, True)
    draw_tool("tool_edit_tapered_flat.png", 200, 250, "flat", True, True)
    draw_tool("tool_edit_tapered_ball.png", 200, 250, "ball", True, True)
    # The small pictures of the code-built editor: the three tip shapes.
    draw_tool("tool_endmill.png", 40, 45, "flat", False, False)
    draw_tool("tool_bullmill.png", 40, 45, "bull", False, False)
    draw_tool("tool_ballmill.png", 40, 45, "ball", False, False)
# Program zero: a block in oblique view, far edge at the top. The marker
# places of the XY picture are fixed by the dialog (the top-left corners of
# 12-pixel markers at (63 + 60 i - 30 j, 7 + 30 j)), so the top face's corners
# and edge midpoints lie under the markers' centres.
MARKER = 12
PZ_MARK = (215, 40, 40, 255)
PZ_TOP_FACE = (236, 220, 186, 255)
PZ_SIDE_FACE = (196, 170, 128, 255)
WHITE = (255, 255, 255, 255)
CHECKED_DOT = (40, 90, 200, 255)


def oblique_block(nl, nr, fr, fl, height, width):
    """Top face nl-nr-fr-fl, with the near and the right face below it."""
    drop = lambda p: (p[0], p[1] + height)
    front = [nl, nr, drop(nr), drop(nl)]
    side = [nr, fr, drop(fr), drop(nr)]
    shapes = [polygon(front, STOCK), polygon(side, PZ_SIDE_FACE), polygon([nl, nr, fr, fl], PZ_TOP_FACE)]
    shapes += outline(front, width, INK)
    shapes += outline(side, width, INK)
    shapes += outline([nl, nr, fr, fl], width, INK)
    return shapes


def draw_program_zero():
    c = MARKER / 2
    fl, fr = (63 + c, 7 + c), (183 + c, 7 + c)
    nl, nr = (3 + c, 67 + c), (123 + c, 67 + c)
    shapes = oblique_block(nl, nr, fr, fl, 38, 2)
    # Dashed centre lines of the top face, through the edge midpoints.
    shapes += dashed((fl[0] + nl[0]) / 2, (fl[1] + nl[1]) / 2, (fr[0] + nr[0]) / 2, (fr[1] + nr[1]) / 2, 1, 4, TOOL)
    shapes += dashed((fl[0] + fr[0]) / 2, fl[1], (nl[0] + nr[0]) / 2, nl[1], 1, 4, TOOL)
    picture("program_zero_xy.png", 200, 120, shapes)

    # The Z buttons: a small block with the chosen height drawn in red.
    nl, nr, fr, fl = (2, 9), (22, 9), (29, 2), (9, 2)
    for name, dz in (("program_zero_top.png", 0), ("program_zero_mid.png", 8), ("program_zero_bottom.png", 16)):
        shapes = oblique_block(nl, nr, fr, fl, 16, 1.2)
        shapes += outline([(nl[0], nl[1] + dz), (nr[0], nr[1] + dz), (fr[0], fr[1] + dz)], 2.2, PZ_MARK,
                          closed=False)
        picture(name, 32, 27, shapes)

    # The markers: an empty and a filled round button.
    c = MARKER / 2
    picture("rb_unchecked.png", MARKER, MARKER, [circle(c, c, 5.5, INK), circle(c, c, 4.3, WHITE)])
    picture("rb_checked.png", MARKER, MARKER,
            [circle(c, c, 5.5, INK), circle(c, c, 4.3, WHITE), circle(c, c, 2.8, CHECKED_DOT)])


def draw_maxdepth_stock(name, bottom):
    # The stock alone with the depth taken to its middle or to its bottom:
    # the band that may be cut is marked, the arrow runs from the top down.
    w, h = 192, 192
    top, base = 40, 168
    depth = base if bottom else (top + base) // 2
    shapes = [rect(20, top, 172, base, STOCK)]
    shapes.append(rect(20, top, 172, depth, (236, 222, 196, 255)))
    shapes += outline([(20, top), (172, top), (172, base), (20, base)], 4, INK)
    shapes += dashed(8, depth, 184, depth, 4, 8, ACCENT)
    shapes += arrow(96, top + 4, 96, depth - 4, 6, 16, ACCENT)
    picture(name, w, h, shapes)


# Machining-region buttons: a shape drawn over a stock square. The region
# kinds fill the shape with the part colour; the keep-out kinds fill it with
# the accent colour and cross it out. The small dots mark where the user
# clicks to draw the shape.
REGION_SIZE = 40


def region_picture(name, outline_points, clicks, keepout, circle_shape=None):
    s = REGION_SIZE
    shapes = [rect(2, 2, s - 3, s - 3, STOCK)]
    shapes += outline([(2, 2), (s - 3, 2), (s - 3, s - 3), (2, s - 3)], 1.5, INK)
    colour = ACCENT if keepout else PART
    if circle_shape:
        cx, cy, r = circle_shape
        shapes.append(circle(cx, cy, r, colour))
        shapes.append(ring(cx, cy, r, 2, INK))
    else:
        shapes.append(polygon(outline_points, colour))
        shapes += outline(outline_points, 2, INK)
    if keepout:
        shapes.append(line(9, 9, s - 10, s - 10, 2.5, INK))
        shapes.append(line(s - 10, 9, 9, s - 10, 2.5, INK))
    for x, y in clicks:
        shapes.append(circle(x, y, 3, INK))
        shapes.append(circle(x, y, 1.6, (255, 255, 255, 255)))
    picture(name, s, s, shapes)


def draw_regions():
    rect_pts = [(9, 11), (31, 11), (31, 29), (9, 29)]
    poly_pts = [(9, 28), (14, 9), (26, 13), (32, 24), (20, 32)]
    for keepout, prefix in ((False, "region"), (True, "exclude")):
        region_picture(prefix + "_rect_center_edge.png", rect_pts, [(20, 20), (31, 29)], keepout)
        region_picture(prefix + "_rect_edge_edge.png", rect_pts, [(9, 11), (31, 29)], keepout)
        region_picture(prefix + "_circle_center_edge.png", None, [(20, 20), (31, 20)], keepout,
                       circle_shape=(20, 20, 11))
        region_picture(prefix + "_polygon.png", poly_pts, poly_pts, keepout)


# The quick-flip pictures: 240 x 192, shown at a third of their size, so
# lines are drawn thick enough to survive the reduction.
FLIP_W, FLIP_H = 240, 192
GREY = (175, 178, 182, 255)


def block(x0, y0, w, h, d, colour, width=5):
    """A box in oblique view: front face at (x0, y0) of w x h, depth d up and right."""
    front = [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]
    top = [(x0, y0), (x0 + d, y0 - d), (x0 + w + d, y0 - d), (x0 + w, y0)]
    side = [(x0 + w, y0), (x0 + w + d, y0 - d), (x0 + w + d, y0 + h - d), (x0 + w, y0 + h)]
    shade = tuple(max(0, c - 30) for c in colour[:3]) + (255,)
    light = tuple(min(255, c + 20) for c in colour[:3]) + (255,)
    shapes = [polygon(front, colour), polygon(top, light), polygon(side, shade)]
    shapes += outline(front, width, INK) + outline(top, width, INK) + outline(side, width, INK)
    return shapes


def draw_stock_box():
    picture("stock_box.png", FLIP_W, FLIP_H, block(30, 80, 140, 80, 50, STOCK))


def draw_z_offset():
    # Side view: stock, the part inside it lifted off the stock's bottom, and
    # the dimension between the two bottoms.
    shapes = [rect(20, 30, 200, 170, STOCK)]
    shapes += outline([(20, 30), (200, 30), (200, 170), (20, 170)], 5, INK)
    part = [(50, 140), (50, 80), (80, 50), (140, 50), (170, 80), (170, 140)]
    shapes.append(polygon(part, PART))
    shapes += outline(part, 5, INK)
    shapes += dashed(170, 140, 232, 140, 4, 8, ACCENT)
    shapes += dashed(200, 170, 232, 170, 4, 8, ACCENT)
    shapes += arrow(220, 155, 220, 142, 4, 12, ACCENT)
    shapes += arrow(220, 155, 220, 168, 4, 12, ACCENT)
    picture("z_offset.png", FLIP_W, FLIP_H, shapes)


def draw_face_depth():
    # The stock block with the layer that facing removes shown grey on top.
    x0, y0, w, h, d = 30, 100, 140, 62, 50
    shapes = block(x0, y0, w, h, d, STOCK)
    shapes += block(x0, y0 - 22, w, 22, d, GREY)
    shapes += arrow(214, 46, 214, 30, 4, 12, ACCENT)
    shapes += arrow(214, 46, 214, 64, 4, 12, ACCENT)
    picture("face_depth.png", FLIP_W, FLIP_H, shapes)


def draw_edge_dimensions():
    # Top view: the grey border that the reference-edge cut removes around
    # the part area, with the distance marked on the left side.
    shapes = [rect(30, 20, 210, 172, GREY)]
    shapes += outline([(30, 20), (210, 20), (210, 172), (30, 172)], 5, INK)
    shapes.append(rect(62, 52, 178, 140, STOCK))
    shapes += outline([(62, 52), (178, 52), (178, 140), (62, 140)], 5, INK)
    part = [(90, 120), (90, 80), (110, 68), (140, 72), (152, 100), (130, 124)]
    shapes.append(polygon(part, PART))
    shapes += outline(part, 4, INK)
    shapes += arrow(46, 96, 32, 96, 4, 12, ACCENT)
    shapes += arrow(46, 96, 60, 96, 4, 12, ACCENT)
    picture("edge_dimensions.png", FLIP_W, FLIP_H, shapes)


# The job type pictures: 200 x 250 shown, drawn three times larger. A cutter
# comes down from above onto the block; a flip job turns the block over and
# cuts it again; a quick flip first faces the top and cuts reference edges.
JOB_W, JOB_H, JOB_SCALE = 200, 250, 3


def cutter(cx, tip_y, length=46):
    """A flat end mill pointing down, its tip at (cx, tip_y)."""
    shank = [(cx - 7, tip_y - length), (cx + 7, tip_y - length), (cx + 7, tip_y - length + 20),
             (cx - 7, tip_y - length + 20)]
    flutes = [(cx - 9, tip_y - length + 20), (cx + 9, tip_y - length + 20), (cx + 9, tip_y), (cx - 9, tip_y)]
    shapes = [polygon(shank, TOOL), polygon(flutes, GREY)]
    shapes += outline(shank, 2, INK) + outline(flutes, 2, INK)
    y = tip_y - length + 25
    while y + 6 < tip_y:
        shapes.append(line(cx - 8, y + 4, cx + 8, y, 2, INK))
        y += 7
    return shapes


def job_block(x0, y0, upside_down, faced=False):
    """The stock with the part's dome on top, or hanging below after a
    turn. `faced`: the faced layer and the reference edges shown grey."""
    w, h, d = 110, 34, 22
    shapes = block(x0, y0, w, h, d, STOCK, 2)
    if faced:
        shapes += block(x0, y0, w, 6, d, GREY, 2)
        shapes += [rect(x0 + 1, y0 + 7, x0 + 8, y0 + h - 1, GREY), line(x0 + 8, y0 + 7, x0 + 8, y0 + h, 2, INK)]
    cx = x0 + w / 2 + d / 2
    if upside_down:
        dome = [(cx - 30, y0 + h), (cx - 20, y0 + h + 14), (cx, y0 + h + 19), (cx + 20, y0 + h + 14),
                (cx + 30, y0 + h)]
    else:
        dome = [(cx - 30, y0 - d / 2), (cx - 20, y0 - d / 2 - 14), (cx, y0 - d / 2 - 19),
                (cx + 20, y0 - d / 2 - 14), (cx + 30, y0 - d / 2)]
    shapes.append(polygon(dome, PART))
    shapes += outline(dome, 2, INK, closed=False)
    return shapes


def turn_arrow(cx, cy, r):
    """Half a turn on the right, from the upper block down to the lower."""
    shapes = [ring(cx, cy, r, 4, ACCENT, lower_half=False)]
    shapes = [(lambda x, y, t=shapes[0][0]: x >= cx and t(x, y), ACCENT)]
    shapes.append(polygon([(cx - 2, cy + r - 8), (cx - 2, cy + r + 8), (cx - 14, cy + r)], ACCENT))
    return shapes


def draw_job_pictures():
    shapes = job_block(35, 150, False) + cutter(100, 96, 70) + arrow(150, 40, 150, 86, 4, 12, ACCENT)
    picture("job-3.png", JOB_W, JOB_H, shapes, JOB_SCALE)
    draw_flip_pictures()


def draw_flip_pictures():
    for name, faced in (("job-flip.png", False), ("job-quick-flip.png", True)):
        shapes = job_block(25, 86, False, faced) + cutter(90, 40, 38)
        shapes += job_block(25, 186, True, faced)
        shapes += turn_arrow(150, 146, 44)
        picture(name, JOB_W, JOB_H, shapes, JOB_SCALE)


# ---------------------------------------------------------------- samples

def write_fuzzydots():
    """A 256 x 256 grey-scale relief of soft round bumps, as a 24-bit BMP."""
    size = 256
    dots = []
    for j in range(4):
        for i in range(4):
            cx = 32 + i * 64 + (16 if j % 2 else 0)
            cy = 32 + j * 64
            dots.append((cx, cy, 14 + 3 * ((i + j) % 3)))
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            v = 0.0
            for cx, cy, r in dots:
                v += math.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * r * r))
            g = max(0, min(255, round(255 * min(1.0, v))))
            row += bytes([g, g, g])
        rows.append(bytes(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + size * size * 3, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, size * size * 3, 2835, 2835, 0, 0)
    with open(os.path.join(HERE, "Sample Files", "fuzzydots.bmp"), "wb") as f:
        f.write(header + info + b"".join(reversed(rows)))


def write_sample_part():
    """A closed binary STL in millimetres: a 48 x 32 mm plate with a dome and
    a shallow ripple on top, walls and a flat bottom."""
    nx, ny, step = 48, 32, 1.0

    def top(i, j):
        x, y = i * step, j * step
        dome = 10.0 * max(0.0, 1.0 - ((x - 16) ** 2 + (y - 16) ** 2) / 144.0)
        ripple = 1.5 * math.sin(x / 4.0) * math.cos(y / 5.0) if x > 28 else 0.0
        return 6.0 + dome + max(-2.0, ripple)

    tris = []

    def quad(a, b, c, d):
        tris.append((a, b, c))
        tris.append((a, c, d))

    for j in range(ny):
        for i in range(nx):
            p = lambda ii, jj: (ii * step, jj * step, top(ii, jj))
            quad(p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1))
    for i in range(nx):
        x0, x1 = i * step, (i + 1) * step
        quad((x0, 0, 0), (x1, 0, 0), (x1, 0, top(i + 1, 0)), (x0, 0, top(i, 0)))
        yb = ny * step
        quad((x1, yb, 0), (x0, yb, 0), (x0, yb, top(i, ny)), (x1, yb, top(i + 1, ny)))
    for j in range(ny):
        y0, y1 = j * step, (j + 1) * step
        xr = nx * step
        quad((xr, y0, 0), (xr, y1, 0), (xr, y1, top(nx, j + 1)), (xr, y0, top(nx, j)))
        quad((0, y1, 0), (0, y0, 0), (0, y0, top(0, j)), (0, y1, top(0, j + 1)))
    # The bottom as a fan of the border points, so it meets every wall edge.
    border = ([(i * step, 0.0) for i in range(nx + 1)] + [(nx * step, j * step) for j in range(1, ny + 1)]
              + [(i * step, ny * step) for i in range(nx - 1, -1, -1)] + [(0.0, j * step) for j in range(ny - 1, 0, -1)])
    centre = (nx * step / 2, ny * step / 2, 0.0)
    for k in range(len(border)):
        a, b = border[k], border[(k + 1) % len(border)]
        tris.append((centre, (b[0], b[1], 0.0), (a[0], a[1], 0.0)))

    def normal(t):
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = t
        ux, uy, uz = bx - ax, by - ay, bz - az
        vx, vy, vz = cx - ax, cy - ay, cz - az
        n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
        length = math.sqrt(sum(c * c for c in n)) or 1.0
        return tuple(c / length for c in n)

    out = bytearray(b"Tolvane sample part, millimetres".ljust(80, b" "))
    out += struct.pack("<I", len(tris))
    for t in tris:
        out += struct.pack("<3f", *normal(t))
        for v in t:
            out += struct.pack("<3f", *v)
        out += struct.pack("<H", 0)
    with open(os.path.join(HERE, "Sample Files", "samplerhino.stl"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "img"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "Sample Files"), exist_ok=True)
    draw_logo()
    draw_icon()
    draw_drill()
    draw_maxdepth()
    draw_tool_pictures()
    draw_program_zero()
    draw_maxdepth_stock("maxdepthmid.png", bottom=False)
    draw_maxdepth_stock("maxdepthbot.png", bottom=True)
    draw_regions()
    draw_stock_box()
    draw_z_offset()
    draw_face_depth()
    draw_edge_dimensions()
    draw_job_pictures()
    write_fuzzydots()
    write_sample_part()
