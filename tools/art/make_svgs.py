#!/usr/bin/env python3
"""Writes the SVG sources in assets/art/ and the manifest assets/art/sprites.tsv.

The SVGs are committed; the build only rasterizes them (tools/art/CMakeLists.txt) and does not
need Python. Run this after changing a drawing here:

    python3 tools/art/make_svgs.py            # writes into assets/art/
    python3 tools/art/make_svgs.py --check    # exits 1 if a committed SVG differs

A hand-edited SVG is fine too, but the next run of this script overwrites it: move the change
into the drawing code, or drop the sprite from SPRITES below and keep the file by hand.
"""

from __future__ import annotations

import argparse
import math
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder clean
import figures as fg  # noqa: E402
from pixel import (FONT_H, GOLD, GOLD_D, GOLD_L, GREY, GREY_D, GREY_L, GRN, GRN_D,  # noqa: E402
                   GRN_L, LIME,
                   LIME_D, LIME_L, MAG, MAG_D, MAG_L, NIGHT, NIGHT2, NIGHT3, OUT, PAIR, PLUM, RED,
                   RED_D, RED_L, SKY, SKY_D, SKY_L, WHITE, PixelLayer, Svg, fmt, mix, notch_rect, poly,
                   rect, text_layer, text_width)

U = 128  # pixels per world unit
CELL_P = U / 16  # art pixel of a cell sprite


# Building blocks ------------------------------------------------------------------------------
def label(text: str, colour: str, x: float, y: float, p: float, shadow: str | None = None,
          heavy: bool = False, outline: str | None = OUT, spacing: int = 1) -> str:
    """Pixel text with its top-left corner at (x, y), p pixels per font pixel."""
    parts = []
    if shadow:
        sh = text_layer(text, shadow, spacing, heavy)
        if outline:
            sh.outline(outline)
        parts.append(sh.svg(x + p, y + p, p))
    t = text_layer(text, colour, spacing, heavy)
    if outline:
        t.outline(outline)
    parts.append(t.svg(x, y, p))
    return "\n".join(parts)


def centred_label(text: str, colour: str, cx: float, cy: float, p: float, **kw) -> str:
    w = text_width(text, kw.get("spacing", 1), kw.get("heavy", False)) * p
    return label(text, colour, cx - w / 2, cy - FONT_H * p / 2, p, **kw)


def pixel_icon(rows: list[str], palette: dict[str, str], cx: float, cy: float, p: float,
               outline: str | None = OUT, mirror: bool = False) -> str:
    layer = PixelLayer()
    layer.blit(rows, palette, 0, 0, mirror)
    w = max(len(r) for r in rows)
    h = len(rows)
    if outline:
        layer.outline(outline)
    return layer.svg(cx - w * p / 2, cy - h * p / 2, p)


def frame(w: float, h: float, border: str, fill: str, s: float, m: float = 2.0,
          highlight: str | None = None) -> list[str]:
    """Pixel-cornered button or panel body: dark outline, neon border, fill, top highlight."""
    parts = [notch_rect(m, m, w - 2 * m, h - 2 * m, s, OUT),
             notch_rect(m + s * 0.75, m + s * 0.75, w - 2 * m - 1.5 * s, h - 2 * m - 1.5 * s, s, border),
             notch_rect(m + 1.75 * s, m + 1.75 * s, w - 2 * m - 3.5 * s, h - 2 * m - 3.5 * s, s * 0.75,
                        fill, steps=1)]
    if highlight:
        parts.append(rect(m + 2.75 * s, m + 2.5 * s, w - 2 * m - 5.5 * s, s * 0.5, highlight))
    return parts


def fit_p(text: str, avail_w: float, avail_h: float, heavy: bool, max_p: float) -> float:
    """Largest whole pixel size at which the text (plus outline and shadow) fits."""
    tw = text_width(text, 1, heavy) + 3
    th = FONT_H + 3
    return float(max(1, min(math.floor(avail_w / tw), math.floor(avail_h / th), int(max_p))))


def play_badge(cx: float, cy: float, size: float, base: str = WHITE) -> list[str]:
    """The "play advert" badge: a rounded box (white, or gold on an offer) with a magenta play
    triangle."""
    s = max(4.0, round(size / 9))
    parts = [notch_rect(cx - size / 2, cy - size / 2, size, size, s, OUT, steps=1),
             notch_rect(cx - size / 2 + s, cy - size / 2 + s, size - 2 * s, size - 2 * s, s, base, steps=1)]
    p = math.floor((size - 4 * s) / 7)
    parts.append(pixel_icon(fg.PLAY, {"#": MAG}, cx + p * 0.5, cy, p, outline=None))
    return parts


def padlock(cx: float, cy: float, size: float) -> str:
    p = math.floor(size / 13)
    return pixel_icon(fg.PADLOCK, fg.PADLOCK_PAL, cx, cy, p)


STATE_LOOK = {  # fill, text colour per unlock state
    "open": ("#1b0f36", WHITE),
    "ad": ("#0b0618", None),  # letters in the choice's light tone
    "lock": ("#25222e", GREY_L),
}


