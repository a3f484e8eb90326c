#!/usr/bin/python3
"""The csv and gmt listings through the readers they are made for: pandas and
numpy load the csv as it is, GMT draws the gmt listing and the listings of
scripts/gmt-listings.sh (skipped, with a message, where GMT is not
installed). Every number against the classic listing's three decimals.

listing_formats_load.py HZPLOT_BINARY SOURCE_DIR"""
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

BINARY, SOURCE = sys.argv[1], sys.argv[2]
LINE12 = os.path.join(SOURCE, "examples", "line12.hor")
ENV = dict(os.environ, HZPLOT_DEVICE="memory", SOURCE_DATE_EPOCH="668164023")


def listing(path, *args):
    run = subprocess.run([BINARY, "--no-wait", "--listing=-", path, *args],
                         capture_output=True, env=ENV, timeout=60, check=True)
    return run.stdout.decode("utf-8")


def classic_points(text):
    """The classic listing's points, horizon by horizon."""
    horizons = []
    for line in text.splitlines():
        if line in ("0  0  0.0", "-1  0  0.0"):
            horizons.append([])
        else:
            horizons[-1].append(tuple(float(v) for v in line.split()))
    return [h for h in horizons if h]


def check_against_classic(frame, classic, representation):
    rows = frame[frame.representation == representation]
    for number, points in enumerate(classic, start=1):
        mine = rows[rows.horizon == number]
        got = list(zip(mine.x.round(3), mine.value.round(3)))
        assert np.allclose(got, points, atol=6e-4), (representation, number)
        assert list(mine.end) == ["start"] + ["end"] * (len(points) - 1), number


def test_csv():
    # Comments and names leave the classic listing as it is; the names reach the csv.
    named = os.path.join(SOURCE, "examples", "line12_named.hor")
    assert listing(named, "-m") == listing(LINE12, "-m")
    frame = pd.read_csv(io.StringIO(listing(named, "-t", "--listing-format=csv")))
    assert frame.name.unique().tolist()[:2] == ["Top Chalk", "Base Tertiary"]
    text = listing(LINE12, "-u", "-m", "--listing-format=csv", "--names=Top,Second one")
    frame = pd.read_csv(io.StringIO(text))
    assert list(frame.columns) == ["horizon", "name", "representation", "x", "value", "end"]
    assert frame.representation.unique().tolist() == ["migrated", "depth"]
    assert frame.name[frame.horizon == 2].unique().tolist() == ["Second one"]
    check_against_classic(frame, classic_points(listing(LINE12, "-u")), "depth")
    # Segment by segment, each migrated segment is a start and an end.
    migrated = frame[frame.representation == "migrated"]
    assert migrated.end.tolist() == ["start", "end"] * (len(migrated) // 2)
    # The same table through numpy, and the numbers bit for bit as the
    # program computed them (pandas' own fast parser may miss the last bit).
    table = np.genfromtxt(io.StringIO(text), delimiter=",", names=True, dtype=None,
                          encoding="utf-8")
    assert table.dtype.names == tuple(frame.columns)
    exact = pd.read_csv(io.StringIO(text), float_precision="round_trip")
    assert np.array_equal(table["x"], exact.x.to_numpy())
    assert np.array_equal(table["value"], exact.value.to_numpy())
    assert np.allclose(frame.value, exact.value, rtol=1e-15, atol=0)
    # Picks: a migrated horizon is one line a horizon, as the classic listing.
    picks = pd.read_csv(io.StringIO(listing(LINE12, "-m", "--listing-format=csv",
                                            "--migration=picks")))
    classic = classic_points(listing(LINE12, "-m", "--migration=picks"))
    check_against_classic(picks, classic, "migrated")


def gmt_segments(text):
    """The gmt listing's segments: (header, points)."""
    segments = []
    for line in text.splitlines():
        if line.startswith(">"):
            assert re.fullmatch(r"> -Z[0-9]+( .+)?", line), line
            segments.append((line, []))
        else:
            x, v = line.split("\t")
            segments[-1][1].append((float(x), float(v)))
    return segments


def test_gmt():
    text = listing(LINE12, "-t", "--listing-format=gmt")
    segments = gmt_segments(text)
    classic = classic_points(listing(LINE12, "-t"))
    assert [h for h, _ in segments] == ["> -Z%d" % n for n in range(1, len(classic) + 1)]
    for (_, points), expected in zip(segments, classic):
        assert np.allclose(np.round(points, 3), expected, atol=6e-4)
    gmt = shutil.which("gmt")
    if gmt is None:
        print("listing_formats_load: gmt is not installed; gmt plot not tried")
        return False
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "line12.gmt"), "w") as f:
            f.write(text + listing(LINE12, "-m", "--listing-format=gmt"))
        env = dict(os.environ, GMT_SESSION_NAME=str(os.getpid()), HOME=work)
        script = ("gmt begin line12 png && gmt plot line12.gmt -R-2/12/0/6 -JX10c/-6c "
                  "-W0.5p -Ba && gmt end")
        subprocess.run(["sh", "-c", script], cwd=work, env=env, check=True, timeout=60,
                       capture_output=True)
        assert os.path.getsize(os.path.join(work, "line12.png")) > 1000
    # The batch script: three files listed and drawn.
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([os.path.join(SOURCE, "scripts", "gmt-listings.sh"), "-o", work],
                       env=dict(os.environ, HZPLOT=BINARY, HOME=work), check=True,
                       timeout=120, capture_output=True)
        for stem in ("line12", "exported", "line12_named"):
            assert os.path.getsize(os.path.join(work, stem + ".png")) > 1000, stem
            with open(os.path.join(work, stem + ".gmt")) as f:
                assert gmt_segments(f.read()), stem
    return True


test_csv()
sys.exit(0 if test_gmt() else 77)
