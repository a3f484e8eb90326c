# The calls in the process's surroundings: a fork while a call is in progress,
# a memory limit, the caller's locale.
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import pytest

import hzplot
from conftest import EXAMPLES, run_program

TWO = str(EXAMPLES / "two_horizons.hor")


def wait_for(pid, seconds):
    """The child's exit status, or None once it has been killed for taking longer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def test_a_child_forked_while_a_thread_lists_can_list(tmp_path):
    large = tmp_path / "large.hor"
    subprocess.run([os.environ["HZPLOT_MAKE_HORIZONS"], "--points", "300000", "--seed", "3",
                    str(large)], check=True)
    expected = hzplot.listing(TWO, "-u -m")
    stop = threading.Event()

    def list_on():
        while not stop.is_set():
            hzplot.listing(large, "-m")

    thread = threading.Thread(target=list_on)
    thread.start()
    try:
        for _ in range(3):
            time.sleep(0.05)  # the thread inside a call
            pid = os.fork()
            if pid == 0:
                try:
                    os._exit(0 if hzplot.listing(TWO, "-u -m") == expected else 1)
                finally:
                    os._exit(2)
            assert wait_for(pid, 30) == 0, "the child hung or failed"
    finally:
        stop.set()
        thread.join()


LIMITED = """
import resource, sys
import hzplot
path, switches = sys.argv[1], sys.argv[2]
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
with open("/proc/self/statm") as statm:
    size = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + (512 << 20),) * 2)
try:
    said = repr(hzplot.listing(path, switches))
except hzplot.HorizonError as error:
    said = "HorizonError: " + str(error)
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(grown // 1024, said)
"""


@pytest.mark.parametrize("records, size, switches, said", [
    ("1 0 0\n0 0 1\n0 250 1.1\n-1 0 0\n", 2 << 30, "-u -m",
     "'0  0  0.0\\n-505.292  1000.688\\n-319.179  1109.727\\n0.000  1136.102\\n"
     "250.000  1266.123\\n-1  0  0.0\\n'"),
    ("1 0 0\n0 0 1\nx 0 0\n", 338 << 20, "-u",
     'HorizonError: big.hor:5: "x" is not a number (expected a record code); the '
     "records from here on are not read"),
], ids=["2 GB, two records", "338 MB, an error at line 5"])
def test_listing_takes_memory_for_the_listing_not_the_file(records, size, switches, said,
                                                            tmp_path):
    path = tmp_path / "big.hor"
    with open(path, "w") as file:
        file.write("2000 0.5\n8000 10000 0 4\n" + records)
        file.truncate(size)  # the rest a hole, never read
    done = subprocess.run([sys.executable, "-c", LIMITED, path.name, switches], cwd=tmp_path,
                          capture_output=True, text=True, timeout=60,
                          env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    assert done.returncode == 0, done.stderr
    grown, got = done.stdout.rstrip("\n").split(" ", 1)
    assert got == said
    assert int(grown) < 32, f"{grown} MB for a listing of a few lines"


# The numbers the locale of strtod and printf would change: an x beyond a
# float's range, one below it, and one that "%.3f" writes.
NUMBERS = "2000 0.5\n8000 10000 0 4\n1 0 0\n0 1.5e-46 1.25\n0 1e17 1.5\n0 2.5e39 1.2\n-1 0 0\n"

IN_LOCALE = """
import locale, sys
import hzplot
locale.setlocale(locale.LC_ALL, "")
assert locale.localeconv()["decimal_point"] == ",", locale.localeconv()
try:
    hzplot.listing(sys.argv[1], "-t")
except hzplot.HorizonError as error:
    sys.stdout.write(str(error) + "\\n" + error.listing)
"""


@pytest.fixture(scope="module")
def locales(tmp_path_factory):
    if shutil.which("localedef") is None:
        pytest.skip("localedef is missing: the locale tests need it (Debian: locales)")
    folder = tmp_path_factory.mktemp("locales")
    for name in ("de_DE", "tr_TR"):
        made = subprocess.run(["localedef", "-i", name, "-f", "UTF-8",
                               str(folder / f"{name}.UTF-8")], capture_output=True, text=True)
        if not (folder / f"{name}.UTF-8").exists():
            pytest.skip(f"localedef cannot make {name}.UTF-8: {made.stderr.strip()}")
    return folder


@pytest.mark.parametrize("name", ["de_DE.UTF-8", "tr_TR.UTF-8"])
def test_numbers_are_read_and_written_alike_under_a_decimal_comma(name, locales, tmp_path):
    path = tmp_path / "numbers.hor"
    path.write_text(NUMBERS)
    listing, errors = run_program(path, ["-t"], tmp_path)
    assert listing.splitlines()[2] == "99999998430674944.000  1.500"
    done = subprocess.run([sys.executable, "-c", IN_LOCALE, path],
                          capture_output=True, text=True, timeout=60,
                          env={**os.environ, "LOCPATH": str(locales), "LC_ALL": name})
    assert done.returncode == 0, done.stderr
    assert done.stdout == errors.removeprefix("hzplot: ") + listing