def button(name: str, wu: float, hu: float, text: str, colour: tuple[str, str, str], state: str = "open",
           p: float | None = None, sub: str | None = None) -> Svg:
    """A labelled button: open (neon), lock (grey with padlock) or ad (neon with a play badge)."""
    svg = Svg(wu, hu, name)
    main, light, dark = colour
    if state == "lock":
        main, light, dark = GREY, GREY_L, GREY_D
    fill, ink = STATE_LOOK[state]
    if state == "ad":
        # An offer, not a choice: the frame in the dark tone, the letters in the light one, and a
        # gold advert badge. It is drawn at full opacity, so it must not look chosen.
        main, ink = dark, light
    s = round(hu * U / 16)
    svg.add(*frame(svg.w, svg.h, main, fill, s, highlight=dark))
    inner_x0, inner_x1 = 3.5 * s, svg.w - 3.5 * s
    inner_y0, inner_y1 = 3.5 * s, svg.h - 3.5 * s
    shift = 0.0
    if state != "open":
        # the unlock badge sits like a sticker on the top-right corner, over the border
        badge = round(svg.h * 0.46)
        bx, by = svg.w - badge / 2 - 2, badge / 2 + 2
        stickers = play_badge(bx, by, badge, GOLD) if state == "ad" else [padlock(bx, by, badge * 1.05)]
        shift = -badge * 0.22
    aw, ah = inner_x1 - inner_x0, inner_y1 - inner_y0
    if sub:
        ah_main = ah * 0.66
        if p is None:
            p = fit_p(text, aw, ah_main, True, 12)
        ps = max(3.0, math.floor(p / 2))
        assert FONT_H * p + ps * 2 + FONT_H * ps <= ah, f"{name}: label too tall"
        total = FONT_H * p + ps * 2 + FONT_H * ps
        y0 = (svg.h - total) / 2
        cx = (inner_x0 + inner_x1) / 2 + shift
        svg.add(centred_label(text, ink, cx, y0 + FONT_H * p / 2, p, shadow=dark, heavy=True))
        svg.add(centred_label(sub, light if state != "lock" else GREY, cx,
                              y0 + FONT_H * p + ps * 2 + FONT_H * ps / 2, ps))
    elif text:
        if p is None:
            p = fit_p(text, aw, ah, True, 12)
        svg.add(centred_label(text, ink, (inner_x0 + inner_x1) / 2 + shift, svg.h / 2, p, shadow=dark,
                              heavy=True))
    if state != "open":
        svg.add(*stickers)
    return svg


def icon_button(name: str, wu: float, colour: tuple[str, str, str], icon: list[str],
                palette: dict[str, str], mirror: bool = False) -> Svg:
    svg = Svg(wu, wu, name)
    main, light, dark = colour
    s = round(wu * U / 16)
    svg.add(*frame(svg.w, svg.h, main, "#1b0f36", s, highlight=dark))
    inner = svg.w - 5 * s
    n = max(len(icon), max(len(r) for r in icon)) + 2
    p = math.floor(inner / n)
    svg.add(pixel_icon(icon, palette, svg.w / 2, svg.h / 2, p, mirror=mirror))
    return svg


def cell_sprite(name: str, layer: PixelLayer) -> Svg:
    return Svg(1, 1, name).add(layer.svg(0, 0, CELL_P))


# Boards ---------------------------------------------------------------------------------------
DIFF_COLOUR = {0: (GRN, GRN_L, GRN_D), 1: (SKY, SKY_L, SKY_D), 2: (RED, RED_L, RED_D)}
DIFF_NAME = {0: "EASY", 1: "NORMAL", 2: "HARD"}


def grid(d: int) -> Svg:
    """Board for difficulty d: 8 x 5 cells, column 1 at the right edge, entry zone columns 1..d+2."""
    svg = Svg(8, 5, f"GridSprite[{d}]")
    main, light, dark = DIFF_COLOUR[d]
    entry_cols = d + 2
    floor_w = (8 - entry_cols) * U
    ez = floor_w  # x where the entry zone starts
    # dance floor: two-tone checker, cell lines, small corner studs
    svg.add(rect(0, 0, svg.w, svg.h, NIGHT))
    for row in range(5):
        for col in range(8 - entry_cols):
            c = "#1d1040" if (row + col) % 2 == 0 else "#160c33"
            svg.add(rect(col * U + 4, row * U + 4, U - 8, U - 8, c))
    line = "#3d2a78"
    for col in range(1, 8 - entry_cols):
        svg.add(rect(col * U - 4, 0, 8, svg.h, line))
    for row in range(1, 5):
        svg.add(rect(0, row * U - 4, floor_w, 8, line))
    for row in range(6):
        for col in range(8 - entry_cols + 1):
            svg.add(rect(col * U - 8, row * U - 8, 16, 16, "#5b46a8"))
    # guitar cell: row 3, column 8 (the left edge): a faint gold spot ring
    gx, gy = 0, 2 * U
    ring = PixelLayer()
    for i in range(16):
        for j in range(16):
            r = math.hypot(i - 7.5, j - 7.5)
            if 5.6 <= r <= 6.6:
                ring.put(i, j, "#5a4320")
    svg.add(ring.svg(gx, gy, CELL_P))
    # entry zone: darker, hatched, arrows pointing left
    svg.add(rect(ez, 0, svg.w - ez, svg.h, "#07040f"))
    hatch = PixelLayer()
    hp = 16
    cols_px = int((svg.w - ez) / hp)
    for j in range(int(svg.h / hp)):
        for i in range(cols_px):
            if (i + j) % 6 in (0, 1):
                hatch.put(i, j, "#1a1230")
    svg.add(hatch.svg(ez, 0, hp))
    for row in range(5):
        for col in range(entry_cols):
            cx = ez + col * U + U / 2
            cy = row * U + U / 2
            svg.add(pixel_icon(fg.rotate(fg.ARROW_UP, 3), {"#": mix(dark, NIGHT, 0.35)}, cx, cy, 5, outline=None))
    for row in range(1, 5):
        for k in range(entry_cols * 4):
            svg.add(rect(ez + k * 32 + 8, row * U - 2, 16, 4, "#2e2450"))
    for col in range(1, entry_cols):
        for k in range(20):
            svg.add(rect(ez + col * U - 2, k * 32 + 8, 4, 16, "#2e2450"))
    # the line the figure may not cross, in the difficulty colour, with a dashed glow
    svg.add(rect(ez - 6, 0, 12, svg.h, main))
    for k in range(10):
        svg.add(rect(ez - 14, k * 64 + 16, 4, 32, light))
        svg.add(rect(ez + 10, k * 64 + 16, 4, 32, light))
    # outer frame
    svg.add(rect(0, 0, svg.w, 6, main), rect(0, svg.h - 6, svg.w, 6, main),
            rect(0, 0, 6, svg.h, main), rect(svg.w - 6, 0, 6, svg.h, main))
    return svg


