"""Pixel maps of the characters and icons, 16x16 for a board cell unless noted.

Content stays inside columns/rows 1..14 so that the outline that PixelLayer.outline() grows
around it still fits the 16x16 grid. Characters: '.' transparent, others per palette.
"""

from __future__ import annotations

from pixel import (GOLD, GOLD_D, GOLD_L, GREY, GREY_D, GREY_L, LIME, MAG, MAG_D, MAG_L, OUT, PAIR,
                   PINK, RED, SKY, SKY_D, SKY_L, WHITE, PixelLayer)

ZOKI = [
    "................",
    ".....MMMMMM.....",
    "....M......M....",
    "...M.WWWWWW.M...",
    "...MWWWWWWWWM...",
    ".SSSWWWWWWWWSSS.",
    ".SLSWKEWWKEWSLS.",
    ".SLSWKKWWKKWSLS.",
    ".SSSWKKWWKKWSSS.",
    "...WWWWWWWWWW...",
    "...WPWKWWKWPW...",
    "...GWWWKKWWWG...",
    "....GGGGGGGG....",
    ".....FF..FF.....",
    ".....FF..FF.....",
    "................",
]
ZOKI_PAL = {"E": SKY_L, "M": MAG, "S": SKY, "L": SKY_L, "W": WHITE, "K": OUT, "P": PINK, "G": "#c7c0e6", "F": MAG}

# The rare form: golden body, shades, lime headphones.
ZOKI_R = [
    "................",
    ".....MMMMMM.....",
    "....M......M....",
    "...M.WWWWWW.M...",
    "...MWWWWWWWWM...",
    ".SSSWWWWWWWWSSS.",
    ".SLSKKKKKKKKSLS.",
    ".SLSWKHKKKHKSLS.",
    ".SSSWKKKWKKKSSS.",
    "...WWWWWWWWWW...",
    "...WWWKWWKWWW...",
    "...GWWWKKWWWG...",
    "....GGGGGGGG....",
    ".....FF..FF.....",
    ".....FF..FF.....",
    "................",
]
ZOKI_R_PAL = {"M": LIME, "S": MAG, "L": MAG_L, "W": GOLD, "K": OUT, "H": WHITE, "G": GOLD_D,
              "F": LIME}

# Fallen: lying on its back along the floor, feet up, X eyes, dizzy stars above.
ZOKI_DOWN = [
    "................",
    ".....SSSS....Y..",
    ".....SLLS...YYY.",
    "...MMSSSSWWG.Y..",
    "..M.WWKWKWPWG...",
    ".M.WWWWKWWWWGFF.",
    ".M.WWWKWKWWWGFF.",
    ".M.WWWWWWWKKG...",
    ".M.WWWWWWWKKG...",
    ".M.WWWKWKWWWGFF.",
    ".M.WWWWKWWWWGFF.",
    "..M.WWKWKWPWG...",
    "...MMSSSSWWG....",
    ".....SLLS.......",
    ".....SSSS....Y..",
    "................",
]
ZOKI_DOWN_PAL = dict(ZOKI_PAL, Y="#ffe14a")
ZOKI_R_DOWN_PAL = dict(ZOKI_R_PAL, Y=WHITE, P=GOLD)

