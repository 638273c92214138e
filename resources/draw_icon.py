#!/usr/bin/env python3
"""Draws the runtime's icon (resource 107): a blue rounded square with a white "V".
Writes a Windows .ico holding 16x16, 32x32 and 48x48 images of 32 bits per pixel.
    draw_icon.py OUT.ico
"""
import struct
import sys


def pixel(size, x, y):
    # Coordinates in a unit square, pixel centres.
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    r = 0.18  # corner radius
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # The "V": two strokes from the top corners to the bottom centre.
    def dist(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return ((u - px) ** 2 + (v - py) ** 2) ** 0.5
    d = min(dist(0.25, 0.24, 0.5, 0.78), dist(0.75, 0.24, 0.5, 0.78))
    if d < 0.075:
        return (255, 255, 255, 255)
    # Blue, a little lighter towards the top.
    shade = int(40 * (1 - v))
    return (40 + shade, 90 + shade, 200 + shade // 2, 255)


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b''
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for y in reversed(range(size)):
        bits = 0
        row = bytearray(mask_stride)
        for x in range(size):
            if pixel(size, x, y)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
        del bits
    return header + b''.join(rows) + mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
