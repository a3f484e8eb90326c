// hzplot._hzplot, under the Python package hzplot (python/hzplot/): the
// bindings of python/library_run.h. Each call does its work with the GIL
// released, and turns the failures into Python's exceptions once it holds the
// GIL again.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "python/library_run.h"
#include "python/parallel_convert.h"
#include "python/result_memory.h"

namespace py = pybind11;

namespace {

PyObject* horizon_error_type = nullptr;  // hzplot.HorizonError, made when the module loads

using float_array = py::array_t<float, py::array::c_style | py::array::forcecast>;

// A new array of doubles of the given shape, in memory of the module's own
// (python/result_memory.h) rather than numpy's. numpy asks the system for
// huge pages for large arrays, and on a virtual machine a fresh huge page can
// take some 40 ms to be cleared, holding up the one thread that first writes
// to it; and the pages of a block used again need no clearing at all
// (bench/python_peers.py, 2 000 000 picks: depth() 7-8 ms, where in numpy's
// memory it took 30-45 ms in one call of three after numpy's own calls;
// convert(.., "depth") 9 ms against 23-36 ms).
py::array_t<double> new_doubles(const std::vector<py::ssize_t>& shape) {
    size_t count = 1;
    for (const py::ssize_t extent : shape) {
        const auto size = static_cast<size_t>(extent);
        if (size != 0 && count > SIZE_MAX / sizeof(double) / size) throw std::bad_alloc();
        count *= size;
    }
    void* data = take_result_memory(count * sizeof(double));
    if (data == nullptr) throw std::bad_alloc();
    py::capsule owner(data, give_back_result_memory);
    return py::array_t<double>(shape, static_cast<double*>(data), owner);
}

// The listing as a str (it is ASCII), copied in without the GIL: nothing
// else sees the str yet.
py::str joined(listed_text& listing) {
    PyObject* text = PyUnicode_New(static_cast<py::ssize_t>(listing.size()), 127);
    if (text == nullptr) throw py::error_already_set();
    {
        py::gil_scoped_release release;
        listing.move_to(static_cast<char*>(PyUnicode_DATA(text)), threads_wanted());
    }
    return py::reinterpret_steal<py::str>(text);
}

// A message of the program, whose file names are bytes as given.
py::str message_of(const std::string& message) {
    PyObject* text =
        PyUnicode_DecodeFSDefaultAndSize(message.data(), static_cast<py::ssize_t>(message.size()));
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// Raises error with the range errors said before it as its notes.
[[noreturn]] void raise_with_notes(py::object error, const std::string& range_errors) {
    for (py::handle line : message_of(range_errors).attr("splitlines")())
        error.attr("add_note")(line);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// work() with the GIL released; its failures raised as Python's exceptions.
template <typename work_type>
auto released(work_type work) {
    try {
        py::gil_scoped_release release;
        return work();
    } catch (horizon_error& e) {
        py::object error =
            py::reinterpret_borrow<py::object>(horizon_error_type)(message_of(e.message));
        error.attr("listing") = joined(e.listing);
        raise_with_notes(error, e.range_errors);
    } catch (const stop_error& e) {
        raise_with_notes(py::reinterpret_borrow<py::object>(PyExc_FloatingPointError)(e.message),
                         e.range_errors);
    } catch (const open_error& e) {
        py::bytes path(e.path);
        raise_with_notes(py::reinterpret_borrow<py::object>(PyExc_OSError)(
                             e.number, std::strerror(e.number),
                             py::module_::import("os").attr("fsdecode")(path)),
                         "");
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

// A path as bytes, without the NUL that would cut it short.
const std::string& path_of(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return path;
}

py::tuple read_binding(const std::string& path) {
    horizon_file file = released([&] { return read_horizon_file(path_of(path)); });
    py::list horizons;
    for (const std::vector<float>& picks : file.horizons) {
        const py::ssize_t rows = static_cast<py::ssize_t>(picks.size() / 2);
        float_array horizon({rows, py::ssize_t{2}});
        if (rows > 0)
            std::memcpy(horizon.mutable_data(), picks.data(), picks.size() * sizeof(float));
        horizons.append(horizon);
    }
    py::list names;
    for (const std::string& name : file.names) names.append(py::str(name));
    return py::make_tuple(file.v_zero, file.k,
                          py::make_tuple(file.z_max, file.x_max, file.top_left, file.t_max),
                          horizons, names);
}

py::str listing_binding(const std::string& path, const std::vector<std::string>& switches) {
    representations shown = switches_shown(switches);
    listed_text text = released([&] { return listing_of(path_of(path), shown); });
    return joined(text);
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
    py::array_t<double> migrated = new_doubles({static_cast<py::ssize_t>(n), 2});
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
    py::array_t<double> converted = new_doubles({segments, 4});
    double* out = converted.mutable_data();
    released([&] { convert_picks(xs, ts, n, v_zero, k, shown, out); });
    return converted;
}

py::array_t<double> depth_binding(const float_array& t, float v_zero, float k) {
    const float* ts = picks_of(t, "t");
    const size_t n = static_cast<size_t>(t.size());
    py::array_t<double> depths = new_doubles({static_cast<py::ssize_t>(n)});
    double* out = depths.mutable_data();
    released([&] { vertical_depths(ts, n, v_zero, k, out); });
    return depths;
}

// The point records of one horizon's picks, "0 X T\n" each, X and T the
// shortest text that reads back as the same float: some 28 times faster
// than formatting them in Python (bench/python_write.py).
py::bytes point_records(const float_array& picks) {
    if (picks.ndim() != 2 || picks.shape(1) != 2)
        throw py::value_error("picks must be of shape (N, 2)");
    const size_t n = static_cast<size_t>(picks.shape(0));
    constexpr size_t longest = 15;  // -1.17549435e-38
    std::string text(n * (2 * longest + 4), '\0');
    char* p = text.data();
    const float* values = picks.data();
    for (size_t i = 0; i < 2 * n; i += 2) {
        *p++ = '0';
        *p++ = ' ';
        p = std::to_chars(p, p + longest, values[i]).ptr;
        *p++ = ' ';
        p = std::to_chars(p, p + longest, values[i + 1]).ptr;
        *p++ = '\n';
    }
    text.resize(static_cast<size_t>(p - text.data()));
    return py::bytes(text);
}

}  // namespace

PYBIND11_MODULE(_hzplot, m) {
    m.doc() = "The calls of the hzplot package, as the package gives them (help(hzplot)).";
    m.attr("__version__") = HZPLOT_VERSION;
    m.attr("PROGRAM_BUILT") = HZPLOT_PROGRAM_BUILT;
    // From the package's folder to the program that cmake --install puts
    // beside it.
    m.attr("PROGRAM_FROM_PACKAGE") = HZPLOT_PROGRAM_FROM_PACKAGE;

    horizon_error_type = PyErr_NewExceptionWithDoc(
        "hzplot.HorizonError",
        "A horizon file that cannot be read: the program's message, \"FILE:LINE: why\".\n\n"
        "listing holds what listing() had listed up to there (empty from read()).",
        PyExc_ValueError, nullptr);
    m.add_object("HorizonError", py::handle(horizon_error_type));

    m.def("read", &read_binding, py::arg("path"),
          "(v_zero, k, (z_max, x_max, top_left, t_max), horizons) of a horizon file.");
    m.def("listing", &listing_binding, py::arg("path"), py::arg("switches"),
          "The program's listing of a horizon file, as a str.");
    m.def(
        "check_switches", [](const std::vector<std::string>& s) { switches_shown(s); },
        py::arg("switches"), "Raises ValueError for switches the command line does not take.");
    m.def("convert", &convert_binding, py::arg("x"), py::arg("t"), py::arg("v_zero"), py::arg("k"),
          py::arg("mode"), py::arg("dip_window") = "auto", "One horizon converted.");
    m.def("point_records", &point_records, py::arg("picks"),
          "The point records of a horizon's (N, 2) picks, as bytes.");
    m.def("depth", &depth_binding, py::arg("t"), py::arg("v_zero"), py::arg("k"),
          "Depths along the vertical ray.");
    // The fork handlers: the lock of the calls is taken before a fork, so
    // that no call is half done in the child, and let go on both sides.
    m.def("_before_fork", [] {
        py::gil_scoped_release release;
        hold_calls();
    });
    m.def("_after_fork", [] { release_calls(); });
}
