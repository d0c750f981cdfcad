#!/usr/bin/env python3
"""Prints the expected figures of the SSIM cases in tests/engine/FiguresTest.cpp.

Plain Python in double precision, written apart from the program's code: the
11 x 11 Gaussian window (sigma 1.5) is built in two dimensions and normalised
there, each window position is summed directly, and variances are taken about
the window's mean (Wang, Bovik, Sheikh, Simoncelli 2004, eq. 13-15).
Usage: python3 tests/data/ssim_reference.py
"""
import math



def picture_a(x, y):
    return (x * 37 + y * 11) % 256, (x * x + 3 * y * y) % 256, (5 * x * y + 7) % 256


def picture_b(x, y):
    r, g, b = picture_a(x, y)
    return (r + 3 * ((x + 2 * y) % 5)) % 256, g ^ ((x * y) & 7), 255 - b if (x + y) % 7 == 0 else b


def picture_b_two_pixels(x, y):
    return {(4, 5): (0, 0, 0), (25, 33): (255, 255, 255)}.get((x, y), picture_a(x, y))


def grey(p):
    r, g, b = p
    return (299 * r + 587 * g + 114 * b + 500) // 1000


def ssim(a, b, W, H):
    win = [[math.exp(-((i - 5) ** 2 + (j - 5) ** 2) / (2 * 1.5 ** 2)) for i in range(11)] for j in range(11)]
    total = sum(map(sum, win))
    win = [[w / total for w in row] for row in win]
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    values = []
    for y0 in range(H - 10):
        for x0 in range(W - 10):
            cells = [(win[j][i], a[y0 + j][x0 + i], b[y0 + j][x0 + i]) for j in range(11) for i in range(11)]
            ma = sum(w * p for w, p, _ in cells)
            mb = sum(w * q for w, _, q in cells)
            va = sum(w * (p - ma) ** 2 for w, p, _ in cells)
            vb = sum(w * (q - mb) ** 2 for w, _, q in cells)
            cov = sum(w * (p - ma) * (q - mb) for w, p, q in cells)
            values.append((2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2)))
    return sum(values) / len(values)


for name, W, H, other in [("every pixel", 16, 14, picture_b), ("two pixels", 30, 40, picture_b_two_pixels)]:
    pa = [[picture_a(x, y) for x in range(W)] for y in range(H)]
    pb = [[other(x, y) for x in range(W)] for y in range(H)]
    sq = sum((u - v) ** 2 for ra, rb in zip(pa, pb) for p, q in zip(ra, rb) for u, v in zip(p, q))
    mse = sq / (3 * W * H)
    ga = [[grey(p) for p in row] for row in pa]
    gb = [[grey(p) for p in row] for row in pb]
    print(f"{name}: mse {mse!r} psnr {10 * math.log10(255 ** 2 / mse)!r} ssim {ssim(ga, gb, W, H)!r}")
