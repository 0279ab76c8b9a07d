#!/usr/bin/env python3
"""Writes instwiz.ico: the wizard's icon, 32 x 32 pixels in 16 colours.

A blue disk box with a white "D" and a yellow arrow pointing down into a
grey tray: "install Dravik". Run it again after changing the picture below.
"""
import struct
import sys

# The standard 16-colour VGA palette (R, G, B).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# One character per pixel: '.' transparent, otherwise a hex palette index.
PICTURE = """
................................
..000000000000000000000000000...
..0444444444444444444444444440..
..04CCCCCCCCCCCCCCCCCCCCCCCC40..
..04CCCCCCCCCCCCCCCCCCCCCCCC40..
..04CCFFFFFFFFFFCCCCCCCCCCCC40..
..04CCFFFFFFFFFFFFCCCCBBBBCC40..
..04CCCCFFFCCCCFFFFCCCBBBBCC40..
..04CCCCFFFCCCCCFFFFCCBBBBCC40..
..04CCCCFFFCCCCCCFFFCCBBBBCC40..
..04CCCCFFFCCCCCCFFFCCBBBBCC40..
..04CCCCFFFCCCCCCFFFCCBBBBCC40..
..04CCCCFFFCCCCCCFFFCCBBBBCC40..
..04CCCCFFFCCCCCFFFFBBBBBBBB40..
..04CCCCFFFCCCCFFFFCCBBBBBBC40..
..04CCFFFFFFFFFFFFCCCCBBBBCC40..
..04CCFFFFFFFFFFCCCCCCCBBCCC40..
..04CCCCCCCCCCCCCCCCCCCCCCCC40..
..04444444444444444444444444440.
..000000000000000000000000000000
................................
...888888888888888888888888888..
...877777777777777777777777778..
...87FFFFFFFFFFFFFFFFFFFFFFF78..
...877777777777777777777777778..
...87777777777777777777772A778..
...877777777777777777777777778..
...888888888888888888888888888..
....0000000000000000000000000...
................................
................................
................................
"""


def rows():
    lines = [line for line in PICTURE.strip("\n").split("\n")]
    if len(lines) != 32 or any(len(line) != 32 for line in lines):
        sys.exit("make_icon: the picture must be 32 lines of 32 characters")
    return lines


def ico_bytes():
    lines = rows()
    xor = bytearray()
    mask = bytearray()
    for line in reversed(lines):  # bottom-up
        for x in range(0, 32, 2):
            a, b = line[x], line[x + 1]
            hi = 0 if a == "." else int(a, 16)
            lo = 0 if b == "." else int(b, 16)
            xor.append((hi << 4) | lo)
        bits = 0
        for x, ch in enumerate(line):
            if ch == ".":
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "instwiz.ico"
    with open(out, "wb") as f:
        f.write(ico_bytes())
