import errno
import inspect
import json
import os
import warnings
from concurrent.futures import ThreadPoolExecutor
from types import SimpleNamespace

import numpy as np
import pytest

import tessaly
import tessaly.batch
from conftest import cli, cli_error, picture

# ---- Each function against the command line on the same files ----

# (name, output file, Python writing it, the command line writing it)
WRITTEN = [
    ("encrypt", "out.bmp", lambda f, out: tessaly.save(out, tessaly.encrypt(f.source, f.watermark)),
     lambda f, out: ["encrypt", f.source_path, f.watermark_path, "-o", out]),
    ("encrypt-paths", "out.png", lambda f, out: tessaly.save(out, tessaly.encrypt(f.source_path, f.watermark_path)),
     lambda f, out: ["encrypt", f.source_path, f.watermark_path, "-o", out]),
    ("decrypt", "out.bmp", lambda f, out: tessaly.save(out, tessaly.decrypt(f.source, f.marked)),
     lambda f, out: ["decrypt", f.source_path, f.marked_path, "-o", out]),
    ("bitplane", "out.png", lambda f, out: tessaly.save(out, tessaly.bitplane(f.marked, "g", 0)),
     lambda f, out: ["bitplane", f.marked_path, "--channel", "g", "--bit", "0", "-o", out]),
    ("load-save", "out.tif", lambda f, out: tessaly.save(out, tessaly.load(f.marked_path)),
     lambda f, out: ["convert", f.marked_path, "-o", out]),
]


@pytest.mark.parametrize("name, out, python, command", WRITTEN, ids=[w[0] for w in WRITTEN])
def test_pictures_written_are_the_command_lines(files, name, out, python, command):
    python(files, files.dir / ("py-" + out))
    cli(*command(files, files.dir / ("cli-" + out)))
    assert (files.dir / ("py-" + out)).read_bytes() == (files.dir / ("cli-" + out)).read_bytes()


def rows(results):
    return [r.as_dict() for r in results]


# (name, Python's dict or list, the command line's arguments, its exit status,
# what of its JSON to compare, the keys that name pictures given as arrays)
REPORTS = [
    ("compare", lambda f: tessaly.compare(f.source, f.marked).as_dict(),
     lambda f: ["compare", f.source_path, f.marked_path], 0, None),
    ("info", lambda f: tessaly.info(f.marked_path).as_dict(), lambda f: ["info", f.marked_path], 0, None),
    ("analyze-path", lambda f: tessaly.analyze(f.marked_path).as_dict(), lambda f: ["analyze", f.marked_path], 0, None),
    ("analyze-array", lambda f: tessaly.analyze(f.marked).as_dict(), lambda f: ["analyze", f.marked_path], 0, {"file": None}),
    ("verify-paths", lambda f: tessaly.verify(f.source_path, f.marked_path, f.watermark_path).as_dict(),
     lambda f: ["verify", f.source_path, f.marked_path, "--watermark", f.watermark_path], 0, None),
    ("verify-tampered", lambda f: tessaly.verify(f.source, tampered(f.marked)).as_dict(),
     lambda f: ["verify", f.source_path, saved(f, tampered(f.marked))], 3, {"source": None, "marked": None}),
    ("attack", lambda f: rows(tessaly.attack(f.source_path, f.watermark_path, "jpeg:50,noise:2,crop", seed=3, jobs=2)),
     lambda f: ["attack", f.source_path, f.watermark_path, "--attacks", "jpeg:50,noise:2,crop", "--seed", "3"], 0,
     "attacks"),
    ("attack-arrays", lambda f: rows(tessaly.attack(f.source, f.watermark, "standard")),
     lambda f: ["attack", f.source_path, f.watermark_path], 0, "attacks"),
]


def tampered(marked):
    t = marked.copy()
    t[3:5, 4:9] ^= 0x40
    return t


def saved(f, array):
    path = f.dir / "tampered.bmp"
    tessaly.save(path, array)
    return path


@pytest.mark.parametrize("name, python, command, status, pick", REPORTS, ids=[r[0] for r in REPORTS])
def test_reports_are_the_command_lines_json(files, name, python, command, status, pick):
    expected = json.loads(cli(*command(files), "--json", status=status).stdout)
    if isinstance(pick, str):
        expected = expected[pick]
    elif pick:
        expected.update(pick)
    assert python(files) == expected


