#!/usr/bin/env python3
"""Draws the app's home-screen icons: a road running to the horizon under a blue sky, the
leader's yellow disc on it. Plain PNGs written with zlib, no image library.

    python3 web/make_icons.py OUT_DIR     # icon-192.png, icon-512.png, icon-maskable-512.png
"""
import os
import struct
import sys
import zlib

SKY_TOP, SKY_BOTTOM = (43, 125, 233), (150, 205, 255)
GRASS, ROAD, KERB, LEADER = (76, 175, 80), (70, 74, 82), (240, 240, 240), (255, 202, 40)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def icon(size, inset):
    """inset: the share of each side kept free (a maskable icon's launcher may crop it away)."""
    rows = []
    horizon = 0.45
    for py in range(size):
        row = []
        y = py / size
        for px in range(size):
            x = px / size
            # the picture lives in [inset, 1 - inset]; outside it the sky and grass simply go on
            u = (x - inset) / (1 - 2 * inset)
            v = (y - inset) / (1 - 2 * inset)
            if v < horizon:
                colour = mix(SKY_TOP, SKY_BOTTOM, max(0.0, min(1.0, v / horizon)))
            else:
                depth = (v - horizon) / (1 - horizon)       # 0 at the horizon, 1 at the bottom
                half = 0.04 + 0.42 * depth                  # the road widens towards the viewer
                off = abs(u - 0.5)
                if off < half * 0.9:
                    colour = ROAD
                elif off < half:
                    colour = KERB
                else:
                    colour = GRASS
                # the leader: a disc on the road, near the viewer
                dx, dy = (u - 0.5) / 0.13, (v - 0.78) / 0.13
                if dx * dx + dy * dy < 1:
                    colour = LEADER
            row.extend(colour)
        rows.append(row)
    return png(size, size, rows)


def write_icons(out):
    """Writes the three icons into `out`, skipping any already there (they take a second)."""
    os.makedirs(out, exist_ok=True)
    for name, size, inset in [("icon-192.png", 192, 0.0), ("icon-512.png", 512, 0.0),
                              ("icon-maskable-512.png", 512, 0.1)]:
        path = os.path.join(out, name)
        if os.path.isfile(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
            continue
        with open(path + ".tmp", "wb") as f:
            f.write(icon(size, inset))
        os.replace(path + ".tmp", path)


def main():
    write_icons(sys.argv[1] if len(sys.argv) > 1 else ".")


if __name__ == "__main__":
    main()