# Enemies face left: eyes, mouths and tips on the left, tails on the right.
ENEMY = {
    1: [  # blob
        "................",
        "................",
        "................",
        "........BBBB....",
        "......BBBBBBBB..",
        ".....BLLBBBBBBB.",
        "....BLBBBBBBBBB.",
        "...BWWBBWWBBBBB.",
        "...BKWBBKWBBBBB.",
        "..BBKWBBKWBBBBB.",
        "..BBBBBBBBBBBBB.",
        ".BBBKKKBBBBBBBB.",
        ".BBBBBBBBBBBBDB.",
        ".DDDDDDDDDDDDDD.",
        "..D....D....D...",
        "................",
    ],
    6: [  # spiky star
        "................",
        ".......BB.......",
        ".......BB.......",
        "..BB..BBBB..BB..",
        "..BBBBBBBBBBBB..",
        "...BKBBBKBBBB...",
        "...BWKBBWKBBB...",
        ".BBBKWBBKWBBBBB.",
        ".BBBKWBBKWBBBBB.",
        "...BBBBBBBBBB...",
        "...BKWKWKBBBB...",
        "..BBBBBBBBBBDB..",
        "..BB..BBBB..DD..",
        ".......BD.......",
        ".......DD.......",
        "................",
    ],
    2: [  # bat
        "................",
        "................",
        "................",
        ".....B....B.....",
        ".....BB..BB.....",
        ".B...BBBBBB...B.",
        ".BB.BKWBKWBB.BB.",
        ".BBBBKWBKWBBBBB.",
        ".BBBBBBBBBBBBBB.",
        ".BBBBWBBWBBBBBB.",
        ".BDBBBBBBBBBBDB.",
        ".D.DBBBBBBBBD.D.",
        ".....DBBBBD.....",
        ".......DD.......",
        "................",
        "................",
    ],
    7: [  # ghost
        "................",
        "......BBBBB.....",
        "....BBBBBBBBB...",
        "...BLLBBBBBBBB..",
        "...BLBBBBBBBBBB.",
        "..BKKBBKKBBBBBB.",
        "..BKKBBKKBBBBBB.",
        "..BBBBBBBBBBBBB.",
        "..BBKKBBBBBBBBB.",
        "..BBKKBBBBBBBBB.",
        "..BBBBBBBBBBBBB.",
        "..BBBBBBBBBBBBB.",
        "..BBBDBBBDBBBDB.",
        "..BD..BD..BD..D.",
        "................",
        "................",
    ],
    3: [  # cube robot
        "................",
        ".......RR.......",
        "........D.......",
        "..BBBBBBBBBBBB..",
        "..BLLLLLLLLLLB..",
        "..BKKKKKKKBBBB..",
        "..BKWKKWKKBBDB..",
        "..BKKKKKKKBBDB..",
        "..BBBBBBBBBBDB..",
        "..BDBDBDBBBBDB..",
        "..DDDDDDDDDDDD..",
        "....BB....BB....",
        "....BB....BB....",
        "..BBBB..BBBB....",
        "................",
        "................",
    ],
    8: [  # triangle
        "................",
        ".............B..",
        "...........BBB..",
        ".........BBBBB..",
        ".......BBBBBBB..",
        ".....BKKBBBBBB..",
        "...BBWWKBBBBBB..",
        ".BBBKWWBBBBBBB..",
        ".BBBBBBBBBBBBB..",
        "...BBBBBBBBBDB..",
        ".....BBBBBBBDB..",
        ".......BBBBBDB..",
        ".........BBBDB..",
        "...........BDB..",
        ".............D..",
        "................",
    ],
    4: [  # skull
        "................",
        "....BBBBBBBB....",
        "..BBBBBBBBBBBB..",
        "..BLLBBBBBBBBB..",
        ".BBLBBBBBBBBBBB.",
        ".BBKKKBBBKKKBBB.",
        ".BBWKKBBBWKKBBB.",
        ".BBKKKBBBKKKBBB.",
        ".BBBBBBKBBBBBBB.",
        "..BBBBKKKBBBBB..",
        "...BBBBBBBBBB...",
        "....BKBKBKBB....",
        "....BKBKBKBB....",
        ".....BBBBBB.....",
        "................",
        "................",
    ],
    9: [  # horned imp
        "................",
        "..H........H....",
        "..HH......HH....",
        "...HBBBBBBH.....",
        "...BBBBBBBB.....",
        "..BKWBBKWBBB....",
        "..BKWBBKWBBB....",
        "..BBBBBBBBBB.DD.",
        "..BKWWWWKBBB..D.",
        "...BKKKKBBB..D..",
        "....BBBBBB..D...",
        "...BBBBBBBBD....",
        "..BB.BBBB.BD....",
        "....BB..BB......",
        "...BBB.BBB......",
        "................",
    ],
    5: [  # frog
        "................",
        "................",
        "..BBBB....BBBB..",
        ".BWWWWB..BWWWWB.",
        ".BKKWWBBBBKKWWB.",
        ".BKKWWBBBBKKWWB.",
        ".BBBBBBBBBBBBBB.",
        ".BLLBBBBBBBBBBB.",
        ".BKBBBBBBBBBBKB.",
        ".BBKKKKKKKKKKBB.",
        "..BBBLLLLLLBBB..",
        "..BBLLLLLLLLBB..",
        ".BBBBLLLLLLBBBB.",
        ".BB..BB..BB..BB.",
        "................",
        "................",
    ],
    10: [  # snake
        "................",
        "...BBBBB........",
        "..BKWBBBB.......",
        "..BBBBBBBB......",
        ".RBBBBBBBB......",
        ".R...BBBBB......",
        "......BBBB......",
        ".....BBBBD......",
        "...BBBBBD.......",
        "..BBBBDD....B...",
        "..BBB.......BB..",
        "..BBBLLLLLLBBB..",
        "...BBBBBBBBBB...",
        ".....DDDDDD.....",
        "................",
        "................",
    ],
}
ENEMY_NAME = {1: "blob", 6: "spiky star", 2: "bat", 7: "ghost", 3: "cube robot", 8: "triangle",
              4: "skull", 9: "horned imp", 5: "frog", 10: "snake"}


