# The module's numbers against the program's listing and the closed form.
import os
import subprocess

import numpy as np
import pytest

import hzplot
from conftest import EXAMPLES, listed_points, run_program

SWITCHES = [["-u"], ["-m"], ["-t"], ["-u", "-m"], ["-t", "-m"], ["-o", "-u"]]


@pytest.mark.parametrize("switches", SWITCHES, ids=" ".join)
@pytest.mark.parametrize("name", ["line12.hor", "two_horizons.hor", "generated"])
def test_listing_is_the_programs_byte_for_byte(name, switches, generated, tmp_path):
    path = generated if name == "generated" else EXAMPLES / name
    expected, _ = run_program(path, switches, tmp_path)
    assert hzplot.listing(str(path), switches) == expected


def test_read_gives_the_header_and_the_picks_as_read():
    read = hzplot.read(str(EXAMPLES / "two_horizons.hor"))
    assert (read.v_zero, read.k) == (2000.0, 0.5)
    assert (read.z_max, read.x_max, read.top_left, read.t_max) == (8000, 10000, 0, 4)
    assert [h.shape for h in read.horizons] == [(3, 2), (2, 2)]
    assert all(h.dtype == np.float32 for h in read.horizons)
    np.testing.assert_array_equal(read.horizons[0][:, 1], np.float32([1.0, 1.1, 1.25]))

    line12 = hzplot.read(str(EXAMPLES / "line12.hor"))
    assert (line12.v_zero, line12.k) == (np.float32(2.0), np.float32(0.5))
    points = sum(len(h) for h in line12.horizons)
    assert points == len(listed_points(hzplot.listing(str(EXAMPLES / "line12.hor"), ["-t"])))


@pytest.mark.parametrize("records, horizons", [
    ("1 0 0\n0 5 1\n1 0 0\n0 6 2\n0 7 2.5\n-1 0 0\n", [[[5, 1]], [[6, 2], [7, 2.5]]]),
    # Read token by token (exponents, a code with a sign): the same picks.
    ("+1 0 0\n0 5e0 1\n0 6.5E+1 2e-1\n-1 0 0\n", [[[5, 1], [65, 0.2]]]),
    # Points before the first start record form a horizon; so does a start
    # record without points.
    ("0 1 1\n0 2 2\n1 0 0\n1 0 0\n0 3 3\n-1 0 0\n", [[[1, 1], [2, 2]], [], [[3, 3]]]),
], ids=["a horizon of one point", "tokens", "no start record first"])
def test_read_takes_records_as_the_record_loop_does(records, horizons, tmp_path):
    path = tmp_path / "h.hor"
    path.write_text("2000 0.5\n8000 10000 0 4\n" + records)
    read = hzplot.read(str(path))
    assert len(read.horizons) == len(horizons)
    for got, want in zip(read.horizons, horizons):
        np.testing.assert_array_equal(got, np.float32(want).reshape(-1, 2))


@pytest.mark.parametrize("mode, switch", [("migrated", "-m"), ("depth", "-u"), ("time", "-t")])
def test_convert_gives_the_listings_digits(mode, switch, generated, tmp_path):
    read = hzplot.read(str(generated))
    expected = listed_points(hzplot.listing(str(generated), [switch]))
    got = []
    for horizon in read.horizons:
        segments = hzplot.convert(horizon[:, 0], horizon[:, 1], read.v_zero, read.k, mode)
        assert segments.shape == (len(horizon) - 1, 4) and segments.dtype == np.float64
        if len(segments):
            got.append(["%.3f" % v for v in segments[0, :2]])
        got += [["%.3f" % v for v in row[2:]] for row in segments]
    assert got == expected