def test_tamper_map_is_the_command_lines(files):
    cli("verify", files.source_path, saved(files, tampered(files.marked)), "--map", files.dir / "map.png", status=3)
    report = tessaly.verify(files.source, tampered(files.marked))
    assert not report.whole and report["whole"] is False
    np.testing.assert_array_equal(report.tamper_map, tessaly.load(files.dir / "map.png"))
    assert tessaly.verify(files.source, files.marked[1:]).tamper_map is None


@pytest.mark.parametrize("encrypt", [True, False], ids=["encrypt", "decrypt"])
def test_record_lists_are_the_command_lines(files, encrypt):
    second, path = (files.watermark, files.watermark_path) if encrypt else (files.marked, files.marked_path)
    run = tessaly.encrypt if encrypt else tessaly.decrypt
    picture_out, lists = run(files.source, second, lists=True)
    np.testing.assert_array_equal(picture_out, run(files.source, second))
    cli("encrypt" if encrypt else "decrypt", files.source_path, path, "-o", files.dir / "out.bmp",
        "--lists", files.dir / "cli")
    lists.save(files.dir / "py")
    for name, rows in [("Unsort", lists.unsort), ("Sort", lists.sort), ("NewPicture", lists.new_picture)]:
        text = (files.dir / "cli" / (name + ".txt")).read_bytes()
        assert (files.dir / "py" / (name + ".txt")).read_bytes() == text
        lines = text.decode().splitlines()
        assert len(rows) == len(lines) > 0
        assert (rows[0], rows[-1], rows[1:7:2]) == (lines[0], lines[-1], lines[1:7:2])
        with pytest.raises(IndexError):
            rows[len(lines)]


# ---- Arrays taken and refused ----


def same_picture_in_other_memory(a):
    """The picture a, laid out in memory in other ways."""
    big = np.zeros((2 * a.shape[0], 2 * a.shape[1], 3), np.uint8)
    big[::2, ::2] = a
    read_only = a.copy()
    read_only.flags.writeable = False
    return {
        "fortran": np.asfortranarray(a),
        "every-other-pixel": big[::2, ::2],
        "rows-reversed": np.flipud(np.flipud(a).copy()),
        "pixels-reversed": np.fliplr(np.fliplr(a).copy()),
        "channels-reversed": a[..., ::-1].copy()[..., ::-1],
        "planes": np.moveaxis(np.ascontiguousarray(np.moveaxis(a, 2, 0)), 0, 2),
        "read-only": read_only,
    }


@pytest.mark.parametrize("form", list(same_picture_in_other_memory(np.zeros((1, 1, 3), np.uint8))))
def test_any_layout_of_a_picture_is_taken(files, form):
    a = same_picture_in_other_memory(files.source)[form]
    expected = tessaly.encrypt(files.source, files.watermark)
    marked = tessaly.encrypt(a, files.watermark)
    np.testing.assert_array_equal(marked, expected)
    assert marked.flags.c_contiguous and marked.flags.writeable and not isinstance(marked.base, np.ndarray)
    np.testing.assert_array_equal(tessaly.decrypt(a, expected), files.watermark)


