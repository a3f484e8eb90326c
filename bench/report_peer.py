"""The report figure's peers: the conversion in numpy and the figure in matplotlib.

    /usr/bin/python3 bench/report_peer.py FILE OUT SWITCH...

Reads the horizon file FILE with numpy (records of code, x and t; code 1
starts a horizon, -1 ends the data, other codes are skipped), converts it as
hzplot does for the switches -t, -u and -m (time as picked, depth along
vertical rays, each segment migrated along its own dip, the emergence sine
clamped at 0.7 beyond 0.71), then plots what hzplot's report figure shows,
on a page of 16 by 10 cm (time above depth where both are asked for, lines
0.75 pt wide, a legend, titles) and saves it to OUT, a PDF or a PNG at 300
dpi. Prints "read R convert C plot P" in seconds: the plot-and-save (P) is
the figure's time, as matplotlib's users pay it.
"""
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402


def read(path):
    """The header's numbers, and x, t and the horizon's number of each pick."""
    with open(path, "rb") as f:
        words = f.read().replace(b"\x1a", b" ").split()
    numbers = np.array(words, dtype=np.float64)
    records = numbers[6:].reshape(-1, 3)
    ends = np.nonzero(records[:, 0] == -1)[0]
    if len(ends):
        records = records[: ends[0]]
    records = records[(records[:, 0] == 0) | (records[:, 0] == 1)]
    horizon = np.cumsum(records[:, 0] == 1)
    points = records[:, 0] == 0
    return numbers[:6], records[points, 1], records[points, 2], horizon[points]


def convert(header, x, t, h, switches):
    """Depth along vertical rays of each pick, and with -m each segment's ends
    migrated, as an array of (segment, end, x or z)."""
    v_zero, k = header[0], header[1]
    # Segments join consecutive picks of one horizon.
    same = h[1:] == h[:-1]
    x1, x2, t1, t2 = x[:-1][same], x[1:][same], t[:-1][same], t[1:][same]
    depth = v_zero / k * np.expm1(k * t / 2)
    if "-m" not in switches:
        return depth, None
    s = v_zero * (t2 - t1) / 2 / ((x2 - x1) + 0.001)
    s = np.where(s > 0.71, 0.7, np.where(s < -0.71, -0.7, s))
    tan_half = np.tan(np.arcsin(s) / 2)

    def at(tt, xx):
        theta = 2 * np.arctan(np.exp(k * tt / 2) * tan_half)
        sinh, cosh = np.sinh(k * tt / 2), np.cosh(k * tt / 2)
        return xx - sinh * v_zero / k * np.sin(theta), (cosh + sinh * np.cos(theta) - 1) * v_zero / k

    xs, zs = at(t1, x1)
    xe, ze = at(t2, x2)
    return depth, np.stack([np.stack([xs, zs], 1), np.stack([xe, ze], 1)], 1)


def horizons(x, h, values):
    """Each horizon's polyline of (x, value)."""
    cuts = np.nonzero(h[1:] != h[:-1])[0] + 1
    return [np.stack([xx, vv], 1) for xx, vv in zip(np.split(x, cuts), np.split(values, cuts))]


def plot(out, header, x, t, h, depth, migrated, switches):
    """The figure, saved to out."""
    z_max, x_max, top_left, t_max = header[2:6]
    time_panel = "-t" in switches
    depth_panel = "-u" in switches or "-m" in switches
    rows = time_panel + depth_panel
    figure, axes = plt.subplots(rows, 1, sharex=True, figsize=(16 / 2.54, 10 / 2.54), squeeze=False)
    row = 0
    if time_panel:
        a = axes[row, 0]
        a.add_collection(LineCollection(horizons(x, h, t), linewidths=0.75, colors="#222222",
                                        label="as picked"))
        a.set_ylim(t_max, 0)
        a.set_ylabel("Two-way time")
        a.legend(loc="upper left", fontsize=7)
        row += 1
    if depth_panel:
        a = axes[row, 0]
        if "-u" in switches:
            a.add_collection(LineCollection(horizons(x, h, depth), linewidths=0.75, colors="#0072B2",
                                            label="unmigrated"))
        if migrated is not None:
            a.add_collection(LineCollection(migrated, linewidths=0.75, colors="#D55E00",
                                            label="migrated"))
        a.set_ylim(z_max, 0)
        a.set_ylabel("Depth")
        a.legend(loc="upper left", fontsize=7)
    axes[-1, 0].set_xlim(top_left, x_max)
    axes[-1, 0].set_xlabel("Distance")
    figure.savefig(out, dpi=300)


def main():
    path, out, switches = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    start = time.perf_counter()
    header, x, t, h = read(path)
    read_s = time.perf_counter() - start
    start = time.perf_counter()
    depth, migrated = convert(header, x, t, h, switches)
    convert_s = time.perf_counter() - start
    start = time.perf_counter()
    plot(out, header, x, t, h, depth, migrated, switches)
    plot_s = time.perf_counter() - start
    print(f"read {read_s:.3f} convert {convert_s:.3f} plot {plot_s:.3f}")


if __name__ == "__main__":
    main()
