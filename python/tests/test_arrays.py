# Horizons made from arrays, written and read back, and handed to every call
# in place of a file; switches as one string; figures for a notebook.
import json
import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest

import hzplot
from conftest import EXAMPLES

TWO = EXAMPLES / "two_horizons.hor"


def made():
    """Two horizons of awkward single-precision values, and one of no picks."""
    rng = np.random.default_rng(5)
    wide = np.float32(rng.uniform(-1, 1, 40)) * np.float32(10.0) ** rng.integers(-30, 30, 40)
    return hzplot.Horizons(2000.5, 0.3, [
        np.column_stack([np.linspace(0, 1, 20) * 0.1, np.abs(wide[:20])]),
        np.column_stack([wide[20:], np.float32([1e-45, -0.0, 3.4e38] + [1.1] * 17)]),
        np.zeros((0, 2)),
    ], names=["Top Chalk", "Base Tertiary", "empty"], extents=(8000.1, 0.1, -0.3, 4.7))


def test_written_horizons_read_back_equal(tmp_path):
    horizons = made()
    path = tmp_path / "made.hor"
    horizons.write(path)
    read = hzplot.read(path)
    assert read.names is None
    horizons.names = None
    assert read == horizons
    assert [h.dtype for h in read.horizons] == [np.float32] * 3
    assert (read.v_zero, read.k) == (np.float32(2000.5), np.float32(0.3))
    # The same picks as the file gives them, by either path.
    assert hzplot.listing(horizons, "-t") == hzplot.listing(str(path), ["-t"])


def test_names_are_written_only_when_asked(tmp_path):
    horizons = made()
    horizons.write(tmp_path / "plain.hor")
    assert "#" not in (tmp_path / "plain.hor").read_text()
    horizons.write(tmp_path / "named.hor", names=True)
    lines = (tmp_path / "named.hor").read_text().splitlines()
    assert [lines[i + 1] for i, line in enumerate(lines) if line.startswith("#")] == ["1 0 0"] * 3
    assert [line for line in lines if line.startswith("#")] == [
        "# name: Top Chalk", "# name: Base Tertiary", "# name: empty"]
    assert hzplot.read(tmp_path / "named.hor") == horizons
    named = hzplot.read(EXAMPLES / "line12_named.hor")
    assert named.names[0] == "Top Chalk" and len(named.names) == len(named.horizons)
    unnamed = hzplot.Horizons(2000, 0.5, [[[0, 1]], [[1, 2]]])
    assert (unnamed.names, unnamed.name(1)) == (None, "horizon 2")
    with pytest.raises(ValueError, match="one line"):
        hzplot.Horizons(2000, 0.5, [[[0, 1]]], names=["a\nb"]).write(tmp_path / "x", names=True)


def test_default_extents_hold_the_picks_in_time_and_depth():
    horizons = hzplot.Horizons(2000, 0.5, [[[100, 1.0], [350, 2.0]], [[120, 0.5], [90, 3.0]]])
    assert horizons.extents == pytest.approx((hzplot.depth(3.15, 2000, 0.5), 350, 90, 3.15),
                                             rel=1e-6)
    assert hzplot.Horizons(2000, 0, [[[5, 2]]]).extents == pytest.approx((2100, 10, 5, 2.1))
    assert hzplot.Horizons(2000, 0.5, []).extents == (1.0, 1.0, 0.0, 1.0)
    # A depth beyond the double range falls back to 1.
    assert hzplot.Horizons(2000, 0.5, [[[0, 3e38]]]).z_max == 1.0
    # The right edge is the position there, as the extents line has it.
    read = hzplot.read(EXAMPLES / "line12.hor")
    assert (read.top_left, read.x_max) == (0, 10)


@pytest.mark.parametrize("arguments, message", [
    ((2000, 0.5, [[1, 2, 3]]), r"shape \(N, 2\)"),
    ((2000, 0.5, [[[0, np.nan]]]), "not finite"),
    ((2000, 0.5, [[[0, 1e39]]]), "not finite"),
    ((float("inf"), 0.5, []), "v_zero must be finite"),
    ((2000, 0.5, [[[0, 1]]], ["a", "b"]), "2 names for 1 horizons"),
    ((2000, 0.5, [], None, (1, 2, 3)), "four finite numbers"),
])
def test_horizons_refuse_what_no_file_holds(arguments, message):
    with pytest.raises(ValueError, match=message):
        hzplot.Horizons(*arguments)


@pytest.mark.parametrize("source", [TWO, str(TWO), os.fsencode(TWO), "horizons"],
                         ids=["Path", "str", "bytes", "Horizons"])
def test_every_call_takes_any_source_and_switches_as_one_string(source, tmp_path):
    if source == "horizons":
        source = hzplot.read(TWO)
    expected = hzplot.listing(str(TWO), ["-u", "-m"])
    assert hzplot.listing(source, "-u -m") == hzplot.listing(source, ("-u", "-m")) == expected
    read = hzplot.read(TWO)
    converted = hzplot.convert(source, "migrated")
    assert len(converted) == 2
    for got, h in zip(converted, read.horizons):
        np.testing.assert_array_equal(got, hzplot.convert(h[:, 0], h[:, 1], read.v_zero, read.k,
                                                          "migrated"))
    figure = tmp_path / "f.png"
    assert hzplot.plot(source, "-u -m", f"png:{figure}") in (str(figure), str(figure.resolve()))
    assert figure.read_bytes()[:4] == b"\x89PNG"


