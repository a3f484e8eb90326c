"""listing() and convert() of the Python module against the program.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_listing.py HZPLOT FILE

HZPLOT is the built program, FILE a horizon file (bench/make_horizons). For
-m, -u and -t: the best of five runs of `HZPLOT_THREADS=1 hzplot FILE SWITCH
--listing=X --device=memory --no-wait`, of listing(FILE, [SWITCH]) (checked
against the program's listing) and of convert() on the file's picks in one
array per horizon, runs of each taken in turn.
"""
import os
import subprocess
import sys
import tempfile
import time

import hzplot

program, path = sys.argv[1], sys.argv[2]
picks = hzplot.read(path)
modes = {"-m": "migrated", "-u": "depth", "-t": "time"}


def timed(work):
    def run():
        start = time.perf_counter()
        work()
        return time.perf_counter() - start
    return run


with tempfile.TemporaryDirectory() as folder:
    listed = os.path.join(folder, "listing")
    for switch, mode in modes.items():
        command = [program, path, switch, f"--listing={listed}", "--device=memory", "--no-wait"]
        run_program = timed(lambda: subprocess.run(
            command, check=True, env={**os.environ, "HZPLOT_THREADS": "1"}))
        run_listing = timed(lambda: hzplot.listing(path, [switch]))
        run_convert = timed(lambda: [hzplot.convert(h[:, 0], h[:, 1], picks.v_zero, picks.k, mode)
                                     for h in picks.horizons])
        runs = (run_program, run_listing, run_convert)
        times = [run() for run in runs]
        for _ in range(4):
            times = [min(t, run()) for t, run in zip(times, runs)]
        with open(listed) as text:
            assert hzplot.listing(path, [switch]) == text.read()
        print(f"{switch}: program {times[0]:.3f} s, listing() {times[1]:.3f} s "
              f"({times[1] / times[0]:.2f}x), convert() {times[2]:.3f} s "
              f"({times[2] / times[0]:.2f}x)")