@pytest.mark.parametrize("name", ["grey.png", "grey.bmp", "grey.tif"])
def test_grey_pictures_round_trip_as_gray(files, name):
    tessaly.save(files.dir / name, files.watermark)
    grey = tessaly.load(files.dir / name, as_gray=True)
    assert grey.shape == files.watermark.shape and grey.dtype == np.uint8
    np.testing.assert_array_equal(grey, files.watermark)
    np.testing.assert_array_equal(tessaly.decrypt(files.source, tessaly.encrypt(files.source, grey)), grey)
    colour = tessaly.load(files.marked_path, as_gray=True, metadata=True)[0]
    r, g, b = np.moveaxis(files.marked.astype(int), 2, 0)
    np.testing.assert_array_equal(colour, (299 * r + 587 * g + 114 * b + 500) // 1000)


def test_grey_is_its_three_equal_channels(files):
    np.testing.assert_array_equal(tessaly.encrypt(files.source, np.dstack([files.watermark] * 3)),
                                  tessaly.encrypt(files.source, files.watermark))


REFUSED = [
    ("float", np.zeros((4, 4, 3)), "float64"),
    ("alpha", np.zeros((4, 4, 4), np.uint8), "a[..., :3]"),
    ("one-channel", np.zeros((4, 4, 1), np.uint8), "(4, 4, 1)"),
    ("row", np.zeros(12, np.uint8), "(12,)"),
    ("int16-grey", np.zeros((4, 4), np.int16), "int16"),
    ("bool", np.zeros((4, 4), bool), "bool"),
    ("list", [[0, 1], [2, 3]], "not list"),
    ("none", None, "not NoneType"),
]


@pytest.mark.parametrize("value, says", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_other_arrays_are_type_errors_saying_what_is_expected(files, value, says):
    with pytest.raises(TypeError, match="uint8 array|numpy array") as e:
        tessaly.encrypt(value, files.watermark)
    assert says in str(e.value)


# ---- Errors ----


def test_files_not_opened_are_oserrors_by_errno(tmp_path):
    with pytest.raises(FileNotFoundError) as e:
        tessaly.load(tmp_path / "missing.png")
    assert (e.value.errno, e.value.filename) == (errno.ENOENT, str(tmp_path / "missing.png"))
    with pytest.raises(IsADirectoryError):
        tessaly.encrypt(tmp_path, np.zeros((1, 1), np.uint8))
    with pytest.raises(FileNotFoundError) as e:
        tessaly.save(tmp_path / "no" / "out.bmp", np.zeros((2, 2), np.uint8))
    assert e.value.filename == str(tmp_path / "no" / "out.bmp")


def damaged_bmp(path):
    path.write_bytes(b"BM" + bytes(60))


def empty_file(path):
    path.write_bytes(b"")


@pytest.mark.parametrize("make", [damaged_bmp, empty_file])
@pytest.mark.parametrize("python, command", [
    (lambda bad: tessaly.load(bad), lambda bad: ["convert", bad, "-o", bad.with_name("out.bmp")]),
    (lambda bad: tessaly.info(bad), lambda bad: ["info", bad]),
], ids=["load", "info"])
def test_unreadable_pictures_are_errors_with_the_command_lines_texts(tmp_path, make, python, command):
    make(tmp_path / "bad.bmp")
    with pytest.raises(tessaly.Error) as e:
        python(tmp_path / "bad.bmp")
    assert (str(e.value), e.value.detail) == cli_error(*command(tmp_path / "bad.bmp"))


def test_refusals_are_errors_with_the_command_lines_texts(files):
    with pytest.raises(tessaly.Error) as e:
        tessaly.save(files.dir / "marked.jpg", files.marked)
    assert str(e.value) == cli_error("convert", files.marked_path, "-o", files.dir / "marked.jpg")[0]
    big = np.zeros((40, 40), np.uint8)
    tessaly.save(files.dir / "big.bmp", big)
    with pytest.raises(tessaly.Error) as e:
        tessaly.encrypt(files.source, big)
    assert str(e.value) == cli_error("encrypt", files.source_path, files.dir / "big.bmp", "-o", files.dir / "o.bmp")[0]
    assert isinstance(e.value, ValueError)


ERRORS = [
    ("too-many-pixels", lambda f: tessaly.encrypt(np.broadcast_to(f.source[:1, :1], (1 << 15, 1 << 14, 3)),
                                                  f.watermark), MemoryError, "at most 268435456 pixels"),
    ("too-wide", lambda f: tessaly.compare(np.broadcast_to(f.source[:1, :1], (1, 1 << 31, 3)), f.source),
     MemoryError, "at most 268435456 pixels"),
    ("channel", lambda f: tessaly.bitplane(f.marked, "alpha", 0), tessaly.Error, "channel takes r, g, b or grey"),
    ("bit", lambda f: tessaly.bitplane(f.marked, "r", 8), tessaly.Error, "from 0 to 7, not 8"),
    ("attack", lambda f: tessaly.attack(f.source, f.watermark, "jpeg:500"), tessaly.Error, "jpeg"),
    ("jobs", lambda f: tessaly.attack(f.source, f.watermark, jobs=4097), tessaly.Error, "jobs takes"),
    ("bench-sizes", lambda f: tessaly.attack(f.source, f.watermark, marked=f.marked[1:]), tessaly.Error, "size"),
    ("scheme", lambda f: tessaly.attack(f.source, scheme="sturdy"), tessaly.Error, "unknown scheme 'sturdy'"),
    ("robust-text", lambda f: tessaly.attack(f.source, scheme="robust"), tessaly.Error, "text="),
    ("robust-small", lambda f: tessaly.attack(f.source, scheme="robust", text="a"), tessaly.Error, "256"),
    ("format", lambda f: tessaly.batch.output_name("a.bmp", "out", "gif"), tessaly.Error, "gif"),
    ("nul-in-name", lambda f: tessaly.load(str(f.marked_path) + "\0.png"), ValueError, "null byte"),
    ("device", lambda f: tessaly.load("/dev/zero"), OSError, "not a regular file"),
    ("fifo", lambda f: tessaly.info(fifo(f.dir)), OSError, "not a regular file"),
    ("decrypt-source", lambda f: tessaly.decrypt(f.source, f.source), tessaly.Error, "carries no watermark"),
    ("decrypt-paths", lambda f: tessaly.decrypt(f.source_path, f.source_path), tessaly.Error, "carries no watermark"),
    ("decrypt-blank", lambda f: tessaly.decrypt(f.source, np.zeros_like(f.source)), tessaly.Error,
     "carries no watermark: its header gives a size of 0 x 0"),
]


def fifo(folder):
    os.mkfifo(folder / "fifo")
    return folder / "fifo"


@pytest.mark.parametrize("call, kind, says", [e[1:] for e in ERRORS], ids=[e[0] for e in ERRORS])
def test_errors_and_their_types(files, call, kind, says):
    with pytest.raises(kind) as e:
        call(files)
    assert says in str(e.value)


def test_decrypt_warns_as_the_command_line_when_the_marked_picture_is_not_whole(files):
    path = saved(files, tampered(files.marked))
    said = cli("decrypt", files.source_path, path, "-o", files.dir / "w.bmp").stderr
    with pytest.warns(tessaly.NotWholeWarning) as w:
        tessaly.decrypt(files.source, tampered(files.marked))
    assert said == "tessaly-cli: warning: " + str(w[0].message) + "\n"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tessaly.decrypt(files.source, files.marked)


# ---- The rest ----


def test_threads_side_by_side_give_what_one_after_another_gives(files):
    rng = np.random.default_rng(3)
    sources = [picture(rng, 200 + 10 * i, 150) for i in range(6)]
    jobs = [lambda s=s: tessaly.encrypt(s, files.watermark) for s in sources]
    jobs += [lambda s=s: tessaly.compare(s, files.source[:1]) for s in sources[:2]]
    jobs += [lambda: tessaly.decrypt(files.source, files.marked), lambda: tessaly.attack(files.source, files.watermark)]
    alone = [job() for job in jobs]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda job: job(), jobs))
    for a, b in zip(alone, together):
        if isinstance(a, np.ndarray):
            np.testing.assert_array_equal(a, b)
        else:
            assert a == b