def enemy_palette(kind: int) -> dict[str, str]:
    main, light, dark = PAIR[kind]
    return {"B": main, "L": light, "D": dark, "W": WHITE, "K": OUT, "R": RED if kind != 4 else WHITE,
            "H": "#f3ead2"}


GUITAR = [  # an electric guitar: a waisted body with a horn low on the left, the fretted neck up
    "................",  # to the head with its pegs on the right
    "............WHW.",
    "...........HHH..",
    "..........FHW...",
    ".........NF.....",
    "........FN......",
    "...G...NF.......",
    "..GGG.FN........",
    "..GGGNNG........",
    "...GKKGG........",
    "..GGKKGGG.......",
    ".GGGGWWGGG......",
    ".GGWWWGGGG......",
    ".GGGGGGGGO......",
    "..OOGGGGO.......",
    "................",
]
GUITAR_PAL = {"G": GOLD, "O": "#ff7a1a", "W": WHITE, "K": OUT, "N": "#b86a2a", "F": "#f3d9a0", "H": GOLD_L}

PADLOCK = [
    "..SSSSS..",
    ".SS...SS.",
    ".SS...SS.",
    ".SS...SS.",
    "BBBBBBBBB",
    "BLLLLLLLB",
    "BBBBKBBBB",
    "BBBKKKBBB",
    "BBBBKBBBB",
    "BBBBKBBBB",
    "BBBBBBBBB",
]
PADLOCK_PAL = {"S": WHITE, "B": GREY_L, "L": WHITE, "K": OUT}

PLAY = ["#...", "##..", "###.", "####", "###.", "##..", "#..."]

GEAR = [
    ".....###.....",
    "..##.###.##..",
    ".###########.",
    "..#########..",
    "..###...###..",
    "####.....####",
    "####.....####",
    "####.....####",
    "..###...###..",
    "..#########..",
    ".###########.",
    "..##.###.##..",
    ".....###.....",
]

TROPHY = [
    "#############",
    "#.#L#######.#",
    "#.#L#######.#",
    ".#.#L#####.#.",
    "....#L####...",
    ".....###.....",
    "......#......",
    "......#......",
    ".....###.....",
    "....DDDDD....",
    "...DDDDDDD...",
    "...DDDDDDD...",
]

