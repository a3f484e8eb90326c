# The calls as a Python caller meets them: exceptions that leave nothing
# behind, several threads at once, the example notebook.
import ctypes
import ctypes.util
import os
import platform
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import hzplot
from conftest import EXAMPLES, SOURCE_DIR, run_program

TWO = str(EXAMPLES / "two_horizons.hor")


LIBM = ctypes.CDLL(ctypes.util.find_library("m"))
# FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW of <fenv.h>: the flags the program's
# stop looks at.
STOP_FLAGS = {"x86_64": 0x0d, "aarch64": 0x07}.get(platform.machine())
# k = 0: the floating-point stop at the first segment.
K0 = "2000 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 1.1\n-1 0 0\n"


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
    path.write_text(K0)
    with pytest.raises(FloatingPointError, match=r"^Floating point error: Divide by 0\.$"):
        call(str(path))
    assert capfd.readouterr().err == ""
    still_works()


@pytest.mark.skipif(STOP_FLAGS is None, reason="the flags' values are known here for x86_64 and aarch64")
def test_a_stopped_call_leaves_no_floating_point_flag_raised(tmp_path):
    path = tmp_path / "k0.hor"
    path.write_text(K0)
    LIBM.feclearexcept(STOP_FLAGS)
    with pytest.raises(FloatingPointError):
        hzplot.listing(str(path), ["-u"])
    assert LIBM.fetestexcept(STOP_FLAGS) == 0
    still_works()
    assert LIBM.fetestexcept(STOP_FLAGS) == 0


def open_descriptors():
    return sorted(os.listdir("/proc/self/fd"))


@pytest.mark.parametrize("call, error", [
    (lambda bad, k0: hzplot.listing(TWO, ["-m"]), None),
    (lambda bad, k0: hzplot.read(TWO), None),
    (lambda bad, k0: hzplot.plot(TWO, ["-m"], "memory"), None),
    (lambda bad, k0: hzplot.listing(bad, ["-u"]), hzplot.HorizonError),
    (lambda bad, k0: hzplot.read(bad), hzplot.HorizonError),
    (lambda bad, k0: hzplot.listing(k0, ["-m"]), FloatingPointError),
    (lambda bad, k0: hzplot.listing(str(EXAMPLES), ["-t"]), IsADirectoryError),
    (lambda bad, k0: hzplot.plot(k0, ["-m"], "memory"), FloatingPointError),
], ids=["listing", "read", "plot", "listing of a bad file", "read of a bad file",
        "listing stopped", "listing of a directory", "plot stopped"])
def test_a_hundred_calls_leave_no_descriptor_open(call, error, tmp_path, capfd):
    bad, k0 = tmp_path / "bad.hor", tmp_path / "k0.hor"
    bad.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n")
    k0.write_text(K0)
    before = open_descriptors()
    for _ in range(100):
        if error is None:
            call(str(bad), str(k0))
        else:
            with pytest.raises(error):
                call(str(bad), str(k0))
    assert open_descriptors() == before
    capfd.readouterr()


def test_listing_lets_other_threads_run(tmp_path):
    """A Python thread goes on while listing() works through a large file."""
    path = tmp_path / "large.hor"
    subprocess.run([os.environ["HZPLOT_MAKE_HORIZONS"], "--points", "500000", "--seed", "5",
                    str(path)], check=True)
    ticks, stop = [], threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        start = time.perf_counter()
        hzplot.listing(str(path), ["-m"])
        end = time.perf_counter()
    finally:
        stop.set()
        thread.join()
    assert end - start > 0.02, "too short a call to tell"
    # A thread held off by the GIL could tick only at the call's ends.
    quarter = (end - start) / 4
    assert any(start + quarter < t < end - quarter for t in ticks)


def test_range_errors_go_to_standard_error_or_to_the_exceptions_notes(tmp_path, capfd):
    path = tmp_path / "overflow.hor"
    path.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 250 2900\n-1 0 0\n")
    _, errors = run_program(path, ["-u"], tmp_path)
    assert errors == "cosh: OVERFLOW error\nsinh: OVERFLOW error\nFloating point error: Overflow.\n"
    capfd.readouterr()
    for call in (lambda: hzplot.listing(path, "-u"), lambda: hzplot.plot(path, "-u", "memory")):
        with pytest.raises(FloatingPointError, match=r"^Floating point error: Overflow\.$") as raised:
            call()
        assert raised.value.__notes__ == ["cosh: OVERFLOW error", "sinh: OVERFLOW error"]
        assert capfd.readouterr().err == ""
    # Returned: exp's range error as the program says it.
    path.write_text("1e-40 1\n1e300 10000 0 4\n1 0 0\n0 0 3000\n0 1 3000\n-1 0 0\n")
    _, errors = run_program(path, ["-u"], tmp_path)
    assert errors == "cosh: OVERFLOW error\nsinh: OVERFLOW error\n" * 2
    capfd.readouterr()
    hzplot.listing(path, "-u")
    assert capfd.readouterr().err == errors
    hzplot.plot(path, "-u", "memory")
    assert capfd.readouterr().err == errors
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


