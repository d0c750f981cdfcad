"""tessaly.seal and tessaly.seal_check against tessaly-cli seal and seal-check."""

import json

import numpy as np
import pytest

import tessaly
from conftest import cli

KEYS = {"picture", "sealed", "whole", "changedFraction", "changedBlocks", "blockSize", "restoredBlocks",
        "unrestoredBlocks", "cropped", "originalWidth", "originalHeight", "offsetX", "offsetY"}


@pytest.fixture
def smooth():
    y, x = np.mgrid[0:80, 0:96]
    return np.stack([x * 2, y * 2, (x + y) & 0xFF], axis=-1).astype(np.uint8)


def test_seal_is_the_command_lines(smooth, tmp_path):
    source = tmp_path / "p.png"
    tessaly.save(source, smooth)
    cli("seal", source, "-o", tmp_path / "s.png", "--key", "k", "--block", "16")
    assert np.array_equal(tessaly.seal(smooth, key="k", block=16), tessaly.load(tmp_path / "s.png"))


@pytest.mark.parametrize("key, sealed, whole", [("k", True, True), ("other", False, False)])
def test_seal_check_is_the_command_lines_json(smooth, tmp_path, key, sealed, whole):
    path = tmp_path / "s.png"
    tessaly.save(path, tessaly.seal(smooth, key="k"))
    r = tessaly.seal_check(path, key=key)
    assert (r.sealed, r.whole) == (sealed, whole)
    expected = json.loads(cli("seal-check", path, "--key", key, "--json", status=0 if whole else 3).stdout)
    assert r.as_dict() == expected
    assert set(r.as_dict()) == KEYS
    assert r.map.dtype == np.bool_ and r.map.shape == (80, 96) and not r.map.any()
    assert (r.restored is not None) == sealed


def test_a_changed_block_is_mapped_and_rebuilt(smooth):
    sealed = tessaly.seal(smooth, key="k")
    changed = sealed.copy()
    changed[16:32, 24:40, 0] ^= 0x80
    r = tessaly.seal_check(changed, key="k")
    assert (r.sealed, r.whole, r.changed_blocks) == (True, False, 4)
    assert r.changed_fraction == pytest.approx(4 / 120)
    assert r.map[16:32, 24:40].all() and r.map.sum() == 16 * 16
    assert np.array_equal(r.restored[~r.map], sealed[~r.map])
    assert np.abs(r.restored[r.map].astype(int) - sealed[r.map].astype(int)).mean() < 20


@pytest.mark.parametrize("call, says", [
    (lambda p: tessaly.seal(p, block=3), "the block size takes a number from 4 to 32, not 3"),
    (lambda p: tessaly.seal(p, key=""), "the key is empty"),
    (lambda p: tessaly.seal(p[:10, :10]), ""),
    (lambda p: tessaly.seal_check(p, key=""), "the key is empty"),
])
def test_refusals_are_errors(smooth, call, says):
    with pytest.raises(tessaly.Error, match=says):
        call(smooth)
