#!/usr/bin/python3
"""The Python module's speed, three figures with the ratios they are held to:

  encrypt  Encrypt of a 4000 x 3000 array (255 x 255 watermark) from Python
           against the same in-memory call from C++ (tessaly-passbench
           memory), by turns: the least wall and CPU milliseconds of each,
           and the median of the rounds' ratios; held to <= 1.05.
  threads  12 Encrypts of arrays of 512 x 512, 1024 x 768 and 1920 x 1080 on
           one Python thread, then on two: pictures per second, two over one;
           held to >= 1.7 on 2 cores for each size.
  interrupt  Ctrl-C (SIGINT) 1 s into an attack bench of an 8000 x 6000
           array and into a robust read of a 4000 x 3000 one: the seconds
           until KeyboardInterrupt; held to <= 0.5.
  dask     1,000 pictures of 512 x 512 through tessaly.batch.encrypt_file on
           a LocalCluster of one worker process, then of two (one thread
           each), the cluster started before the clock: two over one; held to
           >= 1.6. Beside it the workers' CPU time a picture, which two
           workers leave as one has it when the work is shared out well.

On a machine shared with other work every figure follows the other load;
the least of many runs is what it disturbed least (nice -n -10 helps).

  PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [encrypt|threads|interrupt|dask ...] [--runs N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import tessaly

BUILD = os.environ.get("TESSALY_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "build"))
MAKE = os.path.join(BUILD, "bench", "tessaly-makepicture")
PASS = os.path.join(BUILD, "bench", "tessaly-passbench")


def make(work, kind, width, height, name, seed=3):
    path = os.path.join(work, name)
    subprocess.run([MAKE, kind, str(width), str(height), path] + ([str(seed)] if kind == "source" else []), check=True)
    return path


def timed(call, runs):
    """Wall and CPU (this process's) milliseconds of call, after one run to warm up: the medians and the least."""
    call()
    wall, cpu = [], []
    for _ in range(runs):
        w, c = time.perf_counter(), time.process_time()
        call()
        wall.append((time.perf_counter() - w) * 1e3)
        cpu.append((time.process_time() - c) * 1e3)
    return statistics.median(wall), statistics.median(cpu), min(wall), min(cpu)


def bench_encrypt(work, runs, rounds=5):
    source, mark = make(work, "source", 4000, 3000, "s.bmp"), make(work, "watermark", 255, 255, "m.bmp")
    a, w = tessaly.load(source), tessaly.load(mark)[..., 0].copy()
    # C++ and Python by turns, so that both see the same of the machine's other work.
    cxx, py = [], []
    for _ in range(rounds):
        cxx.append(list(map(float, subprocess.run([PASS, "memory", source, mark, str(runs)], check=True,
                                                  capture_output=True, text=True).stdout.split())))
        py.append(timed(lambda: tessaly.encrypt(a, w), runs))
    best_cxx = [min(r[i] for r in cxx) for i in (2, 3)]
    best_py = [min(r[i] for r in py) for i in (2, 3)]
    ratios = [statistics.median(p[i] / c[i] for c, p in zip(cxx, py)) for i in (0, 1)]
    print(f"encrypt 4000x3000, least of {rounds} x {runs}: C++ {best_cxx[0]:.1f} ms wall, {best_cxx[1]:.1f} ms CPU; "
          f"Python {best_py[0]:.1f} ms wall, {best_py[1]:.1f} ms CPU; Python / C++ {best_py[0] / best_cxx[0]:.3f} "
          f"wall, {best_py[1] / best_cxx[1]:.3f} CPU; median of the rounds' ratios {ratios[0]:.3f} wall, "
          f"{ratios[1]:.3f} CPU (held to <= 1.05)")


THREAD_SIZES = ((512, 512), (1024, 768), (1920, 1080))


def bench_threads(work, runs, rounds=8):
    mark = tessaly.load(make(work, "watermark", 255, 255, "m.bmp"))[..., 0].copy()
    for width, height in THREAD_SIZES:
        sources = [tessaly.load(make(work, "source", width, height, f"s{width}-{i}.bmp", seed=i)) for i in range(12)]
        # Both on pool threads (each thread has its own malloc arena), both measured after a warm-up, taken by
        # turns so that both see the same of the machine's other work: the median of each round's least, and
        # the median of the rounds' ratios.
        walls, cpus, ratios = {1: [], 2: []}, {1: [], 2: []}, []
        for _ in range(rounds):
            this = {}
            for threads in (1, 2):
                with ThreadPoolExecutor(threads) as pool:
                    wall, cpu, least, _ = timed(lambda: list(pool.map(lambda s: tessaly.encrypt(s, mark), sources)),
                                                runs)
                this[threads] = least
                walls[threads].append(least)
                cpus[threads].append(cpu / len(sources))
            ratios.append(this[1] / this[2])
        one, two = statistics.median(walls[1]), statistics.median(walls[2])
        # The process's CPU time a picture: the same on two threads as on one when nothing is contended, whatever
        # share of the cores the machine's other work leaves.
        print(f"threads, 12 encrypts of {width}x{height}: one thread {one:.1f} ms ({len(sources) / one * 1e3:.0f}/s), "
              f"two {two:.1f} ms ({len(sources) / two * 1e3:.0f}/s): {one / two:.2f}x, median of {rounds} rounds' "
              f"ratios {statistics.median(ratios):.2f}x (held to >= 1.7 on 2 cores); CPU a picture "
              f"{statistics.median(cpus[1]):.2f} ms on one, {statistics.median(cpus[2]):.2f} ms on two")


def bench_interrupt(work, runs):
    import signal
    import threading

    import numpy as np

    rng = np.random.default_rng(1)
    calls = {
        "attack 8000x6000": lambda a=rng.integers(0, 256, (6000, 8000, 3), dtype=np.uint8),
        w=rng.integers(0, 256, (64, 64), dtype=np.uint8): tessaly.attack(a, w, "all"),
        "robust_read 4000x3000": lambda a=rng.integers(0, 256, (3000, 4000, 3), dtype=np.uint8): tessaly.robust_read(a),
    }
    for name, call in calls.items():
        delays = []
        for _ in range(runs):
            sent = []

            def interrupt():
                time.sleep(1)
                sent.append(time.perf_counter())
                os.kill(os.getpid(), signal.SIGINT)

            threading.Thread(target=interrupt, daemon=True).start()
            try:
                call()
                raise SystemExit(f"interrupt: {name} ended before Ctrl-C")
            except KeyboardInterrupt:
                delays.append(time.perf_counter() - sent[0])
            time.sleep(0.5)  # what the call left running sees its cancel
        print(f"interrupt, {name}: KeyboardInterrupt {statistics.median(delays):.3f} s after Ctrl-C (median of {runs}), "
              f"at most {max(delays):.3f} s (held to <= 0.5)")


def worker_cpu():
    """The CPU seconds of this process so far (run on each worker)."""
    t = os.times()
    return t.user + t.system


def bench_dask(work, runs, count=1000):
    from distributed import Client, LocalCluster
    import dask.bag
    import tessaly.batch

    # A few different photos under count names: making one costs more than marking it.
    os.mkdir(os.path.join(work, "in"))
    seeds = [make(work, "source", 512, 512, f"seed{i}.bmp", seed=i) for i in range(16)]
    for i in range(count):
        shutil.copy(seeds[i % 16], os.path.join(work, "in", f"p{i:04}.bmp"))
    mark = make(work, "watermark", 64, 64, "mark.bmp")
    files = tessaly.batch.pictures(os.path.join(work, "in"))
    out = os.path.join(work, "out")

    # Both clusters up at once (an idle one costs next to nothing) and run by turns, so that both see the
    # same of the machine's other work; the least wall time of each.
    clusters = {n: LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None)
                for n in (1, 2)}
    clients = {n: Client(cluster) for n, cluster in clusters.items()}
    try:
        for n, client in clients.items():
            client.wait_for_workers(n, timeout=300)
        walls, cpus, made = {}, {1: 0.0, 2: 0.0}, iter(range(10**6))
        for round in range(runs + 1):  # the first of each warms up
            for n, client in clients.items():
                # A new output folder each run: a bag of the same tasks would be the same keys, whose results
                # the scheduler may still hold.
                dest = f"{out}-{next(made)}"
                bag = dask.bag.from_sequence(files, npartitions=32).map(
                    lambda f: tessaly.batch.encrypt_file(f, mark, tessaly.batch.output_name(f, dest)))
                before = sum(client.run(worker_cpu).values())
                start = time.perf_counter()
                rows = client.compute(bag).result(timeout=600)
                wall = time.perf_counter() - start
                assert len(rows) == count and all(r["status"] == "ok" for r in rows)
                shutil.rmtree(dest)  # a tmpfs filling up with outputs slows every later run
                if round > 0:
                    walls[n] = min(walls.get(n, wall), wall)
                    cpus[n] += (sum(client.run(worker_cpu).values()) - before) / runs / count * 1e3
    finally:
        for client in clients.values():
            client.close()
        for cluster in clusters.values():
            cluster.close()
    for n in (1, 2):
        print(f"dask, {count} pictures of 512x512 on {n} worker(s): {count / walls[n]:.0f} pictures/s, "
              f"{cpus[n]:.2f} ms of the workers' CPU a picture")
    print(f"dask: two workers over one {walls[1] / walls[2]:.2f}x (held to >= 1.6)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("parts", nargs="*", default=["encrypt", "threads", "interrupt", "dask"])
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    parts = {"encrypt": bench_encrypt, "threads": bench_threads, "interrupt": bench_interrupt, "dask": bench_dask}
    for part in args.parts:
        work = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
        try:
            parts[part](work, args.runs)
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