# Gauge ----------------------------------------------------------------------------------------
def gauge(name: str, border: str, fill: str = "#160c33") -> Svg:
    svg = Svg(0.8, 0.8, name)
    svg.add(*frame(svg.w, svg.h, border, fill, 6, m=1))
    return svg


def gauge_icon(kind: int) -> Svg:
    main, light, dark = PAIR[kind]
    svg = gauge(f"GaugeSprite[{kind}]", main)
    p = 4.5
    svg.add(fg.enemy(kind).svg(svg.w / 2 - 8 * p, svg.h / 2 - 8 * p, p))
    return svg


# Big pictures ---------------------------------------------------------------------------------
LOGO = {
    "Z": ["########", "########", ".....###", "....###.", "...###..", "..###...", ".###....",
          "########", "########"],
    "O": [".######.", "########", "###..###", "###..###", "###..###", "###..###", "###..###",
          "########", ".######."],
    "K": ["###..###", "###.###.", "######..", "#####...", "#####...", "######..", "###.###.",
          "###..###", "###..###"],
    "I": ["######", "######", "..##..", "..##..", "..##..", "..##..", "..##..", "######", "######"],
}


LOGO_GAP = 3


def logo(word: str, x: float, y: float, p: float, face: str, shade: str, depth: str, glow: str) -> str:
    """Chunky pixel letters: a face with a flat lower band, a two-pixel extrusion, a dark outline
    and a neon ring around the whole word."""
    face_l = PixelLayer()
    cx = 0
    for ch in word:
        rows = LOGO[ch]
        face_l.blit(rows, {"#": face}, cx, 0)
        cx += len(rows[0]) + LOGO_GAP
    for (i, j) in list(face_l.cells):
        if j >= 7:
            face_l.cells[(i, j)] = shade
    word_l = PixelLayer()
    for (i, j) in face_l.cells:
        word_l.put(i + 1, j + 1, depth)
    word_l.merge(face_l)
    word_l.outline(OUT)
    word_l.fill_holes(OUT)
    word_l.outline(glow)
    return word_l.svg(x, y, p)


def logo_width(word: str) -> int:
    """Width in logo pixels, with the extrusion and the two rings."""
    return sum(len(LOGO[ch][0]) + LOGO_GAP for ch in word) - LOGO_GAP + 1 + 4


def stage_base(svg: Svg, beams: list[tuple[float, str]], floor: str, calm_bottom: bool = True) -> None:
    """Night-club backdrop: dark wall, flat light beams from the rig, speaker stacks, stage floor."""
    w, h = svg.w, svg.h
    svg.add(rect(0, 0, w, h, NIGHT))
    # wall panels
    for k in range(16):
        svg.add(rect(k * U + 60, 0, 8, h * 0.75, NIGHT2))
    # beams from the lighting rig
    for x_frac, colour in beams:
        x = w * x_frac
        svg.add(poly([(x - 16, 64), (x + 16, 64), (x + 260, h * 0.75), (x - 260, h * 0.75)], colour,
                     ' opacity="0.22"'))
    # rig bar and lamps
    svg.add(rect(0, 32, w, 24, "#2a2140"), rect(0, 56, w, 8, OUT))
    for x_frac, colour in beams:
        x = w * x_frac
        svg.add(notch_rect(x - 32, 40, 64, 48, 8, OUT), notch_rect(x - 24, 48, 48, 32, 8, colour))
    # stage floor: the lower quarter stays calm
    svg.add(rect(0, h * 0.75, w, h * 0.25, floor), rect(0, h * 0.75, w, 12, PLUM),
            rect(0, h * 0.75 + 12, w, 6, OUT))
    if not calm_bottom:
        for k in range(0, 16, 2):
            svg.add(rect(k * U, h * 0.75 + 18, U, h * 0.25, NIGHT2))


def speaker(x: float, y: float, w: float, h: float, accent: str) -> list[str]:
    parts = [notch_rect(x, y, w, h, 8, OUT), rect(x + 8, y + 8, w - 16, h - 16, "#1a1428")]
    for k, frac in enumerate((0.28, 0.7)):
        cy = y + h * frac
        r = min(w, h) * 0.22 if k else min(w, h) * 0.14
        cone = PixelLayer()
        n = int(r / 8)
        for i in range(-n, n + 1):
            for j in range(-n, n + 1):
                d = math.hypot(i, j)
                if d <= n:
                    cone.put(i, j, OUT if d > n - 1 else ("#3a3352" if d > n / 2 else accent))
        parts.append(cone.svg(x + w / 2, cy, 8))
    return parts


