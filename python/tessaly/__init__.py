"""Tessaly: hide a small grey picture, the watermark, in the low bits of the
darkest pixels of a colour picture, and get it back.

The same work as tessaly-cli, on numpy arrays: a picture is an (H, W, 3) uint8
array of R, G, B rows from the top, or an (H, W) uint8 grey array (or what
np.asarray takes without a copy: a PIL picture, a memoryview); functions that
take pictures also take the path of a picture file. Results are types with
attributes (tessaly.Comparison, ...): their as_dict() is the command line's
--json output, with its keys, so a list of them is a pandas table.

    import tessaly
    source = tessaly.load("photo.png")
    marked = tessaly.encrypt(source, tessaly.load("mark.png", as_gray=True))
    tessaly.save("photo-marked.png", marked)
    print(tessaly.compare(source, marked).psnr)

Errors: tessaly.Error (a ValueError) with the command line's text and the
detail as .detail; OSError for files the system would not open or create;
MemoryError; TypeError naming the argument and what it takes. Ctrl-C stops
attack, robust_mark and robust_read with KeyboardInterrupt. tessaly.batch has
the functions a Dask task calls.

robust_mark and robust_read add and read a second, keyed mark of 64 bits
that survives what shared pictures go through (JPEG, resizing, cropping,
small rotations); mark with it first, then encrypt.
"""

import os
import typing
from typing import Literal, Optional, Union

import numpy as np

from tessaly import _tessaly
from tessaly._results import (AttackRow, Analysis, BatchRow, Comparison, PictureInfo, Result, RobustReading,
                              SealCheck, Wholeness)
from tessaly._tessaly import Error, NotWholeWarning, RecordList, RecordLists, __version__

Picture = np.ndarray
PictureIn = Union[np.ndarray, str, os.PathLike]
Path = Union[str, bytes, os.PathLike]

__all__ = [
    "AttackRow",
    "Analysis",
    "BatchRow",
    "Comparison",
    "Error",
    "NotWholeWarning",
    "PictureInfo",
    "RecordList",
    "RecordLists",
    "Result",
    "RobustReading",
    "SealCheck",
    "Wholeness",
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
    "seal",
    "seal_check",
    "verify",
]

# ---- One line for an argument of the wrong type ----

_KINDS = {bool: "a bool", int: "an int", float: "a number", str: "a str", dict: "a dict", bytes: "bytes"}


def _fits(value, kind):
    """Whether value is one the compiled function converts to kind."""
    if kind is typing.Any or kind is np.ndarray:
        return True  # pictures: the compiled part says what it takes
    if typing.get_origin(kind) is Union:
        return any(_fits(value, k) for k in typing.get_args(kind))
    if typing.get_origin(kind) is Literal:
        return isinstance(value, str)
    if kind is type(None):
        return value is None
    if kind is os.PathLike:
        return isinstance(value, os.PathLike)
    if kind is bool:
        return isinstance(value, (bool, np.bool_))
    if kind is int:
        return not isinstance(value, bool) and hasattr(value, "__index__")
    if kind is float:
        return not isinstance(value, bool) and (hasattr(value, "__float__") or hasattr(value, "__index__"))
    return isinstance(value, kind)


def _said(kind):
    if typing.get_origin(kind) is Union:
        return " or ".join(_said(k) for k in typing.get_args(kind))
    if typing.get_origin(kind) is Literal:
        return " or ".join(repr(k) for k in typing.get_args(kind))
    if kind is type(None):
        return "None"
    if kind is os.PathLike:
        return "a path"
    return _KINDS.get(kind, getattr(kind, "__name__", str(kind)))


def _call(function, compiled, arguments):
    """compiled(**arguments); pybind11's TypeError for arguments it cannot
    convert (which prints every argument, whole arrays among them) becomes one
    line that names the argument and what it takes."""
    try:
        return compiled(**arguments)
    except TypeError as e:
        if "incompatible function arguments" not in str(e):
            raise
        hints = typing.get_type_hints(function)
        for name, value in arguments.items():
            kind = hints.get(name, typing.Any)
            if not _fits(value, kind):
                raise TypeError(f"{function.__name__}() argument {name!r} must be {_said(kind)}, "
                                f"not {type(value).__name__}") from None
        raise


def _documented(compiled):
    """The wrapper takes the compiled function's text, less its first line (pybind11's signature)."""
    def take(function):
        function.__doc__ = compiled.__doc__.split("\n", 1)[1].strip() if compiled.__doc__ else None
        return function
    return take


# ---- The functions ----


@_documented(_tessaly.load)
def load(path: Path, metadata: bool = False, as_gray: bool = False):
    return _call(load, _tessaly.load, locals())


@_documented(_tessaly.save)
def save(path: Path, picture: PictureIn, metadata: Optional[dict] = None) -> None:
    return _call(save, _tessaly.save, locals())


@_documented(_tessaly.info)
def info(path: Path) -> PictureInfo:
    return _call(info, _tessaly.info, locals())


@_documented(_tessaly.encrypt)
def encrypt(source: PictureIn, watermark: PictureIn, lists: bool = False):
    return _call(encrypt, _tessaly.encrypt, locals())


@_documented(_tessaly.decrypt)
def decrypt(source: PictureIn, marked: PictureIn, lists: bool = False):
    return _call(decrypt, _tessaly.decrypt, locals())


@_documented(_tessaly.compare)
def compare(a: PictureIn, b: PictureIn) -> Comparison:
    return _call(compare, _tessaly.compare, locals())


@_documented(_tessaly.verify)
def verify(source: PictureIn, marked: PictureIn, watermark: Optional[PictureIn] = None) -> Wholeness:
    return _call(verify, _tessaly.verify, locals())


@_documented(_tessaly.analyze)
def analyze(picture: PictureIn) -> Analysis:
    return _call(analyze, _tessaly.analyze, locals())


@_documented(_tessaly.bitplane)
def bitplane(picture: PictureIn, channel: str, bit: int) -> Picture:
    return _call(bitplane, _tessaly.bitplane, locals())


@_documented(_tessaly.attack)
def attack(source: PictureIn, watermark: Optional[PictureIn] = None, attacks: Optional[str] = None, seed: int = 1,
           jobs: Optional[int] = None, marked: Optional[PictureIn] = None,
           scheme: Literal["hidden", "robust"] = "hidden", text: Optional[str] = None,
           key: Optional[str] = None) -> "list[AttackRow]":
    return _call(attack, _tessaly.attack, locals())


@_documented(_tessaly.robust_mark)
def robust_mark(source: PictureIn, *, text: Optional[str] = None, id: Optional[Union[int, str]] = None,
                key: Optional[str] = None, strength: float = 1.0) -> Picture:
    return _call(robust_mark, _tessaly.robust_mark, locals())


@_documented(_tessaly.robust_read)
def robust_read(picture: PictureIn, *, key: Optional[str] = None) -> RobustReading:
    return _call(robust_read, _tessaly.robust_read, locals())


@_documented(_tessaly.seal)
def seal(picture: PictureIn, *, key: Optional[str] = None, block: int = 8) -> Picture:
    return _call(seal, _tessaly.seal, locals())


@_documented(_tessaly.seal_check)
def seal_check(picture: PictureIn, *, key: Optional[str] = None) -> SealCheck:
    return _call(seal_check, _tessaly.seal_check, locals())