def test_depth_takes_numbers_and_arrays():
    one = hzplot.depth(1.0, 2000, 0.5)
    assert isinstance(one, float) and "%.3f" % one == "1136.102"
    assert hzplot.depth(np.float32(1.0), 2000, 0.5) == one
    assert hzplot.depth([1.0, 2.0], 2000, 0.5)[0] == one


def test_to_dataframe_gives_the_picks():
    imported = subprocess.run(
        [sys.executable, "-c", "import sys, hzplot; print('pandas' in sys.modules)"],
        capture_output=True, text=True, check=True, timeout=60)
    assert imported.stdout == "False\n", "pandas imported with hzplot"
    frame = made().to_dataframe()
    assert list(frame.columns) == ["horizon", "name", "x", "t"]
    assert len(frame) == 40 and frame["horizon"].tolist() == [1] * 20 + [2] * 20
    assert frame["name"].iloc[-1] == "Base Tertiary"
    np.testing.assert_array_equal(frame[["x", "t"]].to_numpy(), np.concatenate(made().horizons))
    assert hzplot.read(TWO).to_dataframe()["name"].iloc[-1] == "horizon 2"


def test_a_figure_shows_itself_as_svg_and_png(monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    figure = hzplot.figure(hzplot.read(TWO), "-u -m", units="m,s")
    assert "<svg" in figure._repr_svg_()
    assert figure._repr_png_()[:4] == b"\x89PNG"
    assert figure.pdf()[:5] == b"%PDF-"
    with pytest.raises(hzplot.HorizonError):
        hzplot.figure(EXAMPLES / "notebook.py", "-m")
    with pytest.raises(ValueError, match="units"):
        hzplot.figure(TWO, "-m", units="parsecs")
    # The names of Horizons reach the legend.
    named = hzplot.read(TWO)
    named.names = ["Upper", "Lower"]
    if shutil.which("pdftotext"):
        pdf = hzplot.figure(named, "-m", colour_by="horizon").pdf()
        text = subprocess.run(["pdftotext", "-", "-"], input=pdf, capture_output=True).stdout
        assert b"Upper" in text and b"Lower" in text


NOTEBOOK_CELLS = [
    "import numpy as np\nimport hzplot",
    "x = np.linspace(0, 10, 50)\n"
    "horizons = hzplot.Horizons(2.0, 0.5, [np.column_stack([x, 1 + 0.1 * x]),\n"
    "                                      np.column_stack([x, 2 + 0.2 * np.sin(x)])])\n"
    "hzplot.convert(horizons, 'migrated')[0].shape",
    "hzplot.figure(horizons, '-u -m', units='km,s')",
]


def test_an_executed_notebook_holds_the_figure(tmp_path):
    nbconvert = shutil.which("jupyter-nbconvert")
    if nbconvert is None:
        pytest.skip("jupyter-nbconvert is missing (Debian: jupyter-nbconvert python3-ipykernel)")
    notebook = {"nbformat": 4, "nbformat_minor": 5, "metadata": {
        "kernelspec": {"name": "python3", "display_name": "Python 3", "language": "python"}},
        "cells": [{"cell_type": "code", "metadata": {}, "execution_count": None, "outputs": [],
                   "source": source, "id": f"cell{i}"} for i, source in enumerate(NOTEBOOK_CELLS)]}
    (tmp_path / "arrays.ipynb").write_text(json.dumps(notebook))
    subprocess.run([sys.executable, nbconvert, "--to", "notebook", "--execute",
                    "--ExecutePreprocessor.timeout=60", "--output", "executed.ipynb",
                    "arrays.ipynb"], cwd=tmp_path, check=True, capture_output=True, timeout=120,
                   env={**os.environ, "JUPYTER_RUNTIME_DIR": str(tmp_path / "runtime"),
                        "JUPYTER_DATA_DIR": str(tmp_path / "data"),
                        "IPYTHONDIR": str(tmp_path / "ipython"), "PYDEVD_DISABLE_FILE_VALIDATION": "1"})
    cells = json.loads((tmp_path / "executed.ipynb").read_text())["cells"]
    assert "".join(cells[1]["outputs"][0]["data"]["text/plain"]) == "(49, 4)"
    shown = cells[2]["outputs"][0]["data"]
    assert "<svg" in "".join(shown["image/svg+xml"])
    assert shown["image/png"]  # base64 of the PNG


def test_plot_finds_the_program_installed_beside_the_package(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["HZPLOT_CMAKE"], "--install", os.environ["HZPLOT_BUILD_DIR"],
                    "--prefix", str(prefix)], check=True, capture_output=True, timeout=60)
    site = next(prefix.glob("lib/python3*/dist-packages"))
    script = ("import hzplot, sys\n"
              "print(hzplot.plotting.program())\n"
              "print(hzplot.plot(sys.argv[1], '-m', 'png:' + sys.argv[2]))\n")
    env = {key: value for key, value in os.environ.items() if key != "HZPLOT_PROGRAM"}
    done = subprocess.run([sys.executable, "-c", script, str(TWO), str(tmp_path / "f.png")],
                          capture_output=True, text=True, timeout=60, cwd=tmp_path,
                          env={**env, "PATH": "", "PYTHONPATH": str(site)})
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(prefix / "bin" / "hzplot"), str(tmp_path / "f.png")]