def test_metadata_is_loaded_and_saved_as_convert_keeps_it(files):
    xmp = b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF/></x:xmpmeta>'
    tessaly.save(files.dir / "with.png", files.source, metadata={"xmp": xmp})
    array, metadata = tessaly.load(files.dir / "with.png", metadata=True)
    assert metadata == {"iccProfile": None, "exif": None, "xmp": xmp}
    assert tessaly.info(files.dir / "with.png")["xmp"] == len(xmp)
    tessaly.save(files.dir / "py.webp", array, metadata)
    cli("convert", files.dir / "with.png", "-o", files.dir / "cli.webp")
    assert (files.dir / "py.webp").read_bytes() == (files.dir / "cli.webp").read_bytes()


FUNCTIONS = [tessaly.load, tessaly.save, tessaly.info, tessaly.encrypt, tessaly.decrypt, tessaly.compare,
             tessaly.verify, tessaly.analyze, tessaly.bitplane, tessaly.attack, tessaly.robust_mark,
             tessaly.robust_read, tessaly.seal, tessaly.seal_check, tessaly.batch.pictures,
             tessaly.batch.output_name, tessaly.batch.encrypt_file]


@pytest.mark.parametrize("function", FUNCTIONS, ids=[f.__name__ for f in FUNCTIONS])
def test_signatures_and_types_are_declared(function):
    signature = inspect.signature(function)
    assert all(p.annotation is not p.empty for p in signature.parameters.values())
    assert function.__doc__ and not function.__doc__.startswith(function.__name__ + "(")
    folder = os.path.dirname(tessaly.__file__)
    declared = open(os.path.join(folder, "__init__.pyi")).read() + open(os.path.join(folder, "batch.pyi")).read()
    assert f"def {function.__name__}(" in declared
    assert os.path.exists(os.path.join(folder, "py.typed"))


def test_version():
    assert tessaly.__version__ == cli("--version").stdout.split()[1]


