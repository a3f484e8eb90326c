"""The calls that give the program's numbers: listing, convert, depth."""
import numpy as np

from . import _hzplot
from .arguments import horizon_file, is_source, switches_of
from .horizons import Horizons, read


def listing(source, switches):
    """The listing of horizons: listing(source, switches) -> str.

    Byte for byte what `hzplot PATH SWITCHES --listing=FILE` writes to FILE,
    source being Horizons or the path of a horizon file: switches holds one
    or two of "-u" (depth), "-m" (migrated) and "-t" (time), or one of them
    and "-o", which changes nothing, as one string ("-u -m") or a list. Each
    horizon's lines follow a "0  0  0.0" line; "-1  0  0.0" ends the listing.
    Raises HorizonError (whose listing attribute holds the lines listed before
    the stop), FloatingPointError, OSError, and ValueError for bad switches.
    A large file is read on the program's threads, one per processor the
    process may use unless HZPLOT_THREADS says otherwise, with the same
    result as on one.
    """
    switches = switches_of(switches)
    with horizon_file(source) as (path, _):
        return _hzplot.listing(path, switches)


def convert(*arguments, **keywords):
    """Horizons converted.

    convert(x, t, v_zero, k, mode, dip_window="auto") -> ndarray converts one
    horizon. x and t are its picks (taken as float32, as the program reads
    them); mode is "time", "depth", "migrated" or "picks". For the first three
    gives a float64 array of shape (N - 1, 4), a row per segment between
    consecutive picks: x at its start, the vertical (depth or time) at its
    start, x and the vertical at its end. For "picks" (the program's
    --migration=picks) gives shape (N, 2): each pick migrated once with the
    horizon's dip fitted over dip_window around it ("auto", or a length in
    the unit of x), as x and depth, a row of NaN where a pick dips too
    steeply to migrate. These are the doubles the listing prints: "%.3f" of
    them gives its digits.

    convert(source, mode, dip_window="auto") -> list of ndarray converts each
    horizon of source (Horizons, or the path of a horizon file) with its
    velocity law, in file order.

    Raises FloatingPointError (k = 0, say) and ValueError.
    """
    if arguments and is_source(arguments[0]):
        return _convert_source(*arguments, **keywords)
    return _hzplot.convert(*arguments, **keywords)


def _convert_source(source, mode, dip_window="auto"):
    horizons = source if isinstance(source, Horizons) else read(source)
    return [_hzplot.convert(h[:, 0], h[:, 1], horizons.v_zero, horizons.k, mode,
                            dip_window=dip_window) for h in horizons.horizons]


def depth(t, v_zero, k):
    """Depth along the vertical ray: depth(t, v_zero, k) -> float or ndarray.

    The float64 depth at each two-way time t (a number or a one-dimensional
    array, taken as float32), as the -u listing gives it: (v_zero / k)
    (exp(k t / 2) - 1), computed as the program computes it. A number gives a
    number. Raises FloatingPointError (k = 0, say) and ValueError.
    """
    times = np.asarray(t, dtype=np.float32)
    if times.ndim == 0:
        return _hzplot.depth(times.reshape(1), v_zero, k)[0]
    return _hzplot.depth(times, v_zero, k)
