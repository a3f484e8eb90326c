# What the module's tests share: the built program to compare with, the
# example files, and a file of the benchmarks' generator. The build sets
# HZPLOT_BINARY, HZPLOT_SOURCE_DIR and HZPLOT_MAKE_HORIZONS (python/CMakeLists.txt).
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("HZPLOT_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = SOURCE_DIR / "examples"


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """A 20 000-point file of horizons of every dip, some right to left."""
    path = tmp_path_factory.mktemp("generated") / "generated.hor"
    subprocess.run([os.environ["HZPLOT_MAKE_HORIZONS"], "--points", "20000", "--seed", "7",
                    str(path)], check=True)
    return path


def run_program(path, switches, tmp_path):
    """The program's listing of path for the switches, and its standard error."""
    listing = tmp_path / "listing.txt"
    done = subprocess.run(
        [os.environ["HZPLOT_BINARY"], str(path), *switches, f"--listing={listing}",
         "--device=memory", "--no-wait"],
        capture_output=True, text=True, env={**os.environ, "HZPLOT_THREADS": "1"})
    return (listing.read_text() if listing.exists() else ""), done.stderr


def listed_points(listing):
    """The point lines of a listing as lists of their two fields, as printed."""
    return [line.split("  ") for line in listing.splitlines()
            if line not in ("0  0  0.0", "-1  0  0.0")]
