"""Small helpers that turn pixel maps, pixel text and stepped shapes into SVG.

Every picture of the game is drawn on a coarse grid: a "pixel map" is a list of equal-length
strings, one character per art pixel, and a palette maps characters to colours ('.' and ' ' are
transparent). A PixelLayer collects art pixels, can grow a one-pixel outline around everything it
holds, and writes itself as one <path> per colour with horizontal runs merged, so the SVG stays
small and renders with hard edges.
"""

from __future__ import annotations

PX_PER_UNIT = 128  # SVG user units (and PNG pixels) per world unit

# Colours ---------------------------------------------------------------------------------------
OUT = "#0a0612"  # outline and near-black
WHITE = "#ffffff"
MAG, MAG_L, MAG_D = "#d600c4", "#ff7af0", "#6e0065"
SKY, SKY_L, SKY_D = "#00bfff", "#9be6ff", "#00608f"
LIME, LIME_L, LIME_D = "#cef100", "#f2ff9a", "#667800"
RED, RED_L, RED_D = "#ff000c", "#ff8a8f", "#8a0007"
GRN, GRN_L, GRN_D = "#00cc81", "#8ef7cf", "#00693f"
GOLD, GOLD_L, GOLD_D = "#ffc21a", "#fff0a0", "#a05f00"
GREY, GREY_L, GREY_D = "#7d7a8c", "#c2c0cc", "#3e3b4a"
NIGHT = "#0d0720"  # the darkest backdrop
NIGHT2 = "#150c2c"
NIGHT3 = "#1e1240"
PLUM = "#2c1a55"
PINK = "#ff9ec8"

PAIR = {  # pair colour (main, light, dark) per enemy kind 1..10
    1: (MAG, MAG_L, MAG_D), 6: (MAG, MAG_L, MAG_D),
    2: (SKY, SKY_L, SKY_D), 7: (SKY, SKY_L, SKY_D),
    3: (LIME, LIME_L, LIME_D), 8: (LIME, LIME_L, LIME_D),
    4: (RED, RED_L, RED_D), 9: (RED, RED_L, RED_D),
    5: (GRN, GRN_L, GRN_D), 10: (GRN, GRN_L, GRN_D),
}


def mix(a: str, b: str, t: float) -> str:
    """Flat colour between a (t = 0) and b (t = 1)."""
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(ca, cb))


def fmt(v: float) -> str:
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return s if s not in ("-0", "") else "0"


