import linecache
import os
import signal
import threading
import time
from pathlib import Path

import dask
import numpy as np
from distributed import Client, LocalCluster, wait

import tessaly
import tessaly.batch
from conftest import cli, picture

COUNT = 200
WAIT = 240  # seconds: any wait here ends, even on a machine busy with other work


def outputs(folder):
    """The files a run left in folder, by name: a save a killed worker never
    finished had no name yet, and leaves nothing."""
    return {p.name: p.read_bytes() for p in folder.iterdir()}


def readme_mark_folder():
    """mark_folder of the README's script, as the README has it."""
    text = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    block = text.split("<!-- python/tests/test_dask.py runs mark_folder from this block. -->")[1]
    code = block.split("```python\n", 1)[1].split("```", 1)[0]
    # Dask reads a function's source to name its tasks: it finds it under this name.
    name = "<README.md: mark_folder.py>"
    linecache.cache[name] = (len(code), None, code.splitlines(keepends=True), name)
    namespace = {"__name__": "mark_folder"}
    exec(compile(code, name, "exec"), namespace)
    return namespace["mark_folder"]


def bounded(call, *args):
    """call(*args), failing when it has not ended within WAIT seconds."""
    outcome = {}

    def run():
        try:
            outcome["value"] = call(*args)
        except BaseException as e:  # handed to the test's thread
            outcome["error"] = e

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    thread.join(WAIT)
    if "error" in outcome:
        raise outcome["error"]
    assert "value" in outcome, f"not done in {WAIT} s"
    return outcome["value"]


def test_a_dataset_on_two_worker_processes_is_the_batch_of_the_command_line(tmp_path):
    rng = np.random.default_rng(11)
    (tmp_path / "pictures").mkdir()
    for i in range(COUNT):
        tessaly.save(tmp_path / "pictures" / f"p{i:03}.{('bmp', 'png')[i % 2]}", picture(rng, 24 + i % 7, 20 + i % 5))
    mark = str(tmp_path / "mark.bmp")
    tessaly.save(mark, picture(rng, 3, 4, grey=True))
    cli("batch", "encrypt", "--watermark", mark, "-o", tmp_path / "cli", "--jobs", "2", tmp_path / "pictures")
    expected = outputs(tmp_path / "cli")
    files = tessaly.batch.pictures(tmp_path / "pictures")
    assert len(files) == len(expected) == COUNT

    # A machine busy with other work may start the workers slowly: the connections wait as long as the test does.
    with dask.config.set({"distributed.comm.timeouts.connect": f"{WAIT}s"}), \
            LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(2, timeout=WAIT)

        # The README's script: a bag of file names, one task per picture, rows into a table.
        table = bounded(readme_mark_folder(), client, tmp_path / "pictures", mark, tmp_path / "bag")
        assert list(table["status"]) == ["ok"] * COUNT, table["error"][0]
        assert {"input", "output", "status", "error", "ms"} <= set(table.columns)
        assert outputs(tmp_path / "bag") == expected

        # A worker process killed while the pictures are marked: Dask runs its
        # pictures again elsewhere, and no output is lost, left half written or
        # left as a hidden temporary file.
        out = str(tmp_path / "killed")
        futures = client.map(tessaly.batch.encrypt_file, files, [mark] * COUNT,
                             [tessaly.batch.output_name(f, out) for f in files], pure=False)
        deadline = time.monotonic() + WAIT
        while sum(f.done() for f in futures) < COUNT // 5 and time.monotonic() < deadline:
            time.sleep(0.01)
        victim = next(iter(client.run(os.getpid, workers=list(client.scheduler_info()["workers"])[:1]).values()))
        os.kill(victim, signal.SIGKILL)
        assert not wait(futures, timeout=WAIT).not_done
        assert [r.status for r in client.gather(futures)] == ["ok"] * COUNT
        assert outputs(tmp_path / "killed") == expected