def test_depth_is_the_listings_and_the_closed_form(generated):
    read = hzplot.read(str(generated))
    t = read.horizons[0][:, 1]
    depths = hzplot.depth(t, read.v_zero, read.k)
    listed = hzplot.convert(read.horizons[0][:, 0], t, read.v_zero, read.k, "depth")
    np.testing.assert_array_equal(depths[1:], listed[:, 3])
    np.testing.assert_array_equal(depths[:1], listed[:1, 1])
    v_zero, k, t64 = np.float64(read.v_zero), np.float64(read.k), t.astype(np.float64)
    np.testing.assert_allclose(depths, v_zero / k * np.expm1(k * t64 / 2), rtol=1e-13)
    assert hzplot.depth([1.0], 2000, 0.5).tolist() == hzplot.depth([1.0, 2.0], 2000, 0.5)[:1].tolist()
    assert hzplot.depth([], 2000, 0.5).shape == (0,)
    assert hzplot.convert([1.0], [1.0], 2000, 0.5, "migrated").shape == (0, 4)


@pytest.mark.parametrize("window, option", [("auto", "auto"), (250.0, "250")])
def test_convert_picks_gives_the_listings_digits(window, option, generated, tmp_path):
    read = hzplot.read(str(generated))
    listing, _ = run_program(generated, ["-m", "--migration=picks", f"--dip-window={option}"],
                             tmp_path)
    got = []
    for horizon in read.horizons:
        if len(horizon) < 2:
            continue  # a lone pick makes no line
        picks = hzplot.convert(horizon[:, 0], horizon[:, 1], read.v_zero, read.k, "picks",
                               dip_window=window)
        assert picks.shape == (len(horizon), 2) and picks.dtype == np.float64
        got += [["%.3f" % v for v in row] for row in picks if not np.isnan(row).any()]
    assert got == listed_points(listing)


@pytest.fixture(scope="module")
def long_horizon():
    # Long enough to be converted in chunks on several threads.
    rng = np.random.default_rng(7)
    n = 200_001
    t = (np.sort(rng.uniform(0.05, 4, n)) + rng.normal(0, 0.001, n)).astype(np.float32)
    return np.cumsum(rng.uniform(0, 25, n)).astype(np.float32), t


def converted_on(threads, monkeypatch, call):
    monkeypatch.setenv("HZPLOT_THREADS", str(threads))
    try:
        return call()
    except FloatingPointError as error:
        return str(error)


@pytest.mark.parametrize("mode", ["depth", "migrated", "time", "vertical depths"])
@pytest.mark.parametrize("scale", [1, 300], ids=["in range", "exp overflows"])
def test_threads_give_the_one_thread_numbers(mode, scale, long_horizon, monkeypatch):
    x, t = long_horizon[0], long_horizon[1] * np.float32(scale)
    if mode == "vertical depths":
        call = lambda: hzplot.depth(t, 1800, 0.6).tobytes()
    else:
        call = lambda: hzplot.convert(x, t, 1800, 0.6, mode).tobytes()
    assert converted_on(7, monkeypatch, call) == converted_on(1, monkeypatch, call)
    if mode == "depth" and scale == 1:
        # depth() applies the formula directly, convert() goes through the
        # conversion of segments: the same doubles.
        depths = hzplot.depth(t, 1800, 0.6)
        segments = hzplot.convert(x, t, 1800, 0.6, "depth")
        np.testing.assert_array_equal(depths[1:], segments[:, 3])
        assert depths[0] == segments[0, 1]
        # An exponent past 709 (finite all the same, at v_zero / k = 0.5) leaves
        # every segment to ray(); times of two decimals repeat.
        t = np.round(t, 2)
        direct = hzplot.convert(x, t, 1, 2, "depth")
        by_ray = hzplot.convert(np.append(x, x[-1]), np.append(t, np.float32(709.5)), 1, 2, "depth")
        np.testing.assert_array_equal(by_ray[:-1], direct)
        assert np.isfinite(by_ray[-1, 3])
        np.testing.assert_array_equal(hzplot.depth(t, 1, 2)[1:], direct[:, 3])