@pytest.mark.parametrize("device, settings, error, message", [
    ("bogus", {}, ValueError, r'--device="bogus" is not allowed'),
    ("png:/nonexistent/f.png", {}, OSError, "No such file or directory"),
    ("memory", {"screen": "0x0"}, ValueError, r'--screen="0x0" is not allowed'),
    ("memory", {"bogus": "1"}, ValueError, "unknown option --bogus"),
    ("memory", {"line_width": "0"}, ValueError, r'--line-width="0" is not allowed'),
    ("memory", {"listing": "-"}, ValueError, "does not give the listing"),
    ("png:-", {"listing": "-"}, ValueError, "does not give the listing"),
])
def test_plot_raises_what_the_program_says(device, settings, error, message, tmp_path):
    with pytest.raises(error, match=message) as raised:
        hzplot.plot(TWO, ["-m"], device, **settings)
    assert type(raised.value) is error
    path = tmp_path / "k0.hor"
    path.write_text(K0)
    with pytest.raises(FloatingPointError, match="Divide by 0"):
        hzplot.plot(str(path), ["-m"], "memory")
    path.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n")
    with pytest.raises(hzplot.HorizonError, match=r"k0\.hor:4: the data ends"):
        hzplot.plot(str(path), ["-m"], "memory")
    still_works()


@pytest.mark.parametrize("call", [
    hzplot.read,
    lambda path: hzplot.listing(path, "-u"),
    lambda path: hzplot.convert(path, "depth"),
    lambda path: hzplot.plot(path, "-u", "memory"),
    lambda path: hzplot.listing(path.encode(), "-u"),
], ids=["read", "listing", "convert", "plot", "bytes"])
def test_a_path_with_a_nul_raises_value_error(call):
    with pytest.raises(ValueError, match="null"):
        call(TWO + "\0x")
    still_works()


@pytest.mark.parametrize("name, made, error", [
    ("--odd.hor", True, None),
    ("--help", False, FileNotFoundError),
    ("--help", True, None),
    ("-m", True, None),
])
def test_plot_takes_any_file_name(name, made, error, tmp_path, monkeypatch, capfd):
    monkeypatch.chdir(tmp_path)
    if made:
        (tmp_path / name).write_bytes(open(TWO, "rb").read())
    if error is None:
        assert hzplot.plot(name, "-m", "png:f.png") == "f.png"
        assert (tmp_path / "f.png").exists()
    else:
        with pytest.raises(error):
            hzplot.plot(name, "-m", "png:f.png")
    assert capfd.readouterr() == ("", "")


def test_plot_raises_the_horizon_error_wherever_the_program_says_it(tmp_path, capfd):
    path = tmp_path / "bad.hor"
    path.write_text("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 x 1\n-1 0 0\n")
    # After the error the program still writes the plot, and says so last.
    with pytest.raises(hzplot.HorizonError, match=r'bad\.hor:5: "x" is not a number'):
        hzplot.plot(path, "-m", f"png:{tmp_path}/bad.png")
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("kind", ["png", "svg", "pdf"])
def test_an_image_on_standard_output_is_returned(kind, tmp_path, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    done = subprocess.run([os.environ["HZPLOT_BINARY"], TWO, "-m", f"--device={kind}:-",
                           "--palette=paper", "--no-wait"], check=True, capture_output=True)
    assert hzplot.plot(TWO, ["-m"], f"{kind}:-", palette="paper") == done.stdout


def test_a_file_name_that_is_not_utf8_is_named_as_given(tmp_path, capfd):
    path = os.path.join(os.fsencode(tmp_path), b"S\xfcd.hor")
    with open(path, "w") as file:
        file.write("2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 x 1\n-1 0 0\n")
    for call in (hzplot.read, lambda p: hzplot.listing(p, "-u"),
                 lambda p: hzplot.plot(p, "-u", "memory")):
        with pytest.raises(hzplot.HorizonError) as raised:
            call(path)
        assert str(raised.value).startswith(os.fsdecode(path) + ":5: ")
    assert capfd.readouterr() == ("", "")
