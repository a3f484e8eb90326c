# The calls as a Python caller meets them: exceptions that leave nothing
# behind, several threads at once, the example notebook.
import ctypes
import ctypes.util
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import hzplot
from conftest import EXAMPLES, SOURCE_DIR, run_program

TWO = str(EXAMPLES / "two_horizons.hor")


LIBM = ctypes.CDLL(ctypes.util.find_library("m"))


def still_works():
    """What a call after a failed one must give: as if it had not been made."""
    assert LIBM.fegetexcept() == 0  # no floating-point trap left enabled
    assert hzplot.listing(TWO, ["-u", "-m"]) == still_works.expected
    assert "%.3f" % hzplot.depth([1.0], 2000, 0.5)[0] == "1136.102"


still_works.expected = None


@pytest.fixture(autouse=True)
def listing_before(tmp_path):
    if still_works.expected is None:
        still_works.expected, _ = run_program(TWO, ["-u", "-m"], tmp_path)


@pytest.mark.parametrize("text", [
    "2000 fast\n8000 10000 0 4\n-1 0 0\n",
    "2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 1.1\n",
    "2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 x 1.1\n-1 0 0\n",
], ids=["velocity line", "no end record", "not a number"])
def test_a_bad_file_raises_horizon_error_with_the_programs_message(text, tmp_path):
    path = tmp_path / "bad.hor"
    path.write_text(text)
    listing, errors = run_program(path, ["-u"], tmp_path)
    with pytest.raises(hzplot.HorizonError) as raised:
        hzplot.listing(str(path), ["-u"])
    assert isinstance(raised.value, ValueError)
    assert "hzplot: " + str(raised.value) + "\n" == errors
    assert raised.value.listing == listing
    with pytest.raises(hzplot.HorizonError, match=r"bad\.hor:\d+: "):
        hzplot.read(str(path))
    still_works()


@pytest.mark.parametrize("call", [
    lambda path: hzplot.listing(path, ["-m"]),
    lambda path: hzplot.convert([0, 1], [1, 2], 2000, 0, "migrated"),
    lambda path: hzplot.depth([1, 2], 2000, 0),
], ids=["listing", "convert", "depth"])
def test_the_floating_point_stop_raises_floating_point_error(call, tmp_path, capfd):
    path = tmp_path / "k0.hor"
    path.write_text("2000 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 1.1\n-1 0 0\n")
    with pytest.raises(FloatingPointError, match=r"^Floating point error: Divide by 0\.$"):
        call(str(path))
    assert capfd.readouterr().err == "Floating point error: Divide by 0.\n"
    still_works()


def test_range_errors_go_to_standard_error_as_the_programs_do(tmp_path, capfd):
    path = tmp_path / "overflow.hor"
    path.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 2900\n-1 0 0\n")
    _, errors = run_program(path, ["-u"], tmp_path)
    capfd.readouterr()
    with pytest.raises(FloatingPointError, match=r"^Floating point error: Overflow\.$"):
        hzplot.listing(str(path), ["-u"])
    assert capfd.readouterr().err == errors == (
        "cosh: OVERFLOW error\nsinh: OVERFLOW error\nFloating point error: Overflow.\n")
    still_works()


@pytest.mark.parametrize("path, error", [
    ("/nonexistent/h.hor", FileNotFoundError), (str(EXAMPLES), IsADirectoryError)])
def test_a_file_that_cannot_be_opened_raises_os_error(path, error):
    for call in (hzplot.read, lambda p: hzplot.listing(p, ["-t"])):
        with pytest.raises(error) as raised:
            call(path)
        assert raised.value.filename == path
        still_works()


@pytest.mark.parametrize("call, message", [
    (lambda: hzplot.listing(TWO, ["-o"]), "must hold -u, -m or -t"),
    (lambda: hzplot.listing(TWO, ["-x"]), "unknown switch"),
    (lambda: hzplot.listing(TWO, ["-u", "-m", "-t"]), "at most two"),
    (lambda: hzplot.convert([1, 2], [1], 2000, 0.5, "depth"), "same length"),
    (lambda: hzplot.convert([1, 2], [1, 2], 2000, 0.5, "sideways"), "unknown mode"),
    (lambda: hzplot.depth([[1.0]], 2000, 0.5), "one-dimensional"),
])
def test_bad_arguments_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()
    still_works()


def test_calls_from_threads_at_once_give_what_calls_one_by_one_give(generated):
    path = str(generated)
    read = hzplot.read(path)
    x, t = np.concatenate(read.horizons).T
    jobs = [lambda: hzplot.listing(path, ["-u", "-m"]),
            lambda: hzplot.convert(x, t, read.v_zero, read.k, "migrated").tobytes(),
            lambda: hzplot.listing(path, ["-t"]),
            lambda: hzplot.depth(t, read.v_zero, read.k).tobytes()] * 2
    expected = [job() for job in jobs]
    results = [None] * len(jobs)

    def run(i):
        results[i] = jobs[i]()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == expected


def test_the_example_writes_its_picture_headless(tmp_path):
    picture = tmp_path / "line12.png"
    subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "notebook.py"), str(picture)],
                   check=True, env={**os.environ, "MPLBACKEND": "Agg"})
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_plot_writes_the_programs_figure(tmp_path, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    figure = tmp_path / "module.png"
    assert hzplot.plot(TWO, ["-u", "-m"], f"png:{figure}", palette="paper") == str(figure)
    subprocess.run([os.environ["HZPLOT_BINARY"], TWO, "-u", "-m", f"--device=png:{tmp_path}/p.png",
                    "--palette=paper", "--no-wait"], check=True, capture_output=True)
    assert figure.read_bytes() == (tmp_path / "p.png").read_bytes()


@pytest.mark.parametrize("device, settings, error", [
    ("bogus", {}, ValueError),
    ("png:/nonexistent/f.png", {}, OSError),
    ("memory", {"screen": "0x0"}, ValueError),
])
def test_plot_raises_what_the_program_says(device, settings, error, tmp_path):
    with pytest.raises(error):
        hzplot.plot(TWO, ["-m"], device, **settings)
    path = tmp_path / "k0.hor"
    path.write_text("2000 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 1.1\n-1 0 0\n")
    with pytest.raises(FloatingPointError, match="Divide by 0"):
        hzplot.plot(str(path), ["-m"], "memory")
    path.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n")
    with pytest.raises(hzplot.HorizonError, match=r"k0\.hor:4: the data ends"):
        hzplot.plot(str(path), ["-m"], "memory")
    still_works()
