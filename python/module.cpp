// The Python module hzplot: the bindings of python/library_run.h. Each call
// does its work with the GIL released, and turns the failures into Python's
// exceptions once it holds the GIL again.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "python/library_run.h"

namespace py = pybind11;

namespace {

PyObject* horizon_error_type = nullptr;  // hzplot.HorizonError, made when the module loads

using float_array = py::array_t<float, py::array::c_style | py::array::forcecast>;

// The result of hzplot.read.
struct horizon_file_object {
    double v_zero, k, z_max, x_max, top_left, t_max;
    py::list horizons;
};

// work() with the GIL released; its failures raised as Python's exceptions.
template <typename work_type>
auto released(work_type work) {
    try {
        py::gil_scoped_release release;
        return work();
    } catch (horizon_error& e) {
        py::object error = py::reinterpret_borrow<py::object>(horizon_error_type)(e.message);
        error.attr("listing") = py::str(e.listing.bytes.data(), e.listing.size);
        PyErr_SetObject(horizon_error_type, error.ptr());
        throw py::error_already_set();
    } catch (const stop_error& e) {
        PyErr_SetString(PyExc_FloatingPointError, e.message.c_str());
        throw py::error_already_set();
    } catch (const open_error& e) {
        errno = e.number;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, e.path.c_str());
        throw py::error_already_set();
    }
}

representations switches_shown(const std::vector<std::string>& switches) {
    // As on the command line, which takes one or two.
    if (switches.size() > 2) throw py::value_error("at most two switches, as on the command line");
    representations shown;
    for (const std::string& given : switches) {
        if (given == "-u")
            shown.depth = true;
        else if (given == "-m")
            shown.migrated = true;
        else if (given == "-t")
            shown.time = true;
        else if (given != "-o")
            throw py::value_error("unknown switch \"" + given +
                                  "\": the switches are -u, -m, -t and -o");
    }
    if (!shown.depth && !shown.migrated && !shown.time)
        throw py::value_error("the switches must hold -u, -m or -t");
    return shown;
}

representations mode_shown(const std::string& mode) {
    representations shown;
    if (mode == "time")
        shown.time = true;
    else if (mode == "depth")
        shown.depth = true;
    else if (mode == "migrated")
        shown.migrated = true;
    else
        throw py::value_error("unknown mode \"" + mode +
                              "\": give \"time\", \"depth\", \"migrated\" or \"picks\"");
    return shown;
}