def test_a_result_dropped_lends_its_memory_to_the_next_without_its_numbers(long_horizon):
    x, t = long_horizon
    steeper = hzplot.convert(x, t * np.float32(1.1), 1800, 0.6, "depth")
    expected = hzplot.convert(x, t, 1800, 0.6, "depth").copy()
    kept = steeper.copy()
    del steeper
    again = hzplot.convert(x, t, 1800, 0.6, "depth")
    np.testing.assert_array_equal(again, expected)
    other = hzplot.convert(x, t * np.float32(1.1), 1800, 0.6, "depth")  # while again lives
    np.testing.assert_array_equal(other, kept)
    np.testing.assert_array_equal(again, expected)
    again[0, 0] = -1  # the caller's to change
    assert other[0, 0] != -1


@pytest.fixture(scope="module")
def kinds(tmp_path_factory):
    """20 000-point files of make_horizons' plain, mixed and CRLF kinds, as bytes."""
    folder = tmp_path_factory.mktemp("kinds")
    made = {}
    for kind in ("plain", "mixed", "crlf"):
        path = folder / f"{kind}.hor"
        subprocess.run([os.environ["HZPLOT_MAKE_HORIZONS"], "--points", "20000", "--seed", "7",
                        "--kind", kind, str(path)], check=True)
        made[kind] = path.read_bytes()
    return made


def listed_on(threads, path, switches, monkeypatch, capfd):
    """What listing() gives on so many threads, in blocks of a kilobyte: the
    str or the exception's type, message, notes and listing, and what it
    wrote to standard error."""
    monkeypatch.setenv("HZPLOT_THREADS", str(threads))
    monkeypatch.setenv("HZPLOT_BLOCK_SIZE", "1024")
    try:
        got = (str, hzplot.listing(path, switches))
    except (hzplot.HorizonError, FloatingPointError) as error:
        got = (type(error), str(error), error.__notes__ if hasattr(error, "__notes__") else [],
               getattr(error, "listing", None))
    return got, capfd.readouterr().err


# Each row a file of some 330 blocks, with the bytes given put in at about
# three fifths of it, and the velocity line given in place of its own.
@pytest.mark.parametrize("kind, inserted, velocity, switches, outcome", [
    ("plain", b"", None, "-u -m", str),
    ("mixed", b"", None, "-t -m", str),
    ("crlf", b"", None, "-u", str),
    ("plain", b"-1 0 0\n", None, "-t", str),  # nothing after the end record is listed
    ("plain", b"0 x 1.1\n", None, "-m", hzplot.HorizonError),  # with the listing up to there
    ("plain", b"\x1a", None, "-u", hzplot.HorizonError),  # a Ctrl-Z ends the data
    ("plain", b"0 0 2900\n", None, "-u -m", FloatingPointError),  # range errors as notes
    ("plain", b"0 0 3000\n0 1 3000\n", b"1e-40 1", "-u", str),  # range errors said
    # Range errors as the notes of an error six blocks on.
    ("plain", b"0 0 3000\n0 1 3000\n" + b"0 5 1\n" * 1000 + b"0 x 1\n", b"1e-40 1", "-u",
     hzplot.HorizonError),
], ids=["plain", "mixed", "crlf", "end record", "not a number", "ctrl-z", "stop",
        "range errors", "range errors, then not a number"])
def test_threads_list_what_one_thread_lists(kind, inserted, velocity, switches, outcome, kinds,
                                            tmp_path, monkeypatch, capfd):
    text = kinds[kind]
    at = text.index(b"\n", len(text) * 3 // 5) + 1
    text = text[:at] + inserted + text[at:]
    if velocity is not None:
        text = velocity + text[text.index(b"\n"):]
    path = tmp_path / "split.hor"
    path.write_bytes(text)
    one = listed_on(1, str(path), switches, monkeypatch, capfd)
    assert one[0][0] is outcome
    assert listed_on(7, str(path), switches, monkeypatch, capfd) == one