class PixelLayer:
    """Art pixels on an integer grid; later writes win."""

    def __init__(self) -> None:
        self.cells: dict[tuple[int, int], str] = {}

    def put(self, x: int, y: int, colour: str) -> None:
        self.cells[(x, y)] = colour

    def rect(self, x: int, y: int, w: int, h: int, colour: str) -> None:
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.cells[(i, j)] = colour

    def blit(self, rows: list[str], palette: dict[str, str], x0: int = 0, y0: int = 0,
             mirror: bool = False) -> None:
        width = max(len(r) for r in rows)
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in ". ":
                    continue
                if ch not in palette:
                    raise KeyError(f"no colour for {ch!r} in row {j}: {row!r}")
                xi = (width - 1 - i) if mirror else i
                self.cells[(x0 + xi, y0 + j)] = palette[ch]

    def outline(self, colour: str = OUT, diagonal: bool = True, width: int = 1) -> None:
        """Add `width` rings of `colour` around every pixel held (outline goes underneath)."""
        for _ in range(width):
            ring: set[tuple[int, int]] = set()
            near = [(-1, 0), (1, 0), (0, -1), (0, 1)]
            if diagonal:
                near += [(-1, -1), (1, -1), (-1, 1), (1, 1)]
            for (x, y) in self.cells:
                for dx, dy in near:
                    q = (x + dx, y + dy)
                    if q not in self.cells:
                        ring.add(q)
            for q in ring:
                self.cells[q] = colour

    def fill_holes(self, colour: str) -> None:
        """Fill every empty pixel that the outside cannot reach (letter counters and the like)."""
        x0, y0, x1, y1 = self.bounds()
        x0, y0, x1, y1 = x0 - 1, y0 - 1, x1 + 1, y1 + 1
        outside = {(x0, y0)}
        todo = [(x0, y0)]
        while todo:
            x, y = todo.pop()
            for q in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if x0 <= q[0] < x1 and y0 <= q[1] < y1 and q not in outside and q not in self.cells:
                    outside.add(q)
                    todo.append(q)
        for y in range(y0, y1):
            for x in range(x0, x1):
                if (x, y) not in outside and (x, y) not in self.cells:
                    self.cells[(x, y)] = colour

    def merge(self, other: "PixelLayer", dx: int = 0, dy: int = 0) -> None:
        for (x, y), c in other.cells.items():
            self.cells[(x + dx, y + dy)] = c

    def bounds(self) -> tuple[int, int, int, int]:
        xs = [x for x, _ in self.cells]
        ys = [y for _, y in self.cells]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def svg(self, ox: float, oy: float, p: float, extra: str = "") -> str:
        """One <path> per colour; art pixel (i, j) covers [ox + i p, ox + (i+1) p)."""
        by_colour: dict[str, dict[int, list[int]]] = {}
        for (x, y), c in self.cells.items():
            by_colour.setdefault(c, {}).setdefault(y, []).append(x)
        out = []
        for c, rows in by_colour.items():
            d = []
            for y in sorted(rows):
                xs = sorted(rows[y])
                start = prev = xs[0]
                for x in xs[1:] + [None]:
                    if x is not None and x == prev + 1:
                        prev = x
                        continue
                    d.append(f"M{fmt(ox + start * p)} {fmt(oy + y * p)}h{fmt((prev - start + 1) * p)}"
                             f"v{fmt(p)}h{fmt(-(prev - start + 1) * p)}z")
                    if x is not None:
                        start = prev = x
            out.append(f'<path fill="{c}" d="{"".join(d)}"{extra}/>')
        return "\n".join(out)


# Pixel font 5x7 -------------------------------------------------------------------------------
_FONT_SRC = {
    "A": ".###. #...# #...# ##### #...# #...# #...#",
    "B": "####. #...# #...# ####. #...# #...# ####.",
    "C": ".###. #...# #.... #.... #.... #...# .###.",
    "D": "####. #...# #...# #...# #...# #...# ####.",
    "E": "##### #.... #.... ####. #.... #.... #####",
    "F": "##### #.... #.... ####. #.... #.... #....",
    "G": ".###. #...# #.... #.### #...# #...# .####",
    "H": "#...# #...# #...# ##### #...# #...# #...#",
    "I": "##### ..#.. ..#.. ..#.. ..#.. ..#.. #####",
    "J": "..### ...#. ...#. ...#. #..#. #..#. .##..",
    "K": "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "L": "#.... #.... #.... #.... #.... #.... #####",
    "M": "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "N": "#...# #...# ##..# #.#.# #..## #...# #...#",
    "O": ".###. #...# #...# #...# #...# #...# .###.",
    "P": "####. #...# #...# ####. #.... #.... #....",
    "Q": ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "R": "####. #...# #...# ####. #.#.. #..#. #...#",
    "S": ".#### #.... #.... .###. ....# ....# ####.",
    "T": "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    "U": "#...# #...# #...# #...# #...# #...# .###.",
    "V": "#...# #...# #...# #...# #...# .#.#. ..#..",
    "W": "#...# #...# #...# #.#.# #.#.# ##.## #...#",
    "X": "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    "Y": "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    "Z": "##### ....# ...#. ..#.. .#... #.... #####",
    "0": ".###. #...# #..## #.#.# ##..# #...# .###.",
    "1": "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    "2": ".###. #...# ....# ...#. ..#.. .#... #####",
    "3": "##### ...#. ..#.. ...#. ....# #...# .###.",
    "4": "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    "5": "##### #.... ####. ....# ....# #...# .###.",
    "6": "..##. .#... #.... ####. #...# #...# .###.",
    "7": "##### ....# ...#. ..#.. .#... .#... .#...",
    "8": ".###. #...# #...# .###. #...# #...# .###.",
    "9": ".###. #...# #...# .#### ....# ...#. .##..",
    "?": ".###. #...# ....# ...#. ..#.. ..... ..#..",
    "!": "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    ".": "..... ..... ..... ..... ..... ..... ..#..",
    " ": "... ... ... ... ... ... ...",
}
FONT = {ch: src.split() for ch, src in _FONT_SRC.items()}
FONT_H = 7


