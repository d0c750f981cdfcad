import os
import signal
import time

import dask.bag
import numpy as np
import pandas
from distributed import Client, LocalCluster, wait

import tessaly
import tessaly.batch
from conftest import cli, picture

COUNT = 200
WAIT = 240  # seconds: any wait here ends, even on a machine busy with other work


def outputs(folder):
    """The files a run left in folder, by name, but the hidden temporary files of
    saves a killed worker never finished (they never bear an output's name)."""
    return {p.name: p.read_bytes() for p in folder.iterdir() if not p.name.startswith(".")}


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

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(2, timeout=WAIT)

        # The README's way: a bag of file names, one task per picture, rows into a table.
        out = str(tmp_path / "bag")
        bag = dask.bag.from_sequence(files, npartitions=8).map(
            lambda f: tessaly.batch.encrypt_file(f, mark, tessaly.batch.output_name(f, out)))
        table = pandas.DataFrame(client.compute(bag).result(timeout=WAIT))
        assert list(table["status"]) == ["ok"] * COUNT, table["error"][0]
        assert {"input", "output", "status", "error", "ms"} <= set(table.columns)
        assert outputs(tmp_path / "bag") == expected

        # A worker process killed while the pictures are marked: Dask runs its
        # pictures again elsewhere, and no output is lost or left half written.
        out = str(tmp_path / "killed")
        futures = client.map(tessaly.batch.encrypt_file, files, [mark] * COUNT,
                             [tessaly.batch.output_name(f, out) for f in files], pure=False)
        deadline = time.monotonic() + WAIT
        while sum(f.done() for f in futures) < COUNT // 5 and time.monotonic() < deadline:
            time.sleep(0.01)
        victim = next(iter(client.run(os.getpid, workers=list(client.scheduler_info()["workers"])[:1]).values()))
        os.kill(victim, signal.SIGKILL)
        assert not wait(futures, timeout=WAIT).not_done
        assert [r["status"] for r in client.gather(futures)] == ["ok"] * COUNT
        assert outputs(tmp_path / "killed") == expected
