"""Screen pixels: reading `xwd` dumps, cropping, colour searches and PNG files."""

import struct
import zlib


class Image:
    """RGB pixels, 3 bytes each, rows top to bottom, of the screen area whose top-left
    corner is (left, top). Every coordinate taken or returned is a screen coordinate."""

    def __init__(self, width, height, rgb, left=0, top=0):
        self.width = width
        self.height = height
        self.rgb = rgb
        self.left = left
        self.top = top
        assert len(rgb) == width * height * 3

    def covers(self, x, y):
        return self.left <= x < self.left + self.width and self.top <= y < self.top + self.height

    def get(self, x, y):
        if not self.covers(x, y):
            raise IndexError(f"pixel ({x}, {y}) outside the {self.width}x{self.height} "
                             f"shot at ({self.left}, {self.top})")
        i = ((y - self.top) * self.width + (x - self.left)) * 3
        return tuple(self.rgb[i:i + 3])

    def row(self, y, x0=None, x1=None):
        """RGB bytes of row y from x0 (default: the left edge) to x1, exclusive."""
        x0 = self.left if x0 is None else max(x0, self.left)
        x1 = self.left + self.width if x1 is None else min(x1, self.left + self.width)
        if not self.top <= y < self.top + self.height or x1 <= x0:
            return b""
        i = (y - self.top) * self.width * 3
        return bytes(self.rgb[i + 3 * (x0 - self.left):i + 3 * (x1 - self.left)])

    def runs(self, y, colour):
        """[(x, length)] of the runs of exactly `colour` in row y."""
        return [(self.left + x, n) for x, n in runs(self.row(y), colour)]

    def crop(self, x, y, w, h):
        x0, y0 = max(x, self.left), max(y, self.top)
        x1 = min(x + w, self.left + self.width)
        y1 = min(y + h, self.top + self.height)
        out = bytearray()
        for yy in range(y0, y1):
            out += self.row(yy, x0, x1)
        return Image(max(0, x1 - x0), max(0, y1 - y0), out, x0, y0)

    def contains(self, colour):
        return _find_pixel(self.rgb, bytes(colour), 0) >= 0

    def count(self, colour):
        """Number of pixels of exactly `colour`."""
        return _count_exact(self.rgb, bytes(colour))

    def bbox(self, colour):
        """Bounding box (x0, y0, x1, y1), exclusive ends, of the pixels of exactly `colour`;
        None when there is none."""
        pat = bytes(colour)
        xs, ys = [], []
        for y in range(self.height):
            row = self.row(self.top + y)
            first = _find_pixel(row, pat, 0)
            if first < 0:
                continue
            xs += [first, _rfind_pixel(row, pat)]
            ys.append(y)
        if not ys:
            return None
        return (self.left + min(xs), self.top + ys[0], self.left + max(xs) + 1,
                self.top + ys[-1] + 1)

    def save_png(self, path):
        write_png(path, self.width, self.height, self.rgb)


def _find_pixel(row, pat, start_px):
    """Index (in pixels) of the first pixel equal to `pat` at or after start_px, or -1."""
    i = row.find(pat, start_px * 3)
    while i >= 0 and i % 3:
        i = row.find(pat, i + 1)
    return -1 if i < 0 else i // 3


def _rfind_pixel(row, pat):
    i = row.rfind(pat)
    while i >= 0 and i % 3:
        i = row.rfind(pat, 0, i + 2)
    return -1 if i < 0 else i // 3


def _count_exact(data, pat):
    n, i = 0, data.find(pat)
    while i >= 0:
        if i % 3 == 0:
            n += 1
            i = data.find(pat, i + 3)
        else:
            i = data.find(pat, i + 1)
    return n


def runs(pixels_rgb, colour):
    """[(start, length)] of the runs of exactly `colour` in a row of RGB bytes."""
    pat = bytes(colour)
    out = []
    n = len(pixels_rgb) // 3
    x = 0
    while x < n:
        x = _find_pixel(pixels_rgb, pat, x)
        if x < 0:
            break
        start = x
        while x < n and pixels_rgb[3 * x:3 * x + 3] == pat:
            x += 1
        out.append((start, x - start))
    return out


def parse_xwd(data):
    """Decodes an `xwd` dump (of the root or of one window) in Z pixmap format with 24 or
    32 bits a pixel."""
    if len(data) < 100:
        raise ValueError("xwd dump too short")
    # The header is 25 CARD32 fields, in the byte order of the machine that
    # wrote it; the file version (7) tells which.
    for endian in (">", "<"):
        hdr = struct.unpack(endian + "25I", data[:100])
        if hdr[1] == 7:
            break
    else:
        raise ValueError("not an xwd dump (file version is not 7)")
    (header_size, _version, pixmap_format, _depth, width, height, _xoff, byte_order,
     _unit, _bit_order, _pad, bpp, bytes_per_line, _vclass, red_mask, green_mask,
     blue_mask, _bits_rgb, _cmap_entries, ncolors) = hdr[:20]
    # xwd stores where the dumped window stands on the screen.
    left, top = struct.unpack(endian + "2i", data[88:96])
    if pixmap_format != 2:
        raise ValueError(f"xwd pixmap format {pixmap_format}, only Z pixmap (2) is read")
    if bpp not in (24, 32):
        raise ValueError(f"xwd dump with {bpp} bits a pixel, only 24 and 32 are read")
    offset = header_size + ncolors * 12
    pix = data[offset:offset + bytes_per_line * height]
    if len(pix) < bytes_per_line * height:
        raise ValueError("xwd dump truncated")
    bpp_bytes = bpp // 8

    def byte_index(mask):
        shift = (mask & -mask).bit_length() - 1
        if mask >> shift != 0xFF or shift % 8:
            raise ValueError(f"colour mask {mask:#x} is not one whole byte")
        k = shift // 8  # byte within the pixel value, least significant first
        return k if byte_order == 0 else bpp_bytes - 1 - k

    ri, gi, bi = byte_index(red_mask), byte_index(green_mask), byte_index(blue_mask)
    rgb = bytearray(width * height * 3)
    if bytes_per_line == width * bpp_bytes:
        rows = [(pix, 0, width * height)]
    else:
        rows = [(pix[y * bytes_per_line:y * bytes_per_line + width * bpp_bytes], y * width, width)
                for y in range(height)]
    for src, first, n in rows:
        o = first * 3
        rgb[o:o + 3 * n:3] = src[ri::bpp_bytes]
        rgb[o + 1:o + 3 * n:3] = src[gi::bpp_bytes]
        rgb[o + 2:o + 3 * n:3] = src[bi::bpp_bytes]
    return Image(width, height, rgb, left, top)


def _png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_png(width, height, data, rgba=False):
    """PNG bytes for 8-bit RGB (or RGBA) pixels, rows top to bottom."""
    bpp = 4 if rgba else 3
    stride = width * bpp
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        raw += data[y * stride:(y + 1) * stride]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if rgba else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr) +
            _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


def write_png(path, width, height, data, rgba=False):
    with open(path, "wb") as f:
        f.write(encode_png(width, height, data, rgba))


def decode_png(data):
    """(width, height, pixels as 0xAARRGGBB values, rows top to bottom) of an 8-bit RGB or
    RGBA PNG, not interlaced; ValueError for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"chunk {kind!r} fails its checksum")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    pixels, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(width):
            px = line[x * bpp:(x + 1) * bpp]
            pixels.append((px[3] if bpp == 4 else 255) << 24 | px[0] << 16 | px[1] << 8 | px[2])
        prev = line
    return width, height, pixels