SHIELD = [
    ".############.",
    ".#LLLLLL#####.",
    ".#LLLLLL#####.",
    ".#LLLLLL###WW.",
    ".#LLLLLL##WW#.",
    ".#LWWLL##WW##.",
    ".#LLWWLWW####.",
    "..#LLWWW####..",
    "..#LLLW#####..",
    "...#LLL####...",
    "....#LL###....",
    ".....#L##.....",
    "......##......",
]

STAR = [
    "......#......",
    "......#......",
    ".....###.....",
    ".....###.....",
    "#############",
    ".###########.",
    "..#########..",
    "...#######...",
    "...#######...",
    "..####.####..",
    "..###...###..",
    ".###.....###.",
    ".#.........#.",
]

CROSS = [
    "##......##",
    "###....###",
    ".###..###.",
    "..######..",
    "...####...",
    "...####...",
    "..######..",
    ".###..###.",
    "###....###",
    "##......##",
]

HAND_R = [  # back of a right hand as its owner sees it: thumb on the left
    ".....##......",
    "..##.##.##...",
    "..##.##.##...",
    "..##.##.##.##",
    "..##.##.##.##",
    "..##.##.##.##",
    "..##.##.##.##",
    "..###########",
    "..###########",
    "##.##########",
    ".##.#########",
    "..###########",
    "...#########.",
    "....#######..",
    "....#######..",
]

ARROW_UP = [
    ".....##.....",
    "....####....",
    "...######...",
    "..########..",
    ".##########.",
    "############",
    "....####....",
    "....####....",
    "....####....",
    "....####....",
    "....####....",
]

KNOB = [
    "...#####...",
    ".##WWWWW##.",
    ".#WWWWWWW#.",
    "#WWWMMMWWW#",
    "#WWMLMMMWW#",
    "#WWMMMMMWW#",
    "#WWMMMMMWW#",
    "#WWWMMMWWW#",
    ".#WWWWWWW#.",
    ".##WWWWW##.",
    "...#####...",
]


def rotate(rows: list[str], quarter_turns: int) -> list[str]:
    """Rotate a pixel map clockwise by 90 degrees `quarter_turns` times."""
    for _ in range(quarter_turns % 4):
        h, w = len(rows), len(rows[0])
        rows = ["".join(rows[h - 1 - j][i] for j in range(h)) for i in range(w)]
    return rows


def check_cell_map(name: str, rows: list[str]) -> None:
    assert len(rows) == 16, f"{name}: {len(rows)} rows"
    for j, r in enumerate(rows):
        assert len(r) == 16, f"{name} row {j}: {len(r)} columns: {r!r}"
        if j in (0, 15):
            assert set(r) == {"."}, f"{name}: row {j} must stay empty for the outline"
        assert r[0] == "." and r[15] == ".", f"{name} row {j}: edge columns must stay empty"


def cell_layer(rows: list[str], palette: dict[str, str], outline: bool = True) -> PixelLayer:
    layer = PixelLayer()
    layer.blit(rows, palette)
    if outline:
        layer.outline(OUT)
    return layer


def zoki(rare: bool, fallen: bool) -> PixelLayer:
    if fallen:
        return cell_layer(ZOKI_DOWN, ZOKI_R_DOWN_PAL if rare else ZOKI_DOWN_PAL)
    return cell_layer(ZOKI_R if rare else ZOKI, ZOKI_R_PAL if rare else ZOKI_PAL)


def enemy(kind: int) -> PixelLayer:
    return cell_layer(ENEMY[kind], enemy_palette(kind))


def all_cell_maps() -> dict[str, list[str]]:
    maps = {"Zoki": ZOKI, "ZokiR": ZOKI_R, "ZokiDown": ZOKI_DOWN, "Guitar": GUITAR}
    maps.update({f"Enemy{k}": m for k, m in ENEMY.items()})
    return maps


__all__ = ["GREY", "GREY_D", "MAG_D", "SKY_D", "GOLD_L"]