const float* picks_of(const float_array& values, const char* name) {
    if (values.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
    return values.data();
}

horizon_file_object read_binding(const std::string& path) {
    horizon_file file = released([&] { return read_horizon_file(path); });
    horizon_file_object object{file.v_zero,   file.k,     file.z_max, file.x_max,
                               file.top_left, file.t_max, py::list()};
    for (const std::vector<float>& picks : file.horizons) {
        const py::ssize_t rows = static_cast<py::ssize_t>(picks.size() / 2);
        float_array horizon({rows, py::ssize_t{2}});
        if (rows > 0)
            std::memcpy(horizon.mutable_data(), picks.data(), picks.size() * sizeof(float));
        object.horizons.append(horizon);
    }
    return object;
}

py::str listing_binding(const std::string& path, const std::vector<std::string>& switches) {
    representations shown = switches_shown(switches);
    listing_text text = released([&] { return listing_of(path, shown); });
    return py::str(text.bytes.data(), text.size);
}

// The dip window of the picks migration: "auto" (0) or a positive length.
double dip_window_of(const py::object& window) {
    if (py::isinstance<py::str>(window)) {
        if (window.cast<std::string>() == "auto") return 0;
    } else if (!py::isinstance<py::bool_>(window) &&
               (py::isinstance<py::float_>(window) || py::isinstance<py::int_>(window))) {
        const double length = window.cast<double>();
        if (std::isfinite(length) && length > 0) return length;
    }
    throw py::value_error("dip_window must be \"auto\" or a length greater than 0");
}

py::array_t<double> migrated_picks(const float* xs, const float* ts, size_t n, float v_zero,
                                   float k, double window) {
    py::array_t<double> migrated({static_cast<py::ssize_t>(n), py::ssize_t{2}});
    double* out = migrated.mutable_data();
    released([&] { migrate_picks(xs, ts, n, v_zero, k, window, out); });
    return migrated;
}

py::array_t<double> convert_binding(const float_array& x, const float_array& t, float v_zero,
                                    float k, const std::string& mode,
                                    const py::object& dip_window) {
    const float* xs = picks_of(x, "x");
    const float* ts = picks_of(t, "t");
    if (x.size() != t.size()) throw py::value_error("x and t must have the same length");
    const size_t n = static_cast<size_t>(x.size());
    if (mode == "picks") return migrated_picks(xs, ts, n, v_zero, k, dip_window_of(dip_window));
    representations shown = mode_shown(mode);
    const py::ssize_t segments = n > 0 ? static_cast<py::ssize_t>(n - 1) : 0;
    py::array_t<double> converted({segments, py::ssize_t{4}});
    double* out = converted.mutable_data();
    released([&] { convert_picks(xs, ts, n, v_zero, k, shown, out); });
    return converted;
}

py::array_t<double> depth_binding(const float_array& t, float v_zero, float k) {
    const float* ts = picks_of(t, "t");
    const size_t n = static_cast<size_t>(t.size());
    py::array_t<double> depths(static_cast<py::ssize_t>(n));
    double* out = depths.mutable_data();
    released([&] { vertical_depths(ts, n, v_zero, k, out); });
    return depths;
}

// The program plot() runs: HZPLOT_PROGRAM, else the one built with the module,
// else the installed one, else hzplot on the PATH.
std::string program_path() {
    if (const char* given = std::getenv("HZPLOT_PROGRAM"); given != nullptr && *given != '\0')
        return given;
    for (const char* path : {HZPLOT_PROGRAM_BUILT, HZPLOT_PROGRAM_INSTALLED})
        if (access(path, X_OK) == 0) return path;
    return "hzplot";
}

// The program's figure, drawn by the program itself: the device settings are
// the process's own and kept from one run to the next, which a run inside the
// interpreter would leak into the next call.
py::object plot_binding(const std::string& path, const std::vector<std::string>& switches,
                        const std::string& device, const py::kwargs& settings) {
    for (const std::string& given : switches)
        if (given == "-o") throw py::value_error("plot() takes no -o: give listing=\"FILE\"");
    switches_shown(switches);
    py::module_::import("builtins").attr("open")(path, "rb").attr("close")();  // OSError
    py::list command;
    command.append(program_path());
    command.append(path);
    for (const std::string& given : switches) command.append(given);
    command.append("--device=" + device);
    command.append("--no-wait");
    for (const auto& [name, value] : settings) {
        std::string option = py::str(name);
        for (char& c : option)
            if (c == '_') c = '-';
        command.append("--" + option + "=" + std::string(py::str(value)));
    }
    py::module_ subprocess = py::module_::import("subprocess");
    py::object done =
        subprocess.attr("run")(command, py::arg("stdin") = subprocess.attr("DEVNULL"),
                               py::arg("capture_output") = true, py::arg("text") = true);
    const int status = done.attr("returncode").cast<int>();
    const std::string errors = done.attr("stderr").cast<std::string>();
    const std::string written = "hzplot: plot written to ";
    if (status == 0) {
        size_t at = errors.find(written);
        if (at == std::string::npos) return py::none();
        at += written.size();
        return py::str(errors.substr(at, errors.find('\n', at) - at));
    }
    // The program's last message says what failed.
    const std::string all = errors.substr(0, errors.find_last_not_of('\n') + 1);
    const std::string message = all.substr(all.find_last_of('\n') + 1);
    const std::string named = "hzplot: ";
    if (message.rfind("Floating point error: ", 0) == 0) {
        PyErr_SetString(PyExc_FloatingPointError, message.c_str());
    } else if (message.rfind(named + path + ":", 0) == 0) {
        py::object error =
            py::reinterpret_borrow<py::object>(horizon_error_type)(message.substr(named.size()));
        error.attr("listing") = py::str("");
        PyErr_SetObject(horizon_error_type, error.ptr());
    } else {
        const bool refused = status == 2 || message.find(" is not allowed") != std::string::npos;
        PyErr_SetString(refused ? PyExc_ValueError : PyExc_OSError, all.c_str());
    }
    throw py::error_already_set();
}

}  // namespace