def title(name: str, gold: bool) -> Svg:
    """Title picture: the logo over a club stage, the figure on the left facing a parade of
    enemies coming in from the right. The lower quarter stays calm for the blinking label."""
    svg = Svg(16, 9, name)
    if gold:
        beams = [(0.12, GOLD), (0.3, GOLD_L), (0.5, GOLD), (0.7, GOLD_L), (0.88, GOLD)]
    else:
        beams = [(0.12, MAG), (0.3, SKY), (0.5, LIME), (0.7, RED), (0.88, GRN)]
    stage_base(svg, beams, "#120a24")
    floor_y = svg.h * 0.75
    for x in (24, svg.w - 24 - 176):
        svg.add(*speaker(x, floor_y - 352, 176, 352, GOLD if gold else MAG))
    if gold:  # confetti in the air
        conf = [(230, 300, GOLD), (420, 170, MAG), (1650, 160, GOLD_L), (1820, 330, SKY), (700, 90, LIME),
                (1380, 100, GOLD), (1550, 420, MAG), (520, 430, GOLD_L), (1900, 120, GOLD), (130, 140, SKY)]
        for (cx, cy, c) in conf:
            svg.add(rect(cx, cy, 16, 24, c), rect(cx + 16, cy + 8, 8, 8, c))
    # logo, centred at the top
    p = 26
    lw = logo_width("ZOKI") * p
    lx = round((svg.w - lw) / 2 / p) * p
    ly = 150  # below the test banner's place at the top centre
    if gold:
        svg.add(logo("ZOKI", lx, ly, p, GOLD_L, GOLD, GOLD_D, MAG))
    else:
        svg.add(logo("ZOKI", lx, ly, p, WHITE, "#d8d0ff", MAG, SKY))
    sub_y = ly + 14 * p + 30
    if gold:
        svg.add(centred_label("ENCORE", GOLD_L, svg.w / 2, sub_y, 11, shadow=MAG, heavy=True, spacing=2))
    else:
        svg.add(centred_label("DANCE AND DODGE", SKY_L, svg.w / 2, sub_y, 8, shadow=MAG_D, heavy=True, spacing=2))
    # the figure on the left, standing on the stage, with notes around it
    zp = 20
    zx, zy = 300, floor_y - 15 * zp
    svg.add(fg.zoki(rare=gold, fallen=False).svg(zx, zy, zp))
    note = ["..####", "..#..#", "..#..#", "..#..#", "###.##", "######", ".##..."]
    for (nx, ny, c) in ((zx - 50, zy + 40, SKY), (zx + 370, zy + 50, LIME), (zx + 400, zy + 210, MAG)):
        svg.add(pixel_icon(note, {"#": GOLD if gold else c}, nx, ny, 9))
    # the parade: the five kinds of one half of the pairs, walking left towards the figure
    marchers = [6, 7, 8, 9, 10] if gold else [1, 2, 3, 4, 5]
    ep = 9
    for k, kind in enumerate(marchers):
        svg.add(fg.enemy(kind).svg(880 + k * 176, floor_y - 15 * ep + (0 if k % 2 else -24), ep))
    for (sx, sy) in ((300, 980), (1740, 1040), (980, 1100)):
        svg.add(pixel_icon([".#.", "###", ".#."], {"#": GOLD_D if gold else PLUM}, sx, sy, 8, outline=None))
    return svg


# The backdrops are 24 x 13.5 units: centred on the 16:9 view (17.78 x 10 units) they cover every
# screen from 4:3 (17.78 x 13.33) to 21:9 (23.33 x 10). Heights below are world units from the
# view's centre, so the parts line up with the 16:9 pictures drawn over them.
BACK_W, BACK_H = 24, 13.5


def back_y(world_y: float) -> float:
    """Pixel row of a world height in a backdrop."""
    return (BACK_H / 2 - world_y) * U


class HalfSvg(Svg):
    """A backdrop drawn in full-size coordinates and kept at half the density (64 pixels a unit):
    the game draws it at BACK_W x BACK_H units, scaled up. Flat, dim shapes lose nothing, and the
    picture takes a quarter of the memory (the pair of backdrops would otherwise be the largest
    pictures of the game by far)."""

    def __init__(self, title: str) -> None:
        super().__init__(BACK_W / 2, BACK_H / 2, title)
        self.w, self.h = BACK_W * U, BACK_H * U  # the drawing's own coordinates

    def render(self) -> str:
        inner = "\n".join(self.parts)
        hw, hh = fmt(self.w / 2), fmt(self.h / 2)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{hw}" height="{hh}" '
                f'viewBox="0 0 {hw} {hh}" shape-rendering="crispEdges">\n'
                f"<title>{self.title}</title>\n<g transform=\"scale(0.5)\">\n{inner}\n</g>\n</svg>\n")


def stage_background() -> Svg:
    svg = HalfSvg("StageBackground")
    w, h = svg.w, svg.h
    svg.add(rect(0, 0, w, h, NIGHT))
    for k in range(BACK_W):
        svg.add(rect(k * U + 60, 0, 8, h, NIGHT2))
    rig = back_y(5.0)
    floor = back_y(-4.17)
    for x_frac, colour in ((0.05, RED), (0.22, MAG), (0.4, SKY), (0.6, LIME), (0.78, GRN), (0.95, SKY)):
        x = w * x_frac
        svg.add(poly([(x - 12, rig), (x + 12, rig), (x + 260, floor), (x - 260, floor)], colour, ' opacity="0.07"'))
    # the lighting rig along the top of the 16:9 view, and a dark ceiling above it
    svg.add(rect(0, 0, w, rig, "#0a0518"), rect(0, rig, w, 40, "#1d1631"), rect(0, rig + 40, w, 8, OUT))
    for x_frac, colour in ((0.05, RED), (0.22, MAG), (0.4, SKY), (0.6, LIME), (0.78, GRN), (0.95, SKY)):
        x = w * x_frac
        svg.add(notch_rect(x - 24, rig + 16, 48, 40, 8, OUT), notch_rect(x - 16, rig + 24, 32, 24, 8, colour,
                                                                          extra=' opacity="0.6"'))
    # the stage floor from the bottom of the 16:9 view down
    svg.add(rect(0, floor, w, h - floor, "#120a24"), rect(0, floor, w, 8, PLUM))
    for k in range(0, BACK_W, 2):
        svg.add(rect(k * U, floor + 120, U, h - floor - 120, "#0f0820"))
    return svg


