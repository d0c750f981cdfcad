"""Tessaly: hide a small grey picture, the watermark, in the low bits of the
darkest pixels of a colour picture, and get it back.

The same work as tessaly-cli, on numpy arrays: a picture is an (H, W, 3) uint8
array of R, G, B rows from the top, or an (H, W) uint8 grey array; functions
that take pictures also take the path of a picture file. Reports are the
dictionaries of the command line's --json output, with its keys.

    import tessaly
    source = tessaly.load("photo.png")
    marked = tessaly.encrypt(source, tessaly.load("mark.png"))
    tessaly.save("photo-marked.png", marked)
    print(tessaly.compare(source, marked)["psnr"])

Errors: tessaly.Error (a ValueError) with the command line's text and the
detail as .detail; OSError for files the system would not open or create;
MemoryError. tessaly.batch has the functions a Dask task calls.

robust_mark and robust_read add and read a second, keyed mark of 64 bits
that survives what shared pictures go through (JPEG, resizing, cropping,
small rotations); mark with it first, then encrypt.
"""

from tessaly._tessaly import (
    Error,
    NotWholeWarning,
    RecordList,
    RecordLists,
    __version__,
    analyze,
    attack,
    bitplane,
    compare,
    decrypt,
    encrypt,
    info,
    load,
    robust_mark,
    robust_read,
    save,
    verify,
)

__all__ = [
    "Error",
    "NotWholeWarning",
    "RecordList",
    "RecordLists",
    "__version__",
    "analyze",
    "attack",
    "bitplane",
    "compare",
    "decrypt",
    "encrypt",
    "info",
    "load",
    "robust_mark",
    "robust_read",
    "save",
    "verify",
]
