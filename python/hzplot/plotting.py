"""The program's figures: plot() runs the program, figure() shows one inline."""
import os
import re
import shutil
import subprocess
import sys

from . import _hzplot
from .arguments import horizon_file, switches_of
from .horizons import Horizons

_STANDARD_OUTPUT = ("png:-", "pdf:-", "svg:-", "eps:-")
_FILE_DEVICES = ("png:", "pdf:", "svg:", "eps:")


def program():
    """The program plot() runs: HZPLOT_PROGRAM, else the one installed beside
    the package, else the one built with it, else hzplot on the PATH."""
    given = os.environ.get("HZPLOT_PROGRAM")
    if given:
        return given
    beside = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                           _hzplot.PROGRAM_FROM_PACKAGE))
    for path in (beside, _hzplot.PROGRAM_BUILT):
        if os.access(path, os.X_OK):
            return path
    found = shutil.which("hzplot")
    if found is None:
        raise FileNotFoundError(f"the hzplot program is neither at {beside} nor on the PATH; "
                                f"HZPLOT_PROGRAM names it")
    return found


def _absolute(device):
    """A file device's path made absolute, for a run in another folder."""
    if device.startswith(_FILE_DEVICES) and device not in _STANDARD_OUTPUT:
        kind, path = device.split(":", 1)
        return kind + ":" + os.path.abspath(path)
    return device


def _options(settings, folder):
    for name, value in settings.items():
        value = str(value)
        if name == "listing" and value == "-":
            raise ValueError('plot() does not give the listing: call listing(), or give '
                             'listing="FILE"')
        if name == "listing" and folder is not None:
            value = os.path.abspath(value)
        yield "--" + name.replace("_", "-") + "=" + value


def _range_errors(lines):
    return [line for line in lines if re.fullmatch(r"(exp|sinh|cosh): OVERFLOW error", line)]


def _raise_error(lines, path, status):
    """The exception of the program's message: the horizon file's error
    wherever it stands among the lines, then the floating-point stop."""
    named = "hzplot: " + os.fsdecode(path) + ":"
    notes = _range_errors(lines)
    error = None
    for line in lines:
        if line.startswith(named) and re.match(r"\d+: ", line[len(named):]):
            error = _hzplot.HorizonError(line[len("hzplot: "):])
            error.listing = ""
            break
    else:
        for line in lines:
            if line.startswith("Floating point error: "):
                error = FloatingPointError(line)
                break
    if error is None:
        said = "\n".join(line for line in lines if line and line not in notes)
        refused = status == 2 or " is not allowed" in said
        error = (ValueError if refused else OSError)(said)
    for note in notes:
        error.add_note(note)
    raise error


def plot(source, switches, device, **settings):
    """The program's figure: plot(source, switches, device, **settings).

    Runs the hzplot program (see program()) on source, Horizons or the path
    of a horizon file, with the switches ("-u", "-m", "-t": one or two, as one
    string or a list) and --device=device, such as "png:fig.png",
    "pdf:fig.pdf" or "svg:fig.svg", without waiting at its end; each setting
    name=value is given as --name=value (an underscore in name as a hyphen):
    screen="1280x960", palette="paper", figure="report", listing="out.lst".
    Gives the path the program says it wrote the figure to (absolute for
    Horizons), the figure's bytes for an image on standard output ("png:-",
    "pdf:-", "svg:-", "eps:-"), or None. Raises HorizonError,
    FloatingPointError and OSError as the other calls do (OSError also for a
    figure that cannot be written), ValueError for a command line or a
    setting the program does not take; the range errors the program said
    are the exception's notes, and are written to standard error by a call
    that returns.
    """
    switches = switches_of(switches)
    if "-o" in switches:
        raise ValueError('plot() takes no -o: give listing="FILE"')
    _hzplot.check_switches(switches)
    with horizon_file(source) as (path, folder):
        open(path, "rb").close()  # OSError, as the other calls raise it
        name = os.path.basename(path) if folder is not None else path
        command = [program(), "--device=" + (device if folder is None else _absolute(device)),
                   "--no-wait", *_options(settings, folder), "--", name, *switches]
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              cwd=folder)
    lines = os.fsdecode(done.stderr).splitlines()
    if done.returncode != 0:
        _raise_error(lines, name, done.returncode)
    if _range_errors(lines):
        sys.stderr.write("\n".join(_range_errors(lines)) + "\n")
    if device in _STANDARD_OUTPUT:
        return done.stdout
    written = "hzplot: plot written to "
    for line in lines:
        if line.startswith(written):
            return line[len(written):]
    return None


class Figure:
    """The program's figure of a source, for a notebook: shown inline as SVG
    (or PNG where SVG is not shown); svg(), png() and pdf() give its bytes."""

    def __init__(self, source, switches, settings):
        self._source = source
        self._switches = switches_of(switches)
        self._settings = {"figure": "report", **settings}
        self._images = {}
        self.svg()  # the errors now, rather than when the figure is shown

    def _image(self, kind):
        if kind not in self._images:
            self._images[kind] = plot(self._source, self._switches, kind + ":-",
                                      **self._settings)
        return self._images[kind]

    def svg(self):
        """The figure as SVG text."""
        return self._image("svg").decode("utf-8")

    def png(self):
        """The figure as PNG bytes."""
        return self._image("png")

    def pdf(self):
        """The figure as PDF bytes."""
        return self._image("pdf")

    def _repr_svg_(self):
        return self.svg()

    def _repr_png_(self):
        return self.png()

    def __repr__(self):
        what = "Horizons" if isinstance(self._source, Horizons) else repr(self._source)
        return f"<hzplot.Figure of {what} {' '.join(self._switches)}>"


def figure(source, switches, **settings):
    """A figure for a notebook: figure(source, switches, **settings) -> Figure.

    The report figure (figure="screen" gives the screen's) of source,
    Horizons or the path of a horizon file, with the switches and settings
    of plot(), such as units="km,s", size="16x10cm", palette="paper". A
    notebook shows it inline; its svg(), png() and pdf() give the image.
    Raises as plot() does.
    """
    return Figure(source, switches, settings)
