"""The report figure's GMT peer: the data of bench/report_peer.py, plotted with GMT 6.

    /usr/bin/python3 bench/report_peer_gmt.py FILE OUT SWITCH...

Reads and converts the horizon file FILE as bench/report_peer.py does (numpy),
then hands the lines to GMT as its native binary tables (x and the value in
float64, a row of NaN between two lines, which GMT takes for a new segment)
and plots what hzplot's report figure shows in a GMT session of its own: the
time panel above the depth panel, 13 cm wide, lines 0.75 pt wide, a legend
in each and the axes' labels, saved as a PDF or, for OUT ending in .png, a PNG at 300
dpi. Prints "read R convert C plot P" in seconds, as the matplotlib peer
does: P, the tables written and GMT's session from begin to end, is the
figure's time.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from report_peer import convert, read


def lines_table(path, x, h, values):
    """Each horizon's polyline, the horizons apart."""
    breaks = np.nonzero(h[1:] != h[:-1])[0] + 1
    xs = np.insert(x, breaks, np.nan)
    vs = np.insert(values, breaks, np.nan)
    np.column_stack([xs, vs]).tofile(path)


def segments_table(path, migrated):
    """Each migrated segment on its own, as the matplotlib peer draws them."""
    n = len(migrated)
    rows = np.full((n, 3, 2), np.nan)
    rows[:, :2, :] = migrated
    rows.reshape(-1, 2).tofile(path)


def commands(work, header, switches, out):
    """The GMT session's commands, one argument list each."""
    z_max, x_max, top_left, t_max = header[2:6]
    panels = []
    if "-t" in switches:
        panels.append(("time", t_max, "Two-way time", [("time.bin", "#222222", "as picked")]))
    if "-u" in switches or "-m" in switches:
        drawn = []
        if "-u" in switches:
            drawn.append(("depth.bin", "#0072B2", "unmigrated"))
        if "-m" in switches:
            drawn.append(("migrated.bin", "#D55E00", "migrated"))
        panels.append(("depth", z_max, "Depth", drawn))
    prefix, kind = os.path.splitext(out)
    formats = "png E300" if kind == ".png" else "pdf"
    run = [["gmt", "begin", os.path.abspath(prefix)] + formats.split(),
           ["gmt", "set", "FONT_ANNOT_PRIMARY", "7p", "FONT_LABEL", "8p", "MAP_FRAME_PEN", "0.5p"]]
    height = 7.0 / len(panels)
    for row, (panel, bottom, label, drawn) in enumerate(panels):
        last = row == len(panels) - 1
        frame = ["-Bxaf+lDistance" if last else "-Bxaf", f"-Byaf+l{label}",
                 "-BWSne" if last else "-BWsne"]
        shift = [] if row == 0 else [f"-Y-{height + 0.4}c"]
        for n, (table, colour, _) in enumerate(drawn):
            run.append(["gmt", "plot", os.path.join(work, table), "-bi2d",
                        f"-R{top_left}/{x_max}/0/{bottom}", f"-JX13c/-{height}c",
                        f"-W0.75p,{colour}"] + (frame + shift if n == 0 else []))
        legend = os.path.join(work, panel + ".legend")
        with open(legend, "w") as f:
            for _, colour, name in drawn:
                f.write(f"S 0.25c - 0.4c - 0.75p,{colour} 0.55c {name}\n")
        run.append(["gmt", "legend", legend, "-DjTL+o0.15c", "-F+p0.5p+gwhite",
                    "--FONT_ANNOT_PRIMARY=7p"])
    run.append(["gmt", "end"])
    return run


def main():
    path, out, switches = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    start = time.perf_counter()
    header, x, t, h = read(path)
    read_s = time.perf_counter() - start
    start = time.perf_counter()
    depth, migrated = convert(header, x, t, h, switches)
    convert_s = time.perf_counter() - start
    with tempfile.TemporaryDirectory() as work:
        start = time.perf_counter()
        if "-t" in switches:
            lines_table(os.path.join(work, "time.bin"), x, h, t)
        if "-u" in switches:
            lines_table(os.path.join(work, "depth.bin"), x, h, depth)
        if migrated is not None:
            segments_table(os.path.join(work, "migrated.bin"), migrated)
        # A session of its own: runs side by side do not share GMT's state.
        env = dict(os.environ, GMT_SESSION_NAME=str(os.getpid()), GMT_TMPDIR=work)
        for command in commands(work, header, switches, out):
            subprocess.run(command, check=True, env=env, cwd=work, stdout=subprocess.DEVNULL)
        plot_s = time.perf_counter() - start
    print(f"read {read_s:.3f} convert {convert_s:.3f} plot {plot_s:.3f}")


if __name__ == "__main__":
    main()
