// A forward model for the migration: true reflectors in depth under
// v = 2000 m/s + 0.5 /s z, their zero-offset picks traced back along the
// normal rays in closed form, picked at a regular spacing in surface x with
// seeded Gaussian jitter in time, and the distance of migrated points from the
// reflector.
//
// At a reflector point of dip theta the normal ray arrives at angle theta;
// with A = 1 + k z / v0 and u = e^(k tau), (1 + cos theta) u^2 - 2 A u +
// (1 - cos theta) = 0 gives the one-way time tau, tan(theta0 / 2) =
// tan(theta / 2) / u the emergence angle and x + (v0 / k) sinh(k tau) sin theta
// the surface position. A time that grows with x has theta > 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class reflector_shape {
    plane_30,  // dipping 30 degrees, depths 0.3 to 4 km
    plane_70,  // dipping 70 degrees, depths 0.3 to 4 km
    dome,      // 2.5 km, rising to 1.3 km, flanks up to 34 degrees
    folds,     // 2 km +- 150 m, 5 km wavelength
    syncline,  // a narrow trough, 1.6 to 2 km, whose picks turn back twice
};

// The file's units: one distance unit in metres, one time unit in seconds.
struct file_units {
    double metres, seconds;
};
constexpr file_units metres_seconds{1, 1}, kilometres_seconds{1000, 1}, metres_ms{1, 0.001};

struct forward_case {
    reflector_shape shape;
    double jitter_ms;  // standard deviation of the Gaussian jitter added to t
    uint64_t seed;
    file_units units = metres_seconds;
    double spacing_m = 12.5;  // between picks, in surface x
};

struct true_pick {
    double x, t;         // at the surface, in file units, before rounding and jitter
    double sine;         // the exact emergence sine
    double reflector_x;  // the reflector point it comes from, in file units
    double reflector_z;
};

struct forward_horizon {
    std::vector<float> x, t;  // the picks as a file holds them, in order along the reflector
    std::vector<true_pick> truth;
    float v_zero, k;  // the velocity law in file units
    file_units units;
    double spacing_m;
    std::vector<double> line_x, line_z;  // the reflector as a polyline every metre, in metres
    double lit_from, lit_to;             // reflector x of the picks' extremes, in metres
};

forward_horizon forward_model(const forward_case& c);

struct depth_point {
    double x, z;  // in file units
};

struct accuracy {
    double rms, p95;  // distances from the reflector, in metres
    double coverage;  // share of the lit reflector within two spacings of a point
    size_t points;
};

// The distances of points from the reflector and its coverage by them.
accuracy measure(const forward_horizon& h, const std::vector<depth_point>& points);
