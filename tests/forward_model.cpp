/*
 * Makes test picks with a known answer and scores migrated points against it. A reflector is a
 * pair of formulas, depth and slope, that trace turns into surface position, time and emergence
 * sine. pick inverts that mapping on a regular surface grid, and forward_model adds the jitter and
 * tabulates the reflector as a polyline. measure later takes that same horizon and compares points
 * with the polyline. The geometry is worked in metres and seconds; file units enter where picks
 * and the velocity law are stored and where measured points come in.
 */
#include "tests/forward_model.h"

#include <algorithm>
#include <cmath>

namespace {

using ld = long double;

constexpr ld v_zero_si = 2000;  // m/s
constexpr ld k_si = 0.5;        // 1/s
constexpr ld pi = 3.141592653589793238462643383279502884L;
constexpr double line_step_m = 1;       // of the reflector polyline
// Points that land past the picked part are measured against the reflector's continuation instead
// of its end point.
constexpr double line_margin_m = 1000;  // of polyline beyond the picked part

// depth and dip must stay a matching pair, since trace takes the ray angle from dip alone. They
// are plain function pointers, so the lambdas cannot capture anything.
struct reflector {
    ld from, to;  // the reflector x that is picked
    ld (*depth)(ld x);
    ld (*dip)(ld x);  // dz/dx
};

ld tan30() { return std::tan(pi / 6); }
ld tan70() { return std::tan(70 * pi / 180); }

reflector reflector_of(reflector_shape shape) {
    switch (shape) {
        case reflector_shape::plane_30:
            return {1000, 1000 + 3700 / tan30(), [](ld x) { return 300 + tan30() * (x - 1000); },
                    [](ld) { return tan30(); }};
        case reflector_shape::plane_70:
            return {1000, 1000 + 3700 / tan70(), [](ld x) { return 300 + tan70() * (x - 1000); },
                    [](ld) { return tan70(); }};
        case reflector_shape::dome:
            return {0, 10000,
                    [](ld x) { return 2500 - 1200 * std::exp(-std::pow((x - 5000) / 1500, 2)); },
                    [](ld x) {
                        ld u = (x - 5000) / 1500;
                        // The derivative of the depth above by the chain rule. It is steepest at u
                        // = 0.707, where the slope is about 0.686, or 34 degrees.
                        return 1200 * 2 * u / 1500 * std::exp(-u * u);
                    }};
        case reflector_shape::folds:
            return {0, 10000, [](ld x) { return 2000 + 150 * std::sin(2 * pi * x / 5000); },
                    [](ld x) { return 150 * 2 * pi / 5000 * std::cos(2 * pi * x / 5000); }};
        case reflector_shape::syncline:
            break;
    }
    return {2500, 7500, [](ld x) { return 1600 + 400 * std::exp(-std::pow((x - 5000) / 600, 2)); },
            [](ld x) {
                ld u = (x - 5000) / 600;
                return -400 * 2 * u / 600 * std::exp(-u * u);
            }};
}

// The normal ray from reflector x back to the surface, in metres and seconds.
struct traced {
    ld surface_x, t, sine;
};

// Takes the larger root of the quadratic for u, the one that gives zero time at zero depth. For a
// flat reflector at 2000 m, a_term is 1.5 and u is 1.5, so tau is ln 1.5 / 0.5 = 0.811 s and t is
// 1.622 s. The sine follows from the half-angle tangent q.
traced trace(const reflector& r, ld x) {
    ld theta = std::atan(r.dip(x));
    ld c = std::cos(theta), s = std::sin(theta);
    ld a_term = 1 + k_si * r.depth(x) / v_zero_si;
    ld u = (a_term + std::sqrt(a_term * a_term - s * s)) / (1 + c);
    ld tau = std::log(u) / k_si;
    ld surface_x = x + v_zero_si / k_si * std::sinh(k_si * tau) * s;
    ld q = std::tan(theta / 2) / u;
    return {surface_x, 2 * tau, 2 * q / (1 + q * q)};
}

// The reflector x in [low, high] whose ray emerges at surface x.
ld emerging_at(const reflector& r, ld low, ld high, ld surface_x) {
    // Bisection: surface_x must lie between the emergence points of the two ends. The flag lets
    // one loop serve stretches where the emergence point moves backwards as the reflector x grows.
    bool rising = trace(r, high).surface_x > trace(r, low).surface_x;
    for (int i = 0; i < 80; ++i) {
        ld middle = (low + high) / 2;
        if ((trace(r, middle).surface_x < surface_x) == rising)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

// splitmix64, and Gaussian numbers from it by Box and Muller.
struct random_source {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Adding 1 to the 53-bit integer keeps zero out, so the logarithm in gaussian stays finite.
    double uniform() { return (static_cast<double>(next() >> 11) + 1) * 0x1.0p-53; }  // (0, 1]
    double gaussian() {
        double radius = std::sqrt(-2 * std::log(uniform()));
        return radius * std::cos(2 * static_cast<double>(pi) * uniform());
    }
};

// The picks: each grid point of surface x where a ray emerges, in order along
// the reflector, found between neighbouring reflector samples a metre apart.
std::vector<true_pick> pick(const reflector& r, const forward_case& c) {
    std::vector<true_pick> picks;
    ld spacing = c.spacing_m;
    ld previous = trace(r, r.from).surface_x;
    for (ld x = r.from; x < r.to; x += 1) {
        ld high = std::min<ld>(x + 1, r.to);
        ld next = trace(r, high).surface_x;
        // The range is half open: the lower end counts, the upper does not. With spacing 12.5,
        // ends 1240 and 1260 give first = last = 100, one pick at 1250. While the emergence point
        // keeps its direction, a grid point on the end shared by two steps is therefore picked
        // once.
        long first = static_cast<long>(std::ceil(std::min(previous, next) / spacing));
        long last = static_cast<long>(std::ceil(std::max(previous, next) / spacing)) - 1;
        for (long m = first; m <= last; ++m) {
            // When the emergence point moves backwards the grid numbers run downwards, which keeps
            // the picks in order along the reflector.
            long grid = next > previous ? m : first + last - m;
            ld reflector_x = emerging_at(r, x, high, grid * spacing);
            traced ray = trace(r, reflector_x);
            picks.push_back({static_cast<double>(grid * spacing / c.units.metres),
                             static_cast<double>(ray.t / c.units.seconds),
                             static_cast<double>(ray.sine),
                             static_cast<double>(reflector_x / c.units.metres),
                             static_cast<double>(r.depth(reflector_x) / c.units.metres)});
        }
        previous = next;
    }
    return picks;
}

// The distance from (x, z) to the segment from a to b.
double segment_distance(double x, double z, double ax, double az, double bx, double bz) {
    double dx = bx - ax, dz = bz - az;
    // Clamping makes the nearest end count when the perpendicular foot falls outside the segment.
    // The ends must differ, or this divides by zero.
    double along = std::clamp(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
    return std::hypot(x - (ax + along * dx), z - (az + along * dz));
}

// The nearest distance from (x, z), in metres, to the reflector polyline.
double line_distance(const forward_horizon& h, double x, double z) {
    const std::vector<double>& lx = h.line_x;
    size_t j = std::lower_bound(lx.begin(), lx.end(), x) - lx.begin();
    // Beyond either end of the polyline the search starts from the end segment.
    j = std::clamp<size_t>(j, 1, lx.size() - 1);
    double best = segment_distance(x, z, lx[j - 1], h.line_z[j - 1], lx[j], h.line_z[j]);
    // Walks outwards until the horizontal gap alone is no smaller than the best distance; farther
    // segments cannot be nearer, because line_x ascends.
    for (size_t r = j + 1; r < lx.size() && lx[r - 1] - x < best; ++r)
        best =
            std::min(best, segment_distance(x, z, lx[r - 1], h.line_z[r - 1], lx[r], h.line_z[r]));
    for (size_t l = j - 1; l > 0 && x - lx[l] < best; --l)
        best =
            std::min(best, segment_distance(x, z, lx[l - 1], h.line_z[l - 1], lx[l], h.line_z[l]));
    return best;
}

}  // namespace

forward_horizon forward_model(const forward_case& c) {
    reflector r = reflector_of(c.shape);
    forward_horizon h;
    h.truth = pick(r, c);
    h.units = c.units;
    h.spacing_m = c.spacing_m;
    // With kilometres 2000 m/s becomes 2, and with milliseconds 2 m/ms.
    h.v_zero = static_cast<float>(v_zero_si * c.units.seconds / c.units.metres);
    h.k = static_cast<float>(k_si * c.units.seconds);
    random_source random{c.seed};
    double jitter = c.jitter_ms / 1000 / c.units.seconds;
    // Needs at least one pick.
    h.lit_from = h.lit_to = h.truth.front().reflector_x * c.units.metres;
    for (const true_pick& p : h.truth) {
        h.x.push_back(static_cast<float>(p.x));
        // One Gaussian is drawn per pick in order, so a seed reproduces the same jitter.
        h.t.push_back(static_cast<float>(p.t + jitter * random.gaussian()));
        h.lit_from = std::min(h.lit_from, p.reflector_x * c.units.metres);
        h.lit_to = std::max(h.lit_to, p.reflector_x * c.units.metres);
    }
    for (double x = r.from - line_margin_m; x <= r.to + line_margin_m; x += line_step_m) {
        h.line_x.push_back(x);
        h.line_z.push_back(static_cast<double>(r.depth(x)));
    }
    return h;
}

accuracy measure(const forward_horizon& h, const std::vector<depth_point>& points) {
    accuracy a{0, 0, 0, points.size()};
    if (points.empty()) return a;
    std::vector<double> distances;
    std::vector<depth_point> metres;
    double sum = 0;
    for (const depth_point& p : points) {
        metres.push_back({p.x * h.units.metres, p.z * h.units.metres});
        distances.push_back(line_distance(h, metres.back().x, metres.back().z));
        sum += distances.back() * distances.back();
    }
    a.rms = std::sqrt(sum / distances.size());
    std::sort(distances.begin(), distances.end());
    // Nearest rank: of 10 sorted distances it takes index 9, of a single one index 0.
    a.p95 = distances[static_cast<size_t>(std::ceil(0.95 * distances.size())) - 1];
    // Coverage: each metre of the lit reflector whose midpoint has a point
    // within two spacings.
    std::sort(metres.begin(), metres.end(),
              [](const depth_point& p, const depth_point& q) { return p.x < q.x; });
    double radius = 2 * h.spacing_m, lit = 0, covered = 0;
    for (size_t j = 1; j < h.line_x.size(); ++j) {
        double x = (h.line_x[j - 1] + h.line_x[j]) / 2, z = (h.line_z[j - 1] + h.line_z[j]) / 2;
        // Leaves out the margins and whatever lies outside the picks' reflector range.
        if (x < h.lit_from || x > h.lit_to) continue;
        double length = std::hypot(h.line_x[j] - h.line_x[j - 1], h.line_z[j] - h.line_z[j - 1]);
        lit += length;
        auto near = std::lower_bound(metres.begin(), metres.end(), x - radius,
                                     [](const depth_point& p, double v) { return p.x < v; });
        // The x window just narrows the candidates; the true distance decides. Stopping at the
        // first hit counts each piece once, so coverage cannot exceed 1.
        for (; near != metres.end() && near->x <= x + radius; ++near) {
            if (std::hypot(near->x - x, near->z - z) <= radius) {
                covered += length;
                break;
            }
        }
    }
    a.coverage = lit > 0 ? covered / lit : 0;
    return a;
}