# (call, the argument named, what it takes)
WRONG_TYPES = [
    (lambda f: tessaly.bitplane(f.source, 1, 0), "'channel' must be a str, not int"),
    (lambda f: tessaly.bitplane(f.source, "r", "0"), "'bit' must be an int, not str"),
    (lambda f: tessaly.encrypt(f.source, f.watermark, lists=f.source), "'lists' must be a bool, not ndarray"),
    (lambda f: tessaly.load(f.source), "'path' must be a str or bytes or a path, not ndarray"),
    (lambda f: tessaly.attack(f.source, f.watermark, seed=1.5), "'seed' must be an int, not float"),
    (lambda f: tessaly.robust_read(f.source, key=f.source), "'key' must be a str or None, not ndarray"),
    (lambda f: tessaly.batch.encrypt_file(f.source_path, f.watermark, f.source), "'out' must be"),
]


@pytest.mark.parametrize("call, says", WRONG_TYPES, ids=[w[1].split("'")[1] for w in WRONG_TYPES])
def test_a_wrong_argument_type_is_one_line_naming_it(files, call, says):
    with pytest.raises(TypeError) as e:
        call(files)
    assert says in str(e.value) and "\n" not in str(e.value) and len(str(e.value)) < 200


def test_what_np_asarray_takes_without_a_copy_is_a_picture(files):
    expected = tessaly.encrypt(files.source, files.watermark)
    np.testing.assert_array_equal(tessaly.encrypt(memoryview(files.source), memoryview(files.watermark)), expected)

    class Interface:  # as PIL pictures give their pixels
        __array_interface__ = files.source.__array_interface__

    np.testing.assert_array_equal(tessaly.encrypt(Interface(), files.watermark), expected)
    with pytest.raises(TypeError, match="a picture is a uint8 array"):
        tessaly.encrypt(memoryview(files.source.astype(np.float32)), files.watermark)


def test_results_have_snake_case_attributes_and_the_command_lines_keys(files):
    c = tessaly.compare(files.source, files.marked)
    assert isinstance(c, tessaly.Comparison)
    assert (c.psnr, c.pixels_differing, c.max_change_r, c.same_size) == (c["psnr"], c["pixelsDiffering"],
                                                                        c["maxChangeR"], True)
    assert "bit_error_rate" in dir(c)
    with pytest.raises(AttributeError):
        c.psnr = 1
    assert tessaly.info(files.marked_path).largest_square == tessaly.info(files.marked_path)["largestSquare"]
    row = tessaly.attack(files.source, files.watermark, "crop")[0]
    assert isinstance(row, tessaly.AttackRow) and row.attack == "crop" and row.bit_error_rate is not None


# ---- The robust mark ----

@pytest.fixture(scope="module")
def robust(tmp_path_factory):
    """A 256 x 256 picture marked with text and with an id, by the command line."""
    d = tmp_path_factory.mktemp("robust")
    # Smooth, as a photo is, with some grain: noise alone hides the mark from its reader.
    y, x = np.mgrid[0:256, 0:256]
    grain = np.random.default_rng(5).integers(0, 12, (256, 256, 3))
    smooth = np.stack([x * 0.6 + 40, y * 0.5 + 60, (x + y) * 0.3 + 30], axis=-1)
    f = SimpleNamespace(dir=d, source=(smooth + grain).astype(np.uint8), source_path=d / "source.png")
    tessaly.save(f.source_path, f.source)
    cli("robust-mark", f.source_path, "-o", d / "text.png", "--text", "Ann", "--key", "k")
    cli("robust-mark", f.source_path, "-o", d / "id.png", "--id", "0xff", "--key", "k", "--strength", "2")
    return f


# (name, Python's marked picture, the command line's file of the same mark)
ROBUST_MARKS = [
    ("text", lambda f: tessaly.robust_mark(f.source, text="Ann", key="k"), "text.png"),
    ("id-int", lambda f: tessaly.robust_mark(f.source_path, id=255, key="k", strength=2), "id.png"),
    ("id-text", lambda f: tessaly.robust_mark(f.source, id="0xff", key="k", strength=2.0), "id.png"),
]


@pytest.mark.parametrize("python, cli_file", [m[1:] for m in ROBUST_MARKS], ids=[m[0] for m in ROBUST_MARKS])
def test_robust_mark_is_the_command_lines(robust, python, cli_file):
    np.testing.assert_array_equal(python(robust), tessaly.load(robust.dir / cli_file))


@pytest.mark.parametrize("file, key", [("text.png", "k"), ("id.png", "k"), ("text.png", "another"),
                                       ("source.png", None)])
