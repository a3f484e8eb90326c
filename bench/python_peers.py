"""depth() and convert() of the Python module against numpy doing the same job.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_peers.py [N]

N picks (2 000 000 by default) of one horizon, in the two kinds of
bench/make_horizons: times with three decimals (plain) and with two (mixed:
jagged). Each call and its numpy peer are run in turn, seven times; the
medians and the ratio hzplot / numpy are printed (below 1: hzplot is faster).
The numpy peers compute in float64 what the module computes (the module
carries its arithmetic further, in long double where the formulas ask it).
"""
import statistics
import sys
import time

import numpy as np

import hzplot

n = int(sys.argv[1]) if len(sys.argv) > 1 else 2_000_000
v_zero, k = np.float32(1800.0), np.float32(0.6)


def picks(decimals):
    rng = np.random.default_rng(1)
    x = np.cumsum(rng.uniform(5, 25, n)).astype(np.float32)
    t = np.round(1.5 + 0.8 * np.sin(x / 4000) + rng.normal(0, 0.002, n), decimals)
    return x, t.astype(np.float32)


def numpy_depth(t):
    exponent = np.float64(k) * t / 2
    return (np.cosh(exponent) + np.sinh(exponent) - 1) * (np.float64(v_zero) / np.float64(k))


def numpy_segments(x, v):
    return np.column_stack((x[:-1], v[:-1], x[1:], v[1:]))


def numpy_migrated(x, t):
    x, t = x.astype(np.float64), t.astype(np.float64)
    v_k = np.float64(v_zero) / np.float64(k)
    sine = v_zero * (np.diff(t) / 2) / (np.diff(x) + 0.001)
    sine = np.where(sine > 0.71, 0.7, np.where(sine < -0.71, -0.7, sine))
    tan_half = np.tan(np.arcsin(sine) / 2)
    ends = []
    for picked_x, picked_t in ((x[:-1], t[:-1]), (x[1:], t[1:])):
        exponent = np.float64(k) * picked_t / 2
        theta = 2 * np.arctan(np.exp(exponent) * tan_half)
        sinh = np.sinh(exponent)
        ends.append((picked_x - sinh * v_k * np.sin(theta),
                     (np.cosh(exponent) + sinh * np.cos(theta) - 1) * v_k))
    return np.column_stack((ends[0][0], ends[0][1], ends[1][0], ends[1][1]))


def median_pair(ours, theirs, runs=7):
    times = ([], [])
    for _ in range(runs):
        for work, kept in zip((ours, theirs), times):
            start = time.perf_counter()
            work()
            kept.append(time.perf_counter() - start)
    return statistics.median(times[0]), statistics.median(times[1])


for kind, decimals in (("plain", 3), ("mixed", 2)):
    x, t = picks(decimals)
    t64 = t.astype(np.float64)
    jobs = {
        "depth()": (lambda: hzplot.depth(t, v_zero, k), lambda: numpy_depth(t64)),
        'convert(.., "depth")': (lambda: hzplot.convert(x, t, v_zero, k, "depth"),
                                 lambda: numpy_segments(x, numpy_depth(t64))),
        'convert(.., "migrated")': (lambda: hzplot.convert(x, t, v_zero, k, "migrated"),
                                    lambda: numpy_migrated(x, t)),
    }
    for name, (ours, theirs) in jobs.items():
        mine, peer = median_pair(ours, theirs)
        print(f"{kind:5} {name:24} hzplot {mine * 1e3:8.1f} ms  numpy {peer * 1e3:8.1f} ms  "
              f"ratio {mine / peer:.2f}")
