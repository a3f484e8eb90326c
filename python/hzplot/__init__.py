"""Seismic reflection horizons picked in two-way time, converted to depth.

The numbers are those of the hzplot program: the same reading of the horizon
file, the same conversion along vertical rays (depth) and along the circular
rays of the linear velocity law v = v_zero + k z (migrated), in the same
precision, and the same listing, byte for byte.

    Horizons(v_zero, k, horizons)   horizons made from (N, 2) arrays of (x, t)
    read(path)                      a horizon file as Horizons
    listing(source, switches)       the listing the program writes, as a str
    convert(x, t, v_zero, k, mode)  one horizon converted: segments, or picks migrated
    convert(source, mode)           every horizon of a source converted
    depth(t, v_zero, k)             depths along the vertical ray
    plot(source, switches, device)  the program's figure, written to a file
    figure(source, switches)        the report figure, shown inline in a notebook

A source is Horizons or the path of a horizon file (str, bytes or any
os.PathLike); switches are one string ("-u -m") or a list (["-u", "-m"]).

Errors are exceptions, with nothing written to standard error:
HorizonError (a ValueError) for a horizon file that cannot be read,
FloatingPointError for the floating-point stop, OSError for a file that
cannot be opened, ValueError for bad arguments. Range errors of exp, sinh and
cosh ("exp: OVERFLOW error") are written to standard error by a call that
returns, as the program writes them, and are the notes of the exception of
one that raises. Calls from several threads are safe; they run one at a
time, without the GIL, and a fork waits for the call in progress. Numbers are
read and written the same under any locale.
"""
import os as _os

from . import _hzplot
from ._hzplot import HorizonError, __version__
from .calls import convert, depth, listing
from .horizons import Horizons, read
from .plotting import Figure, figure, plot

__all__ = ["Figure", "HorizonError", "Horizons", "convert", "depth", "figure", "listing", "plot",
           "read"]

_os.register_at_fork(before=_hzplot._before_fork, after_in_parent=_hzplot._after_fork,
                     after_in_child=_hzplot._after_fork)
