# Types of the tessaly package (installed as tessaly/__init__.pyi).
import os
from typing import Any, Literal, overload

import numpy as np
import numpy.typing as npt

__version__: str

Picture = npt.NDArray[np.uint8]  # (H, W, 3) R, G, B rows from the top, or (H, W) grey
# An array, what np.asarray takes without a copy (a PIL picture, a memoryview), or a file.
PictureIn = Picture | memoryview | str | os.PathLike[str]
Path = str | bytes | os.PathLike[str]

class Error(ValueError):
    detail: str | None

class NotWholeWarning(UserWarning): ...

class Result:
    """Attributes: the command line's JSON keys in snake_case; as_dict(): the keys and values."""
    def as_dict(self) -> dict[str, Any]: ...
    def __getitem__(self, key: str) -> Any: ...

class Comparison(Result):
    width_a: int
    height_a: int
    width_b: int
    height_b: int
    same_size: bool
    # Only when same_size:
    pixels: int
    pixels_differing: int
    max_change_r: int
    max_change_g: int
    max_change_b: int
    mse: float
    psnr: float | None  # None for identical pictures
    identical: bool
    ssim: float | None
    grey: bool
    bit_error_rate: float | None  # grey pictures only
    nc: float | None

class PictureInfo(Result):
    format: str
    header: str
    bits_per_pixel: int
    compression: str
    palette_size: int
    row_order: Literal["top-down", "bottom-up"]
    interlaced: bool
    orientation: int
    note: str | None
    width: int
    height: int
    pixels: int
    capacity: int
    largest_square: int
    icc_profile: dict[str, Any] | None  # description, bytes
    exif: int | None  # bytes
    xmp: int | None

class Analysis(Result):
    file: str | None
    width: int
    height: int
    channels: dict[str, dict[str, float | None]]  # r, g, b: chi2P, rs, spa, ws
    histogram: dict[str, list[int]]  # r, g, b: 256 counts

class Wholeness(Result):
    source: str | None
    marked: str | None
    same_size: bool
    whole: bool
    tampered_pixels: int | None
    box: dict[str, int] | None  # x, y, width, height
    tampered_carriers: int | None
    tamper_map: Picture | None  # not in as_dict()

class AttackRow(Result):
    attack: str
    strength: float | None
    psnr: float | None
    ssim: float | None
    bit_error_rate: float | None
    # scheme "hidden":
    nc: float | None
    ncc: float | None
    header: bool
    exact: bool
    # scheme "robust":
    read: bool

class RobustReading(Result):
    picture: str | None
    found: bool
    text: str | None
    id: str | None
    confidence: float | None
    scale: float | None
    rotation: float | None
    offset: list[float] | None

class SealCheck(Result):
    picture: str | None
    sealed: bool
    whole: bool
    changed_fraction: float | None
    changed_blocks: int | None
    block_size: int | None
    restored_blocks: int | None
    unrestored_blocks: int | None
    cropped: bool | None
    original_width: int | None
    original_height: int | None
    offset_x: int | None
    offset_y: int | None
    map: npt.NDArray[np.bool_]
    restored: Picture | None

class BatchRow(Result):
    input: str
    output: str | None
    status: Literal["ok", "failed", "skipped"]
    error: str | None
    ms: int

class RecordList:
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> str: ...
    @overload
    def __getitem__(self, index: slice) -> list[str]: ...

class RecordLists:
    @property
    def unsort(self) -> RecordList: ...
    @property
    def sort(self) -> RecordList: ...
    @property
    def new_picture(self) -> RecordList: ...
    def save(self, folder: Path) -> None: ...

@overload
def load(path: Path, metadata: Literal[False] = False, as_gray: bool = False) -> Picture: ...
@overload
def load(path: Path, metadata: Literal[True], as_gray: bool = False) -> tuple[Picture, dict[str, bytes | None]]: ...
def save(path: Path, picture: Picture | memoryview, metadata: dict[str, bytes | None] | None = None) -> None: ...
def info(path: Path) -> PictureInfo: ...
@overload
def encrypt(source: PictureIn, watermark: PictureIn, lists: Literal[False] = False) -> Picture: ...
@overload
def encrypt(source: PictureIn, watermark: PictureIn, lists: Literal[True]) -> tuple[Picture, RecordLists]: ...
@overload
def decrypt(source: PictureIn, marked: PictureIn, lists: Literal[False] = False) -> Picture: ...
@overload
def decrypt(source: PictureIn, marked: PictureIn, lists: Literal[True]) -> tuple[Picture, RecordLists]: ...
def compare(a: PictureIn, b: PictureIn) -> Comparison: ...
def verify(source: PictureIn, marked: PictureIn, watermark: PictureIn | None = None) -> Wholeness: ...
def analyze(picture: PictureIn) -> Analysis: ...
def bitplane(picture: PictureIn, channel: str, bit: int) -> Picture: ...
def attack(
    source: PictureIn,
    watermark: PictureIn | None = None,
    attacks: str | None = None,
    seed: int = 1,
    jobs: int | None = None,
    marked: PictureIn | None = None,
    scheme: Literal["hidden", "robust"] = "hidden",
    text: str | None = None,
    key: str | None = None,
) -> list[AttackRow]: ...
def robust_mark(
    source: PictureIn,
    *,
    text: str | None = None,
    id: int | str | None = None,
    key: str | None = None,
    strength: float = 1.0,
) -> Picture: ...
def robust_read(picture: PictureIn, *, key: str | None = None) -> RobustReading: ...
def seal(picture: PictureIn, *, key: str | None = None, block: int = 8) -> Picture: ...
def seal_check(picture: PictureIn, *, key: str | None = None) -> SealCheck: ...
