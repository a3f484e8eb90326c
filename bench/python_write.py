"""Horizons.write() against the same records formatted in Python.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_write.py FILE

FILE a horizon file (bench/make_horizons). The best of three runs of
Horizons.write() on the file's picks, whose point records are formatted by
the extension, and of the plain form below, numpy's shortest text of each
float32 in an f-string; both files must read back equal to the picks.
"""
import os
import sys
import tempfile
import time

import numpy as np

import hzplot


def write_plain(horizons, path):
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(f"{np.float32(horizons.v_zero)} {np.float32(horizons.k)}\n")
        file.write(" ".join(repr(e) for e in horizons.extents) + "\n")
        for picks in horizons.horizons:
            file.write("1 0 0\n")
            file.writelines(f"0 {x} {t}\n" for x, t in picks)
        file.write("-1 0 0\n")


def best(work):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


horizons = hzplot.read(sys.argv[1])
points = sum(len(h) for h in horizons.horizons)
with tempfile.TemporaryDirectory() as folder:
    fast, plain = os.path.join(folder, "fast.hor"), os.path.join(folder, "plain.hor")
    fast_time = best(lambda: horizons.write(fast))
    plain_time = best(lambda: write_plain(horizons, plain))
    assert hzplot.read(fast) == horizons == hzplot.read(plain)
print(f"{points} points: write() {fast_time:.3f} s, plain {plain_time:.3f} s "
      f"({plain_time / fast_time:.1f}x)")
