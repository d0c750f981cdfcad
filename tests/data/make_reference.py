#!/usr/bin/env python3
"""Prints the reference table of tests/platform/BmpSuiteTest.cpp.

The reference decode is ImageMagick's (an independent decoder), run once by a
developer: width, height and an FNV-1a 64 hash of the RGB bytes, top row first.
Usage: python3 tests/data/make_reference.py [convert-binary]
"""
import pathlib
import subprocess
import sys

convert = sys.argv[1] if len(sys.argv) > 1 else "convert-im6.q16"
root = pathlib.Path(__file__).parent / "bmpsuite" / "good"
for path in sorted(root.glob("*.bmp")):
    size = subprocess.run([convert, str(path), "-format", "%w %h", "info:"], capture_output=True, text=True, check=True).stdout.split()
    rgb = subprocess.run([convert, str(path), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    h = 0xCBF29CE484222325
    for b in rgb:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    print(f'    {{"{path.name}", {size[0]}, {size[1]}, 0x{h:016X}ull}},')