def bold(rows: list[str]) -> list[str]:
    """Widen every stroke by one pixel to the right (a bold face for big labels)."""
    out = []
    for r in rows:
        s = list(r + ".")
        for i, ch in enumerate(r):
            if ch == "#":
                s[i + 1] = "#"
        out.append("".join(s))
    return out


def text_width(text: str, spacing: int = 1, heavy: bool = False) -> int:
    w = 0
    for ch in text:
        w += len(FONT[ch][0]) + (1 if heavy and ch != " " else 0) + spacing
    return w - spacing


def text_layer(text: str, colour: str, spacing: int = 1, heavy: bool = False) -> PixelLayer:
    layer = PixelLayer()
    x = 0
    for ch in text:
        rows = FONT[ch]
        if heavy and ch != " ":
            rows = bold(rows)
        layer.blit(rows, {"#": colour}, x, 0)
        x += len(rows[0]) + spacing
    return layer


# Vector shapes ---------------------------------------------------------------------------------
def notch_points(x: float, y: float, w: float, h: float, s: float, steps: int = 2) -> list[tuple[float, float]]:
    """A rectangle whose corners are cut in `steps` stair steps of size s (pixel-art rounding)."""
    pts: list[tuple[float, float]] = []
    n = steps
    # top edge, left to right, then each corner as a staircase
    pts.append((x + n * s, y))
    pts.append((x + w - n * s, y))
    for k in range(1, n + 1):
        pts.append((x + w - (n - k + 1) * s, y + k * s))
        pts.append((x + w - (n - k) * s, y + k * s))
    pts.append((x + w, y + h - n * s))
    for k in range(1, n + 1):
        pts.append((x + w - k * s, y + h - (n - k + 1) * s))
        pts.append((x + w - k * s, y + h - (n - k) * s))
    pts.append((x + n * s, y + h))
    for k in range(1, n + 1):
        pts.append((x + (n - k + 1) * s, y + h - k * s))
        pts.append((x + (n - k) * s, y + h - k * s))
    pts.append((x, y + n * s))
    for k in range(1, n + 1):
        pts.append((x + k * s, y + (n - k + 1) * s))
        pts.append((x + k * s, y + (n - k) * s))
    return pts


def poly(points: list[tuple[float, float]], fill: str, extra: str = "") -> str:
    p = " ".join(f"{fmt(a)},{fmt(b)}" for a, b in points)
    return f'<polygon fill="{fill}" points="{p}"{extra}/>'


def notch_rect(x: float, y: float, w: float, h: float, s: float, fill: str, steps: int = 2,
               extra: str = "") -> str:
    return poly(notch_points(x, y, w, h, s, steps), fill, extra)


def rect(x: float, y: float, w: float, h: float, fill: str, extra: str = "") -> str:
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" fill="{fill}"{extra}/>'


class Svg:
    """One sprite: size in world units, drawing in pixels at PX_PER_UNIT."""

    def __init__(self, w_units: float, h_units: float, title: str) -> None:
        self.wu, self.hu = w_units, h_units
        self.w, self.h = w_units * PX_PER_UNIT, h_units * PX_PER_UNIT
        self.title = title
        self.parts: list[str] = []

    def add(self, *parts: str) -> "Svg":
        self.parts.extend(parts)
        return self

    def text(self, svg_text: str) -> str:
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(self.w)}" height="{fmt(self.h)}" '
                f'viewBox="0 0 {fmt(self.w)} {fmt(self.h)}" shape-rendering="crispEdges">\n'
                f"<title>{self.title}</title>\n{svg_text}\n</svg>\n")

    def render(self) -> str:
        return self.text("\n".join(self.parts))