def title_backdrop() -> Svg:
    """What lies around the title picture on a screen of another shape: its wall, rig and floor
    carried on, without the logo and the figures."""
    svg = HalfSvg("TitleBackdrop")
    w, h = svg.w, svg.h
    svg.add(rect(0, 0, w, h, NIGHT))
    for k in range(BACK_W):
        svg.add(rect(k * U + 60, 0, 8, h, NIGHT2))
    # the title's rig bar is 32..64 of its 1152 rows, its floor at three quarters: world heights
    rig_top, rig_bottom = back_y(5.0 - 32 / 115.2), back_y(5.0 - 56 / 115.2)
    floor = back_y(-2.5)
    svg.add(rect(0, 0, w, rig_top, "#0a0518"), rect(0, rig_top, w, rig_bottom - rig_top, "#2a2140"),
            rect(0, rig_bottom, w, 8, OUT))
    for x_frac, colour in ((0.03, GRN), (0.97, MAG)):
        x = w * x_frac
        svg.add(notch_rect(x - 32, rig_top + 8, 64, 48, 8, OUT), notch_rect(x - 24, rig_top + 16, 48, 32, 8, colour))
    svg.add(rect(0, floor, w, h - floor, "#120a24"), rect(0, floor, w, 12, PLUM), rect(0, floor + 12, w, 6, OUT))
    return svg


def chosen_marker(name: str, wu: float, hu: float) -> Svg:
    """Brackets at the corners of the chosen button, and a small pointer above it."""
    svg = Svg(wu, hu, name)
    arm, t = 40, 14  # bracket arm length and thickness, in pixels
    for (x, y, dx, dy) in ((0, 0, 1, 1), (svg.w, 0, -1, 1), (0, svg.h, 1, -1), (svg.w, svg.h, -1, -1)):
        x0 = x if dx > 0 else x - arm
        y0 = y if dy > 0 else y - t
        svg.add(rect(x0, y0, arm, t, OUT))
        x1 = x if dx > 0 else x - t
        y1 = y if dy > 0 else y - arm
        svg.add(rect(x1, y1, t, arm, OUT))
        svg.add(rect(x0 + (3 if dx > 0 else 0), y0 + 3, arm - 3, t - 6, WHITE))
        svg.add(rect(x1 + 3, y1 + (3 if dy > 0 else 0), t - 6, arm - 3, WHITE))
    return svg


def burst() -> Svg:
    """The pickup's burst: rays and sparkles in gold and white around an empty centre."""
    svg = Svg(2.4, 2.4, "BurstSprite")
    layer = PixelLayer()
    n = 24
    for i in range(n):
        for j in range(n):
            dx, dy = i - n / 2 + 0.5, j - n / 2 + 0.5
            r = math.hypot(dx, dy)
            ang = math.atan2(dy, dx)
            ray = abs(math.sin(4 * ang)) > 0.92
            if 7 <= r <= 11.5 and ray:
                layer.put(i, j, WHITE if r < 9.5 else GOLD)
            elif 5.5 <= r <= 6.5 and not ray:
                layer.put(i, j, GOLD_L)
    svg.add(layer.svg(0, 0, svg.w / n))
    return svg


