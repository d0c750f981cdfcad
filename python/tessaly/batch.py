"""Many pictures, one task each: what a Dask (or any other) task calls.

Each function works on files and returns the dictionary of the JSON line that
tessaly-cli batch writes for the picture (input, output, status, error, ms and
the action's keys), so a list of them is a pandas table:

    import dask.bag, pandas, tessaly.batch
    files = tessaly.batch.pictures("photos")
    rows = dask.bag.from_sequence(files).map(
        lambda f: tessaly.batch.encrypt_file(f, "mark.png", tessaly.batch.output_name(f, "marked"))).compute()
    table = pandas.DataFrame(rows)

A failed picture is a row with status "failed" and the error's text, never an
exception. Outputs are written through a temporary file renamed at the end,
so a worker killed in the middle leaves no partial output: running the task
again (as Dask does) writes it whole.
"""

import json

from tessaly import _tessaly


def pictures(folder):
    """The pictures directly in folder, as tessaly-cli batch takes a folder:
    the files whose extension is one it reads, sorted by name."""
    return _tessaly._folder_pictures(folder)


def output_name(picture, folder, format=None):
    """Where tessaly-cli batch -o FOLDER writes the output of picture:
    FOLDER/STEM.EXT, the extension the picture's own when it is lossless (BMP,
    PNG, lossless TIFF and WebP), else png, or that of format ("png", "bmp",
    "tif", "webp") when given."""
    return _tessaly._output_name(picture, folder, format or "")


def encrypt_file(source, watermark, out, report=False):
    """Hides watermark (a path or an array) in the picture file source and
    writes the marked picture to out; returns the dict of the JSON line of
    tessaly-cli batch encrypt (with report=True, also the keys of encrypt
    --report). A watermark that cannot be read raises, as it stops the batch."""
    return json.loads(_tessaly._batch_encrypt(source, watermark, out, report))
