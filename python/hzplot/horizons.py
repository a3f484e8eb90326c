"""Horizons: a velocity law, the plot's extents and horizons of picks."""
import math

import numpy as np

from . import _hzplot


def _single(value, what):
    """value as the float32 the program would read, as a Python float."""
    with np.errstate(over="ignore"):
        single = np.float32(value)
    if not np.isfinite(single):
        raise ValueError(f"{what} must be finite in single precision, not {value!r}")
    return float(single)


def _picks(horizon, index):
    with np.errstate(over="ignore", invalid="ignore"):
        picks = np.array(horizon, dtype=np.float32)
    if picks.size == 0:
        picks = picks.reshape(0, 2)
    if picks.ndim != 2 or picks.shape[1] != 2:
        raise ValueError(f"horizon {index + 1} must be of shape (N, 2), rows (x, t), "
                         f"not {picks.shape}")
    if not np.isfinite(picks).all():
        raise ValueError(f"horizon {index + 1} holds a value that is not finite in single "
                         f"precision")
    return picks


def _default_extents(v_zero, k, horizons):
    """(z_max, x_max, top_left, t_max) that hold every pick, as picked and in
    depth, with a twentieth more below: no depth of a time goes below the
    vertical ray's."""
    picks = np.concatenate([np.zeros((0, 2), np.float32), *horizons]).astype(np.float64)
    if len(picks) == 0:
        return 1.0, 1.0, 0.0, 1.0
    left, right = picks[:, 0].min(), picks[:, 0].max()
    if right <= left:
        right = left + max(1.0, abs(left))
    t_max = picks[:, 1].max() * 1.05
    if t_max <= 0:
        t_max = 1.0
    with np.errstate(all="ignore"):
        z_max = v_zero * t_max / 2 if k == 0 else v_zero / k * np.expm1(k * t_max / 2)
    if not (np.isfinite(z_max) and z_max > 0):
        z_max = 1.0
    return float(z_max), float(right), float(left), float(t_max)


class Horizons:
    """Horizons picked on a time section, and the velocity law that converts them.

    Horizons(v_zero, k, horizons, names=None, extents=None)

    horizons is a list of arrays of shape (N, 2), each row (x, t): a position
    and a two-way time, kept as float32 as the program reads them (so are
    v_zero and k). names, one str per horizon or None, name them. extents is
    (z_max, x_max, top_left, t_max) as the horizon file's extents line has
    them: the depth at the bottom of a depth plot, the position at the right
    edge of the plot, the position at its left edge and the time at the bottom
    of a time plot; by default the picks' own: from the least to the largest
    x, and down a twentieth below the largest t and its depth along the
    vertical ray.
    """

    def __init__(self, v_zero, k, horizons, names=None, extents=None):
        self.v_zero = _single(v_zero, "v_zero")
        self.k = _single(k, "k")
        self.horizons = [_picks(h, i) for i, h in enumerate(horizons)]
        if names is not None:
            names = [str(name) for name in names]
            if len(names) != len(self.horizons):
                raise ValueError(f"{len(names)} names for {len(self.horizons)} horizons")
        self.names = names
        if extents is None:
            extents = _default_extents(self.v_zero, self.k, self.horizons)
        extents = tuple(float(e) for e in extents)
        if len(extents) != 4 or not all(math.isfinite(e) for e in extents):
            raise ValueError("extents must be four finite numbers: z_max, x_max, top_left, t_max")
        self.z_max, self.x_max, self.top_left, self.t_max = extents

    @property
    def extents(self):
        """(z_max, x_max, top_left, t_max), in the extents line's order."""
        return self.z_max, self.x_max, self.top_left, self.t_max

    def name(self, index):
        """The name of horizon index (from 0): its own, else "horizon N" (N from 1)."""
        return self.names[index] if self.names is not None else f"horizon {index + 1}"

    def write(self, path, names=False):
        """Writes a horizon file that read() gives back equal.

        With names=True a "# name: NAME" line goes before each named
        horizon's start record; read() and the program take them, a reader
        of the plain format may not.
        """
        if names and self.names is not None:
            for name in self.names:
                if "\n" in name or "\r" in name:
                    raise ValueError(f"a name must be one line, not {name!r}")
        header = (f"{np.float32(self.v_zero)} {np.float32(self.k)}\n" +
                  " ".join(repr(e) for e in self.extents) + "\n")
        with open(path, "wb") as file:
            file.write(header.encode())
            for i, picks in enumerate(self.horizons):
                if names and self.names is not None and self.names[i]:
                    file.write(f"# name: {self.names[i]}\n".encode())
                file.write(b"1 0 0\n")
                file.write(_hzplot.point_records(picks))
            file.write(b"-1 0 0\n")

    def to_dataframe(self):
        """The picks as a pandas DataFrame: horizon (from 1), name, x, t."""
        import pandas

        numbers = np.concatenate([np.full(len(h), i + 1) for i, h in enumerate(self.horizons)]
                                 or [np.zeros(0, int)])
        picks = np.concatenate([np.zeros((0, 2), np.float32), *self.horizons])
        return pandas.DataFrame({
            "horizon": numbers,
            "name": [self.name(n - 1) for n in numbers],
            "x": picks[:, 0],
            "t": picks[:, 1],
        })

    def __eq__(self, other):
        if not isinstance(other, Horizons):
            return NotImplemented
        return ((self.v_zero, self.k, self.extents, self.names) ==
                (other.v_zero, other.k, other.extents, other.names) and
                len(self.horizons) == len(other.horizons) and
                all(np.array_equal(a, b) for a, b in zip(self.horizons, other.horizons)))

    def __repr__(self):
        return (f"<hzplot.Horizons v_zero={self.v_zero!r} k={self.k!r}, "
                f"{len(self.horizons)} horizons>")


def read(path):
    """Reads a horizon file: read(path) -> Horizons.

    Gives the velocity line (v_zero, k), the extents line (z_max, x_max,
    top_left, t_max) and the horizons as read, without converting them: one
    float32 array of shape (N, 2) per horizon in file order, rows (x, t). A
    start record opens a horizon (one without points has shape (0, 2));
    points before the first start record form one. path is a str, bytes or
    any os.PathLike. names holds each horizon's name from a "# name: NAME"
    line before its start record ("" for one without), or is None where the
    file names none. Raises HorizonError for a file that cannot be read to its
    end record, OSError for one that cannot be opened.
    """
    from .arguments import path_of

    v_zero, k, extents, horizons, names = _hzplot.read(path_of(path))
    named = any(names)
    return Horizons(v_zero, k, horizons, names=names if named else None, extents=extents)
