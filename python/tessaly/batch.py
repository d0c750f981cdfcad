"""Many pictures, one task each: what a Dask (or any other) task calls.

Each function works on files and returns a tessaly.BatchRow: as_dict() is the
JSON line that tessaly-cli batch writes for the picture (input, output,
status, error, ms and the action's keys), so a list of them is a pandas table:

    import dask.bag, pandas, tessaly.batch
    files = tessaly.batch.pictures("photos")
    rows = dask.bag.from_sequence(files).map(
        lambda f: tessaly.batch.encrypt_file(f, "mark.png", tessaly.batch.output_name(f, "marked"))).compute()
    table = pandas.DataFrame([row.as_dict() for row in rows])

A failed picture is a row with status "failed" and the error's text, never an
exception; what the command line refuses before any work (an output that is
the source or the watermark, a lossy format) raises tessaly.Error. Outputs
are written unnamed and linked into place when whole, so a worker killed in
the middle leaves no partial output: running the task again (as Dask does)
writes it whole.
"""

import os
from typing import List, Optional, Union

import numpy as np

from tessaly import _call, _documented, _tessaly
from tessaly._results import BatchRow

Path = Union[str, bytes, os.PathLike]


def pictures(folder: Path) -> List[str]:
    """The pictures directly in folder, as tessaly-cli batch takes a folder:
    the files whose extension is one it reads, sorted by name."""
    return _call(pictures, _tessaly._folder_pictures, locals())


def output_name(picture: Path, folder: Path, format: Optional[str] = None) -> str:
    """Where tessaly-cli batch -o FOLDER writes the output of picture:
    FOLDER/STEM.EXT, the extension the picture's own when it is lossless (BMP,
    PNG, lossless TIFF and WebP), else png, or that of format ("png", "bmp",
    "tif", "webp") when given."""
    return _call(output_name, _tessaly._output_name, dict(picture=picture, folder=folder, format=format or ""))


def encrypt_file(source: Path, watermark: Union[np.ndarray, Path], out: Path, report: bool = False) -> BatchRow:
    """Hides watermark (a path or an array) in the picture file source and
    writes the marked picture to out; returns the BatchRow of the JSON line of
    tessaly-cli batch encrypt (with report=True, also the keys of encrypt
    --report). A watermark that cannot be read raises, as it stops the batch;
    so does an out that is source or watermark, or in a format not written."""
    return _call(encrypt_file, _tessaly._batch_encrypt, dict(source=source, watermark=watermark, out=out,
                                                            report=report))