def loading(name: str, variant: int) -> Svg:
    svg = Svg(16, 9, name)
    w, h = svg.w, svg.h
    svg.add(rect(0, 0, w, h, NIGHT))
    if variant == 1:
        # Zoki dancing in a spotlight on the left and the right, notes around
        for k in range(0, 16):
            svg.add(rect(k * U + 60, 0, 8, h, NIGHT2))
        for side, (cx, rare) in enumerate(((w * 0.16, False), (w * 0.84, False))):
            svg.add(poly([(cx - 30, 0), (cx + 30, 0), (cx + 240, h * 0.85), (cx - 240, h * 0.85)], MAG if side
                         else SKY, ' opacity="0.25"'))
            spot = PixelLayer()
            for i in range(-15, 16):
                for j in range(-3, 4):
                    if (i / 15) ** 2 + (j / 3.5) ** 2 <= 1:
                        spot.put(i, j, PLUM)
            svg.add(spot.svg(cx, h * 0.9, 12))
            z = fg.zoki(rare, False)
            zl = PixelLayer()
            zl.merge(z)
            if side:  # the second one is mid-hop and mirrored
                mirrored = PixelLayer()
                for (i, j), c in zl.cells.items():
                    mirrored.put(15 - i, j, c)
                zl = mirrored
            zp = 14
            svg.add(zl.svg(cx - 8 * zp, h * 0.9 - 15 * zp - (48 if side else 0), zp))
        note = ["..####", "..#..#", "..#..#", "..#..#", "###.##", "######", ".##..."]
        for (nx, ny, c) in ((w * 0.06, 200, LIME), (w * 0.27, 150, MAG), (w * 0.73, 220, GRN),
                            (w * 0.95, 130, RED), (w * 0.3, 900, SKY), (w * 0.68, 980, LIME),
                            (w * 0.45, 1020, MAG), (w * 0.56, 880, GRN)):
            svg.add(pixel_icon(note, {"#": c}, nx, ny, 10))
    else:
        # an equalizer: bars in the five pair colours along the top and the bottom
        colours = [MAG, SKY, LIME, RED, GRN]
        heights = [3, 6, 4, 8, 5, 7, 2, 6, 8, 4, 5, 7, 3, 6, 4, 8, 5, 3, 7, 4, 6, 2, 5, 8, 3, 6, 7, 4, 5, 3, 6, 8]
        bw = w / 32
        for k, hgt in enumerate(heights):
            c = colours[(k // 2) % 5]
            for seg in range(hgt):
                y = h - 40 - (seg + 1) * 36
                svg.add(rect(k * bw + 8, y, bw - 16, 28, c if seg < hgt - 1 else WHITE))
            top = heights[(k + 7) % len(heights)] // 2
            for seg in range(top):
                svg.add(rect(k * bw + 8, 40 + seg * 36, bw - 16, 28, c, ' opacity="0.55"'))
        svg.add(rect(0, h - 36, w, 8, PLUM))
    # the centre stays calm: a dark band with the words
    bh = 300
    svg.add(rect(0, h / 2 - bh / 2, w, bh, "#0a0518"), rect(0, h / 2 - bh / 2, w, 8, MAG),
            rect(0, h / 2 + bh / 2 - 8, w, 8, SKY))
    svg.add(centred_label("NOW LOADING", WHITE, w / 2, h / 2 - 10, 16, shadow=MAG, heavy=True, spacing=2))
    for k in range(3):
        svg.add(notch_rect(w / 2 - 72 + k * 56, h / 2 + 90, 32, 32, 8, [MAG, SKY, LIME][k]))
    return svg


def panel(name: str, wu: float, hu: float, border: str, light: str, corner: str, band: float = 1.0) -> Svg:
    """A panel: the frame, a title band `band` units high along the top, and an inner hairline
    frame around the content below it, with pixel studs at its corners."""
    svg = Svg(wu, hu, name)
    s = 16
    svg.add(*frame(svg.w, svg.h, border, "#120a26", s, m=2))
    inset = 5 * s
    top = band * U
    svg.add(rect(inset, top, svg.w - 2 * inset, 4, PLUM), rect(inset, svg.h - inset - 4, svg.w - 2 * inset, 4, PLUM),
            rect(inset, top, 4, svg.h - inset - top, PLUM), rect(svg.w - inset - 4, top, 4, svg.h - inset - top, PLUM))
    star = [".#.", "###", ".#."]
    for (x, y) in ((inset, top), (svg.w - inset, top), (inset, svg.h - inset), (svg.w - inset, svg.h - inset)):
        svg.add(pixel_icon(star, {"#": corner}, x, y, 8))
    svg.add(rect(svg.w / 2 - 120, 2 + 0.75 * s, 240, s, light))
    return svg


def slider_track() -> Svg:
    svg = Svg(6, 0.3, "SliderTrackSprite")
    s = 6
    svg.add(notch_rect(0, 0, svg.w, svg.h, s, OUT), notch_rect(s, s, svg.w - 2 * s, svg.h - 2 * s, s * 0.5,
                                                               "#2a1f4a", steps=1))
    for k in range(1, 10):
        svg.add(rect(k * svg.w / 10 - 2, 2 * s, 4, svg.h - 4 * s, "#3d2f66"))
    return svg


def slider_fill() -> Svg:
    svg = Svg(6, 0.3, "SliderFillSprite")
    s = 6
    svg.add(notch_rect(0, 0, svg.w, svg.h, s, OUT), notch_rect(s, s, svg.w - 2 * s, svg.h - 2 * s, s * 0.5,
                                                               SKY, steps=1))
    svg.add(rect(2 * s, s + 2, svg.w - 4 * s, 6, SKY_L))
    return svg


def slider_handle() -> Svg:
    svg = Svg(0.6, 0.6, "SliderHandleSprite")
    svg.add(pixel_icon(fg.KNOB, {"#": OUT, "W": WHITE, "M": MAG, "L": MAG_L}, svg.w / 2, svg.h / 2,
                       svg.w / len(fg.KNOB), outline=None))
    return svg


def box_sprite() -> Svg:
    """The cell flash, white so the game can tint it: a bright ring with a faint wash inside, so
    the walker on the cell still stands out in its own colour."""
    svg = Svg(1, 1, "BoxSprite")
    svg.add(notch_rect(4, 4, U - 8, U - 8, 8, WHITE, extra=' opacity="0.22"'))
    ring = 12
    svg.add(rect(12, 4, U - 24, ring, WHITE), rect(12, U - 4 - ring, U - 24, ring, WHITE),
            rect(4, 12, ring, U - 24, WHITE), rect(U - 4 - ring, 12, ring, U - 24, WHITE))
    return svg


def arrow(name: str, turns: int) -> Svg:
    svg = Svg(1.4, 1.4, name)
    s = 10
    svg.add(*frame(svg.w, svg.h, SKY, "#1b0f36", s, highlight=SKY_D))
    svg.add(pixel_icon(fg.rotate(fg.ARROW_UP, turns), {"#": WHITE}, svg.w / 2, svg.h / 2, 8))
    return svg


def hand(name: str, which: str) -> Svg:
    svg = Svg(1.2, 1.2, name)
    s = round(1.2 * U / 16)
    svg.add(*frame(svg.w, svg.h, MAG, "#1b0f36", s, highlight=MAG_D))
    pal = {"#": WHITE}
    if which == "both":
        p = 4
        svg.add(pixel_icon(fg.HAND_R, pal, svg.w / 2 - 30, svg.h / 2 + 2, p, mirror=True))
        svg.add(pixel_icon(fg.HAND_R, pal, svg.w / 2 + 30, svg.h / 2 + 2, p))
    else:
        p = 6
        svg.add(pixel_icon(fg.HAND_R, pal, svg.w / 2 - (6 if which == "R" else -6), svg.h / 2 + 4, p,
                           mirror=(which == "L")))
        lp = 4
        tx = svg.w - 3 * s - 6 * lp if which == "R" else 3 * s
        svg.add(label(which, LIME, tx, 3 * s, lp))
    return svg


# The sprite table: name -> (file stem, width units, height units, builder) -------------------
def sprites() -> list[tuple[str, str, float, float, object]]:
    diff_p = None
    t: list[tuple[str, str, float, float, object]] = []

    def add(name: str, stem: str, wu: float, hu: float, build) -> None:
        t.append((name, stem, wu, hu, build))

    add("TitleSprite", "TitleSprite", 16, 9, lambda: title("TitleSprite", False))
    add("Title2Sprite", "Title2Sprite", 16, 9, lambda: title("Title2Sprite", True))
    add("ZokiSprite", "ZokiSprite", 1, 1, lambda: cell_sprite("ZokiSprite", fg.zoki(False, False)))
    add("ZokiR", "ZokiR", 1, 1, lambda: cell_sprite("ZokiR", fg.zoki(True, False)))
    add("ZokiGameover", "ZokiGameover", 1, 1, lambda: cell_sprite("ZokiGameover", fg.zoki(False, True)))
    add("ZokiRGameover", "ZokiRGameover", 1, 1, lambda: cell_sprite("ZokiRGameover", fg.zoki(True, True)))
    for k in range(1, 11):
        add(f"Enemy{k}", f"Enemy{k}", 1, 1, (lambda k=k: cell_sprite(f"Enemy{k}", fg.enemy(k))))
    add("GuitarSprite", "GuitarSprite", 1, 1,
        lambda: cell_sprite("GuitarSprite", fg.cell_layer(fg.GUITAR, fg.GUITAR_PAL)))
    add("BoxSprite", "BoxSprite", 1, 1, box_sprite)
    for d in range(3):
        add(f"GridSprite[{d}]", f"GridSprite_{d}", 8, 5, (lambda d=d: grid(d)))
    add("GaugeSprite[0]", "GaugeSprite_0", 0.8, 0.8, lambda: gauge("GaugeSprite[0]", PLUM, "#0f0824"))
    for k in range(1, 11):
        add(f"GaugeSprite[{k}]", f"GaugeSprite_{k}", 0.8, 0.8, (lambda k=k: gauge_icon(k)))

    def gauge_extra() -> Svg:
        svg = gauge("GaugeExtraSprite", WHITE, "#0f0824")
        svg.add(centred_label("?", WHITE, svg.w / 2, svg.h / 2, 7, shadow=MAG, heavy=True))
        return svg

    add("GaugeExtraSprite", "GaugeExtraSprite", 0.8, 0.8, gauge_extra)

    # difficulty buttons share one label size so that the three read as a set
    diff_p = 5.0
    for d, stem in enumerate(("Easy", "Normal", "Hard")):
        col = DIFF_COLOUR[d]
        add(f"{stem}Sprite", f"{stem}Sprite", 2.4, 0.9,
            (lambda d=d, stem=stem, col=col: button(f"{stem}Sprite", 2.4, 0.9, DIFF_NAME[d], col, "open", diff_p)))
        add(f"{stem}_Lock", f"{stem}_Lock", 2.4, 0.9,
            (lambda d=d, stem=stem, col=col: button(f"{stem}_Lock", 2.4, 0.9, DIFF_NAME[d], col, "lock", diff_p)))
        add(f"{stem}_Ad", f"{stem}_Ad", 2.4, 0.9,
            (lambda d=d, stem=stem, col=col: button(f"{stem}_Ad", 2.4, 0.9, DIFF_NAME[d], col, "ad", diff_p)))

    tempo_colour = {120: (LIME, LIME_L, LIME_D), 140: (MAG, MAG_L, MAG_D), 180: (RED, RED_L, RED_D)}
    bpm_p = 5.0
    for bpm in (120, 140, 180):
        col = tempo_colour[bpm]
        add(f"BPM{bpm}Sprite", f"BPM{bpm}Sprite", 1.6, 0.9,
            (lambda bpm=bpm, col=col: button(f"BPM{bpm}Sprite", 1.6, 0.9, str(bpm), col, "open", bpm_p, "BPM")))
        if bpm != 120:
            add(f"BPM{bpm}_Lock", f"BPM{bpm}_Lock", 1.6, 0.9,
                (lambda bpm=bpm, col=col: button(f"BPM{bpm}_Lock", 1.6, 0.9, str(bpm), col, "lock", bpm_p, "BPM")))
            add(f"BPM{bpm}_Ad", f"BPM{bpm}_Ad", 1.6, 0.9,
                (lambda bpm=bpm, col=col: button(f"BPM{bpm}_Ad", 1.6, 0.9, str(bpm), col, "ad", bpm_p, "BPM")))

    add("RightHandSprite", "RightHandSprite", 1.2, 1.2, lambda: hand("RightHandSprite", "R"))
    add("LeftHandSprite", "LeftHandSprite", 1.2, 1.2, lambda: hand("LeftHandSprite", "L"))
    add("BothHandSprite", "BothHandSprite", 1.2, 1.2, lambda: hand("BothHandSprite", "both"))
    for nm, turns in (("ArrowUp", 0), ("ArrowRight", 1), ("ArrowDown", 2), ("ArrowLeft", 3)):
        add(nm, nm, 1.4, 1.4, (lambda nm=nm, turns=turns: arrow(nm, turns)))

    add("StartButtonSprite", "StartButtonSprite", 3, 1.1,
        lambda: button("StartButtonSprite", 3, 1.1, "START", (LIME, LIME_L, LIME_D)))
    add("RetryButtonSprite", "RetryButtonSprite", 3, 1.1,
        lambda: button("RetryButtonSprite", 3, 1.1, "RETRY", (MAG, MAG_L, MAG_D)))

    def share_icon() -> list[str]:
        layer = [["."] * 13 for _ in range(13)]

        def dot(cx: int, cy: int) -> None:
            for j in range(cy - 2, cy + 3):
                for i in range(cx - 2, cx + 3):
                    if abs(i - cx) + abs(j - cy) <= 3:
                        layer[j][i] = "#"

        def line(x0: int, y0: int, x1: int, y1: int) -> None:
            n = max(abs(x1 - x0), abs(y1 - y0))
            for k in range(n + 1):
                x = round(x0 + (x1 - x0) * k / n)
                y = round(y0 + (y1 - y0) * k / n)
                layer[y][x] = "#"
                if y + 1 < 13:
                    layer[y + 1][x] = "#"
        line(2, 6, 10, 2)
        line(2, 6, 10, 10)
        dot(10, 2)
        dot(2, 6)
        dot(10, 10)
        return ["".join(r) for r in layer]

    add("TweetButtonSprite", "TweetButtonSprite", 1.1, 1.1,
        lambda: icon_button("TweetButtonSprite", 1.1, (SKY, SKY_L, SKY_D), share_icon(), {"#": WHITE}))
    add("RankingButtonSprite", "RankingButtonSprite", 1.1, 1.1,
        lambda: icon_button("RankingButtonSprite", 1.1, (GOLD, GOLD_L, GOLD_D), fg.TROPHY,
                            {"#": GOLD, "L": GOLD_L, "D": GOLD_D}))
    add("SettingButtonSprite", "SettingButtonSprite", 1.1, 1.1,
        lambda: icon_button("SettingButtonSprite", 1.1, (SKY, SKY_L, SKY_D), fg.GEAR, {"#": WHITE}))
    add("CreditButtonSprite", "CreditButtonSprite", 1.1, 1.1,
        lambda: icon_button("CreditButtonSprite", 1.1, (MAG, MAG_L, MAG_D), fg.STAR, {"#": GOLD}))
    add("PrivacyPolicyButtonSprite", "PrivacyPolicyButtonSprite", 1.1, 1.1,
        lambda: icon_button("PrivacyPolicyButtonSprite", 1.1, (GRN, GRN_L, GRN_D), fg.SHIELD,
                            {"#": GRN, "L": GRN_L, "W": WHITE}))
    add("CloseButtonSprite", "CloseButtonSprite", 0.8, 0.8,
        lambda: icon_button("CloseButtonSprite", 0.8, (RED, RED_L, RED_D), fg.CROSS, {"#": WHITE}))
    add("YesButtonSprite", "YesButtonSprite", 2, 0.9,
        lambda: button("YesButtonSprite", 2, 0.9, "YES", (GRN, GRN_L, GRN_D)))
    add("NoButtonSprite", "NoButtonSprite", 2, 0.9,
        lambda: button("NoButtonSprite", 2, 0.9, "NO", (RED, RED_L, RED_D)))
    add("SmallButtonSprite", "SmallButtonSprite", 2.4, 0.8,
        lambda: button("SmallButtonSprite", 2.4, 0.8, "", (SKY, SKY_L, SKY_D)))
    add("PanelSprite", "PanelSprite", 10, 6.5, lambda: panel("PanelSprite", 10, 6.5, MAG, MAG_L, SKY))
    add("ResultPanelSprite", "ResultPanelSprite", 6.8, 3.4,
        lambda: panel("ResultPanelSprite", 6.8, 3.4, LIME, LIME_L, GOLD, band=0.8))
    add("ChosenMarkerWide", "ChosenMarkerWide", 2.8, 1.3, lambda: chosen_marker("ChosenMarkerWide", 2.8, 1.3))
    add("ChosenMarkerNarrow", "ChosenMarkerNarrow", 2.0, 1.3, lambda: chosen_marker("ChosenMarkerNarrow", 2.0, 1.3))
    add("BurstSprite", "BurstSprite", 2.4, 2.4, burst)
    add("SliderTrackSprite", "SliderTrackSprite", 6, 0.3, slider_track)
    add("SliderFillSprite", "SliderFillSprite", 6, 0.3, slider_fill)
    add("SliderHandleSprite", "SliderHandleSprite", 0.6, 0.6, slider_handle)
    add("Loading1", "Loading1", 16, 9, lambda: loading("Loading1", 1))
    add("Loading2", "Loading2", 16, 9, lambda: loading("Loading2", 2))
    add("StageBackground", "StageBackground", BACK_W / 2, BACK_H / 2, stage_background)
    add("TitleBackdrop", "TitleBackdrop", BACK_W / 2, BACK_H / 2, title_backdrop)
    return t


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = Path(__file__).resolve().parents[2]
    ap.add_argument("--out", type=Path, default=root / "assets" / "art")
    ap.add_argument("--check", action="store_true", help="compare with the files instead of writing")
    args = ap.parse_args()
    for name, rows in fg.all_cell_maps().items():
        fg.check_cell_map(name, rows)
    table = sprites()
    files: dict[str, str] = {}
    manifest = []
    for name, stem, wu, hu, build in table:
        if build is not None:  # None: a hand-drawn file that this script keeps as it is
            svg = build()
            assert (svg.wu, svg.hu) == (wu, hu), f"{name}: drawn {svg.wu}x{svg.hu}, listed {wu}x{hu}"
            files[f"{stem}.svg"] = svg.render()
        elif not (args.out / f"{stem}.svg").exists():
            print(f"{name}: hand-drawn {stem}.svg is missing", file=sys.stderr)
            return 1
        manifest.append(f"{name}\t{stem}.svg\t{fmt(wu)}\t{fmt(hu)}")
    files["sprites.tsv"] = "\n".join(manifest) + "\n"
    stale = []
    args.out.mkdir(parents=True, exist_ok=True)
    for fname, content in files.items():
        path = args.out / fname
        if args.check:
            if not path.exists() or path.read_text() != content:
                stale.append(fname)
        else:
            path.write_text(content)
    if args.check and stale:
        print("out of date:", " ".join(stale), file=sys.stderr)
        return 1
    print(f"{len(table)} sprites {'checked' if args.check else 'written'} in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
