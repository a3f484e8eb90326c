"""Line 12 as picked in time and migrated to depth, side by side.

    PYTHONPATH=build/python /usr/bin/python3 examples/notebook.py [PICTURE.png]

Reads examples/line12.hor with hzplot, migrates each horizon along the
circular rays of the file's velocity law and draws both with matplotlib
(MPLBACKEND=Agg draws without a display). Writes line12-python.png unless
told another name.
"""
import pathlib
import sys

import matplotlib.pyplot as plt
from matplotlib.collections import LineCollection

import hzplot

picks = hzplot.read(str(pathlib.Path(__file__).with_name("line12.hor")))
picture = sys.argv[1] if len(sys.argv) > 1 else "line12-python.png"

figure, (time_axes, depth_axes) = plt.subplots(1, 2, figsize=(11, 4.5), sharex=True)
for horizon in picks.horizons:
    x, t = horizon[:, 0], horizon[:, 1]
    time_axes.plot(x, t, lw=1)
    # A row per segment, (x, depth) at its start and at its end: the
    # migrated segments of a steep horizon need not join up.
    segments = hzplot.convert(x, t, picks.v_zero, picks.k, "migrated")
    depth_axes.add_collection(LineCollection(segments.reshape(-1, 2, 2), lw=1,
                                             color=time_axes.lines[-1].get_color()))

time_axes.set(title="as picked", xlabel="x (km)", ylabel="two-way time (s)",
              ylim=(picks.t_max, 0))
depth_axes.set(title=f"migrated, v = {picks.v_zero:g} + {picks.k:g} z",
               xlabel="x (km)", ylabel="depth (km)", ylim=(picks.z_max, 0),
               xlim=(picks.top_left, picks.x_max))  # x_max: the right edge's position
figure.tight_layout()
figure.savefig(picture, dpi=100)
print(f"notebook.py: {picture} written")