def test_robust_read_is_the_command_lines_json(robust, file, key):
    path = robust.dir / file
    args = ["robust-read", path, "--json"] + (["--key", key] if key else [])
    found = file != "source.png" and key == "k"
    expected = json.loads(cli(*args, status=0 if found else 3).stdout)
    assert tessaly.robust_read(path, key=key).as_dict() == expected
    assert tessaly.robust_read(tessaly.load(path), key=key).as_dict() == dict(expected, picture=None)


ROBUST_ERRORS = [
    ("neither", lambda f: tessaly.robust_mark(f.source), tessaly.Error, "text or id, one of them"),
    ("both", lambda f: tessaly.robust_mark(f.source, text="a", id=1), tessaly.Error, "text or id, one of them"),
    ("long-text", lambda f: tessaly.robust_mark(f.source, text="123456789"), tessaly.Error, "8 bytes"),
    ("id-too-large", lambda f: tessaly.robust_mark(f.source, id=1 << 64), tessaly.Error, "2^64"),
    ("id-type", lambda f: tessaly.robust_mark(f.source, id=1.5), TypeError, "id is an int or a str"),
    ("empty-key", lambda f: tessaly.robust_read(f.source, key=""), tessaly.Error, "the key is empty"),
    ("strength", lambda f: tessaly.robust_mark(f.source, text="a", strength=5), tessaly.Error, "strength"),
    ("too-small", lambda f: tessaly.robust_mark(f.source[:200], text="a"), tessaly.Error, "256"),
]


@pytest.mark.parametrize("call, kind, says", [e[1:] for e in ROBUST_ERRORS], ids=[e[0] for e in ROBUST_ERRORS])
def test_robust_errors_and_their_types(robust, call, kind, says):
    with pytest.raises(kind) as e:
        call(robust)
    assert says in str(e.value)


# ---- tessaly.batch ----


def test_batch_encrypt_file_is_the_command_lines_batch_line(files):
    cli("batch", "encrypt", "--watermark", files.watermark_path, "--report", "-o", files.dir / "cli",
        files.source_path, "--log", files.dir / "log.jsonl")
    expected = json.loads((files.dir / "log.jsonl").read_text())
    row = tessaly.batch.encrypt_file(files.source_path, files.watermark_path, files.dir / "py" / "source.bmp",
                                     report=True)
    assert isinstance(row, tessaly.BatchRow) and row.status == "ok" and row.error is None
    got = row.as_dict()
    assert got.pop("ms") >= 0 and expected.pop("ms") >= 0
    assert got == dict(expected, output=str(files.dir / "py" / "source.bmp"))
    assert (files.dir / "py" / "source.bmp").read_bytes() == (files.dir / "cli" / "source.bmp").read_bytes()


# (what is asked for, the command line's arguments for the same, what the refusal says)
BATCH_REFUSALS = [
    ("own-source", lambda f: f.source_path, "is the source"),
    ("watermark", lambda f: f.watermark_path, "is the watermark"),
    ("lossy", lambda f: f.dir / "o.jpg", "JPEG is lossy"),
]


@pytest.mark.parametrize("out, says", [r[1:] for r in BATCH_REFUSALS], ids=[r[0] for r in BATCH_REFUSALS])
def test_batch_encrypt_file_refuses_what_the_command_line_refuses(files, out, says):
    before = {p.name: p.read_bytes() for p in files.dir.iterdir()}
    with pytest.raises(tessaly.Error) as e:
        tessaly.batch.encrypt_file(files.source_path, files.watermark_path, out(files))
    assert says in str(e.value)
    assert str(e.value) == cli_error("encrypt", files.source_path, files.watermark_path, "-o", out(files))[0]
    assert {p.name: p.read_bytes() for p in files.dir.iterdir()} == before


# (the source, where its output goes)
FAILED_PICTURES = [
    ("folder-is-a-file", lambda f: f.source_path, lambda f: f.source_path / "o.bmp", "Cannot create file"),
    ("source-missing", lambda f: f.dir / "missing.bmp", lambda f: f.dir / "out" / "o.bmp", "Cannot open file"),
    ("source-damaged", lambda f: f.dir / "bad.bmp", lambda f: f.dir / "out" / "o.bmp", "not valid"),
]


@pytest.mark.parametrize("source, out, says", [r[1:] for r in FAILED_PICTURES], ids=[r[0] for r in FAILED_PICTURES])
def test_a_picture_that_fails_is_a_failed_row(files, source, out, says):
    damaged_bmp(files.dir / "bad.bmp")
    row = tessaly.batch.encrypt_file(source(files), files.watermark, out(files))
    assert (row.status, row["status"]) == ("failed", "failed")
    assert says in row.error and not out(files).exists()
