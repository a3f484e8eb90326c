"""The listing and the reading against numpy doing the same job.

    PYTHONPATH=build-bench/python /usr/bin/python3 bench/python_listing_peers.py HZPLOT FILE

HZPLOT is the built program, FILE a horizon file (bench/make_horizons). Three
rows, each its pair timed in turn RUNS times (5 unless the variable says),
with the median of the runs' ratios hzplot / numpy (below 1: hzplot is
faster):

  file to listing   `HZPLOT FILE -u --listing=L --device=null --no-wait`
                    against a numpy script run as a process of its own: the
                    file read with np.fromfile, each pick's depth along the
                    vertical ray, and the listing's lines written with
                    np.savetxt, a separator before each horizon
  listing()         hzplot.listing(FILE, "-u") against the same in memory
  read()            hzplot.read(FILE) against np.fromfile and the records
                    cut into horizons

Prints one line a row: "what hzplot_s numpy_s ratio". The numpy peers list
depth as float64 arithmetic gives it, not digit for digit as hzplot does.
"""
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import hzplot

NUMPY_LISTING = r"""
import sys
import numpy as np
numbers = np.fromfile(sys.argv[1], sep=" ")
v_zero, k = numbers[0], numbers[1]
records = numbers[6:].reshape(-1, 3)
ends = np.nonzero(records[:, 0] == -1)[0]
if len(ends):
    records = records[: ends[0]]
records = records[(records[:, 0] == 0) | (records[:, 0] == 1)]
starts = np.nonzero(records[:, 0] == 1)[0]
with open(sys.argv[2], "w") as out:
    for picks in np.split(records, starts[1:] if len(starts) else []):
        picks = picks[picks[:, 0] == 0]
        if len(picks) == 0:
            continue
        out.write("0  0  0.0\n")
        depth = v_zero / k * np.expm1(k * picks[:, 2] / 2)
        np.savetxt(out, np.column_stack([picks[:, 1], depth]), fmt="%.3f  %.3f")
    out.write("-1  0  0.0\n")
"""


def numpy_read(path):
    numbers = np.fromfile(path, sep=" ")
    records = numbers[6:].reshape(-1, 3)
    ends = np.nonzero(records[:, 0] == -1)[0]
    if len(ends):
        records = records[: ends[0]]
    records = records[(records[:, 0] == 0) | (records[:, 0] == 1)]
    starts = np.nonzero(records[:, 0] == 1)[0]
    return [p[p[:, 0] == 0][:, 1:] for p in np.split(records, starts[1:] if len(starts) else [])]


def numpy_listing_text(path):
    numbers = np.fromfile(path, sep=" ")
    v_zero, k = numbers[0], numbers[1]
    out = io.StringIO()
    for picks in numpy_read(path):
        if len(picks) == 0:
            continue
        out.write("0  0  0.0\n")
        depth = v_zero / k * np.expm1(k * picks[:, 1] / 2)
        np.savetxt(out, np.column_stack([picks[:, 0], depth]), fmt="%.3f  %.3f")
    out.write("-1  0  0.0\n")
    return out.getvalue()


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def row(what, ours, theirs, runs):
    times = [(timed(ours), timed(theirs)) for _ in range(runs)]
    mine = statistics.median(a for a, _ in times)
    peer = statistics.median(b for _, b in times)
    ratio = statistics.median(a / b for a, b in times)
    print(f"{what} {mine:.4f} {peer:.4f} {ratio:.2f}")


def main():
    program, path = sys.argv[1], sys.argv[2]
    runs = int(os.environ.get("RUNS", "5"))
    with tempfile.TemporaryDirectory() as folder:
        listed, peer_listed = os.path.join(folder, "hz.lst"), os.path.join(folder, "np.lst")
        command = [program, path, "-u", f"--listing={listed}", "--device=null", "--no-wait"]
        row("file_to_listing",
            lambda: subprocess.run(command, check=True, stderr=subprocess.DEVNULL),
            lambda: subprocess.run([sys.executable, "-c", NUMPY_LISTING, path, peer_listed],
                                   check=True),
            runs)
    row("listing()", lambda: hzplot.listing(path, "-u"), lambda: numpy_listing_text(path), runs)
    row("read()", lambda: hzplot.read(path), lambda: numpy_read(path), runs)


if __name__ == "__main__":
    main()