PYBIND11_MODULE(hzplot, m) {
    m.doc() = R"(Seismic reflection horizons picked in two-way time, converted to depth.

The numbers are those of the hzplot program: the same reading of the horizon
file, the same conversion along vertical rays (depth) and along the circular
rays of the linear velocity law v = v_zero + k z (migrated), in the same
precision, and the same listing, byte for byte.

    read(path)                      the file as read: header and horizons
    listing(path, switches)         the listing the program writes, as a str
    plot(path, switches, device)    the program's figure, written to a file
    convert(x, t, v_zero, k, mode)  one horizon converted: segments, or picks migrated
    depth(t, v_zero, k)             depths along the vertical ray

Errors are exceptions and leave nothing behind: HorizonError (a ValueError)
for a horizon file that cannot be read, FloatingPointError for the
floating-point stop, OSError for a file that cannot be opened. Calls from
several threads are safe; they run one at a time, without the GIL. Range
errors of exp, sinh and cosh ("exp: OVERFLOW error") are written to standard
error, as the program writes them; the floating-point stop's message is
written there too, before FloatingPointError is raised.

Build the module with CMake (-DHZPLOT_PYTHON=ON) for Debian's /usr/bin/python3.)";

    m.attr("__version__") = HZPLOT_VERSION;

    horizon_error_type = PyErr_NewExceptionWithDoc(
        "hzplot.HorizonError",
        "A horizon file that cannot be read: the program's message, \"FILE:LINE: why\".\n\n"
        "listing holds what listing() had listed up to there (empty from read()).",
        PyExc_ValueError, nullptr);
    m.add_object("HorizonError", py::handle(horizon_error_type));

    py::class_<horizon_file_object>(m, "HorizonFile",
                                    "A horizon file as read(): its two header lines and its "
                                    "horizons.")
        .def_readonly("v_zero", &horizon_file_object::v_zero,
                      "Velocity at the surface, from the velocity line (single precision).")
        .def_readonly("k", &horizon_file_object::k,
                      "Velocity gradient, from the velocity line (single precision).")
        .def_readonly("z_max", &horizon_file_object::z_max, "Depth at the bottom of the plot.")
        .def_readonly("x_max", &horizon_file_object::x_max, "Width of the plot.")
        .def_readonly("top_left", &horizon_file_object::top_left,
                      "Horizontal position at the left edge of the plot.")
        .def_readonly("t_max", &horizon_file_object::t_max,
                      "Two-way time at the bottom of the plot.")
        .def_readonly("horizons", &horizon_file_object::horizons,
                      "One float32 array of shape (N, 2) per horizon in file order, each row "
                      "(x, t) as read. A start record opens a horizon (one without points "
                      "has shape (0, 2)); points before the first start record form one.")
        .def("__repr__", [](const horizon_file_object& file) {
            return "<hzplot.HorizonFile v_zero=" +
                   py::repr(py::float_(file.v_zero)).cast<std::string>() +
                   " k=" + py::repr(py::float_(file.k)).cast<std::string>() + ", " +
                   std::to_string(file.horizons.size()) + " horizons>";
        });

    m.def("read", &read_binding, py::arg("path"),
          R"(Reads a horizon file: read(path) -> HorizonFile.

Gives the velocity line (v_zero, k), the extents line (z_max, x_max,
top_left, t_max) and the horizons, without converting them.
Raises HorizonError for a file that cannot be read to its end record,
OSError for one that cannot be opened.)");

    m.def("listing", &listing_binding, py::arg("path"), py::arg("switches"),
          R"(The listing of a horizon file: listing(path, switches) -> str.

Byte for byte what `hzplot PATH SWITCHES --listing=FILE` writes to FILE:
switches holds one or two of "-u" (depth), "-m" (migrated) and "-t" (time),
or one of them and "-o", which changes nothing. Each horizon's lines
follow a "0  0  0.0" line; "-1  0  0.0" ends the listing.
Raises HorizonError (whose listing attribute holds the lines listed before
the stop), FloatingPointError, OSError, and ValueError for bad switches.)");

    m.def("convert", &convert_binding, py::arg("x"), py::arg("t"), py::arg("v_zero"), py::arg("k"),
          py::arg("mode"), py::arg("dip_window") = "auto",
          R"(One horizon converted: convert(x, t, v_zero, k, mode, dip_window="auto") -> ndarray.

x and t are the horizon's picks (taken as float32, as the program reads
them); mode is "time", "depth", "migrated" or "picks". For the first three
gives a float64 array of shape (N - 1, 4), a row per segment between
consecutive picks: x at its start, the vertical (depth or time) at its
start, x and the vertical at its end. For "picks" (the program's
--migration=picks) gives shape (N, 2): each pick migrated once with the
horizon's dip fitted over dip_window around it ("auto", or a length in
the unit of x), as x and depth, a row of NaN where a pick dips too steeply
to migrate. These are the doubles the listing prints: "%.3f" of them gives
its digits. Raises FloatingPointError (k = 0, say) and ValueError.)");

    m.def("plot", &plot_binding, py::arg("path"), py::arg("switches"), py::arg("device"),
          R"(The program's figure: plot(path, switches, device, **settings) -> str.

Runs the hzplot program (HZPLOT_PROGRAM names another) on path with the
switches ("-u", "-m", "-t": one or two) and --device=device, such as
"png:fig.png", "pdf:fig.pdf" or "svg:fig.svg", and without waiting at its
end; each setting name=value is given as --name=value (an underscore in
name as a hyphen): screen="1280x960", palette="paper", listing="out.lst".
Gives the path the program says it wrote the figure to, or None.
Raises HorizonError, FloatingPointError and OSError as the other calls do
(OSError also for a figure that cannot be written), ValueError for a
command line or a setting the program does not take.)");

    m.def("depth", &depth_binding, py::arg("t"), py::arg("v_zero"), py::arg("k"),
          R"(Depth along the vertical ray: depth(t, v_zero, k) -> ndarray.

The float64 depth at each two-way time t (taken as float32), as the -u
listing gives it: (v_zero / k) (exp(k t / 2) - 1), computed as the program
computes it. Raises FloatingPointError (k = 0, say) and ValueError.)");
}
