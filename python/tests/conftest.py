import os
import subprocess
from types import SimpleNamespace

import numpy as np
import pytest

import tessaly

# Set by CTest; a run without it fails rather than testing nothing.
CLI = os.environ["TESSALY_CLI"]


def cli(*args, status=0):
    """Runs tessaly-cli; checks its exit status."""
    run = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True, timeout=300)
    assert run.returncode == status, run.stderr
    return run


def cli_error(*args):
    """The first line of tessaly-cli's error without its "tessaly-cli: ", and the second or None."""
    lines = cli(*args, status=1).stderr.splitlines()
    assert lines[0].startswith("tessaly-cli: ")
    return lines[0][len("tessaly-cli: "):], (lines[1] if len(lines) > 1 else None)


def picture(rng, height, width, grey=False):
    return rng.integers(0, 256, (height, width) if grey else (height, width, 3), dtype=np.uint8)


@pytest.fixture
def files(tmp_path):
    """A 40 x 30 colour source and a 6 x 5 grey watermark, as arrays and as BMP files."""
    rng = np.random.default_rng(7)
    f = SimpleNamespace(dir=tmp_path, source=picture(rng, 40, 30), watermark=picture(rng, 6, 5, grey=True))
    f.source_path, f.watermark_path = tmp_path / "source.bmp", tmp_path / "mark.bmp"
    tessaly.save(f.source_path, f.source)
    tessaly.save(f.watermark_path, f.watermark)
    f.marked_path = tmp_path / "marked.bmp"
    cli("encrypt", f.source_path, f.watermark_path, "-o", f.marked_path)
    f.marked = tessaly.load(f.marked_path)
    return f
