# Types of tessaly.batch.
import os

import numpy as np
import numpy.typing as npt

from tessaly import BatchRow

Path = str | bytes | os.PathLike[str]

def pictures(folder: Path) -> list[str]: ...
def output_name(picture: Path, folder: Path, format: str | None = None) -> str: ...
def encrypt_file(source: Path, watermark: npt.NDArray[np.uint8] | Path, out: Path, report: bool = False) -> BatchRow: ...
