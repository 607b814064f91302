"""A machine-readable bitmap font for the overlay, and a reader for text drawn with it.

The font is a PNG in the library's bitmap-font grid: the top-left pixel gives the
separator colour, and the glyphs for the characters 32..126 stand in one row, each
framed by separator pixels. Every glyph is 6x9 logical pixels and encodes its
character code in binary, so the suite can read back exactly what the program drew:

    column 0     a full-height bar (absent for the blank space glyph)
    rows 1..7    bit (row - 1) of (code - 32) in columns 2..4
    columns 1, 5 empty, so neighbouring glyphs never touch
"""

from pixels import write_png

GLYPH_W, GLYPH_H = 6, 9
FIRST, LAST = 32, 126
SEPARATOR = (255, 255, 0, 255)
INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def glyph(code):
    """Rows of booleans, True where the glyph for `code` has ink."""
    rows = [[False] * GLYPH_W for _ in range(GLYPH_H)]
    if code == FIRST:
        return rows
    bits = code - FIRST
    for y in range(GLYPH_H):
        rows[y][0] = True
    for b in range(7):
        if bits >> b & 1:
            for x in (2, 3, 4):
                rows[1 + b][x] = True
    return rows


def write_font(path):
    count = LAST - FIRST + 1
    width = 1 + count * (GLYPH_W + 1)
    height = GLYPH_H + 2
    px = [[SEPARATOR] * width for _ in range(height)]
    for i in range(count):
        g = glyph(FIRST + i)
        x0 = 1 + i * (GLYPH_W + 1)
        for y in range(GLYPH_H):
            for x in range(GLYPH_W):
                px[1 + y][x0 + x] = INK if g[y][x] else CLEAR
    data = bytearray()
    for row in px:
        for p in row:
            data += bytes(p)
    write_png(path, width, height, data, rgba=True)


def _decode(cell):
    if not any(any(r) for r in cell):
        return " "
    if not all(cell[y][0] for y in range(GLYPH_H)):
        return "?"
    code = 0
    for b in range(7):
        row = cell[1 + b]
        if row[2] and row[3] and row[4]:
            code |= 1 << b
        elif row[2] or row[3] or row[4]:
            return "?"
    c = FIRST + code
    return chr(c) if c <= LAST and cell == glyph(c) else "?"


def read_text(image, origin, scale, at, colour, width):
    """Reads a line drawn with this font in `colour`.

    origin: screen position of the buffer's (0, 0); scale: screen pixels per
    logical pixel; at: the line's logical (x, y); width: logical pixels to read.
    Each logical pixel is sampled at the centre of its block on the screen; pixels
    outside the image count as blank.
    """
    ox, oy = origin
    lx, ly = at
    text = []
    for i in range(width // GLYPH_W):
        cell = []
        for y in range(GLYPH_H):
            row = []
            for x in range(GLYPH_W):
                sx = ox + (lx + i * GLYPH_W + x) * scale + scale // 2
                sy = oy + (ly + y) * scale + scale // 2
                row.append(image.covers(sx, sy) and image.get(sx, sy) == tuple(colour))
            cell.append(row)
        text.append(_decode(cell))
    return "".join(text).rstrip()
