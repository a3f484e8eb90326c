"""The arguments the calls share: paths, switches and sources."""
import contextlib
import os
import tempfile

from .horizons import Horizons


def path_of(path):
    """A path-like as the bytes the system takes; ValueError for a NUL in it."""
    path = os.fsencode(os.fspath(path))
    if b"\0" in path:
        raise ValueError("embedded null byte")
    return path


def switches_of(switches):
    """Switches given as one string ("-u -m") or a list, as a list."""
    if isinstance(switches, str):
        return switches.split()
    switches = list(switches)
    for given in switches:
        if not isinstance(given, str):
            raise TypeError(f"a switch must be a str, not {type(given).__name__}")
    return switches


def is_source(value):
    return isinstance(value, (Horizons, str, bytes, os.PathLike))


@contextlib.contextmanager
def horizon_file(source):
    """The path of a horizon file that holds the source: a path as given, or
    Horizons written to a temporary folder as horizons.hor (then the folder)."""
    if not isinstance(source, Horizons):
        yield path_of(source), None
        return
    with tempfile.TemporaryDirectory(prefix="hzplot-") as folder:
        path = os.path.join(folder, "horizons.hor")
        source.write(path, names=source.names is not None)
        yield os.fsencode(path), folder
