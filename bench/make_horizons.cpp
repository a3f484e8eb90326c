// Writes a synthetic horizon file for the benchmarks:
//
//   make_horizons --points N [--seed S] PATH
//
// Velocity line "2000 0.5", extents "8000 10000 0 4", then horizons of 2 to
// 5000 points until N points are written, and the end record. Each horizon is
// a random walk in time made of runs: level (equal t), gently dipping, steep,
// and vertical (equal x); some run right to left, and the walks may stray a
// little outside the plot. The same N and seed give the same file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast, and the same on every platform.
struct random_source {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    int64_t integer(int64_t low, int64_t high) {  // low..high inclusive
        return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
    }
};

constexpr double x_low = -40, x_high = 10040;  // the plot is 0..10000
constexpr double t_low = 0.05, t_high = 4.02;  // and 0..4 s

class horizon_writer {
   public:
    explicit horizon_writer(FILE* out) : out_(out) {}
    ~horizon_writer() { flush(); }

    void text(const char* s) { append(s, std::strlen(s)); }

    void point(double x, double t) {
        text("0 ");
        number(x, 2);
        text(" ");
        number(t, 4);
        text("\n");
    }

    bool flush() {
        bool ok = std::fwrite(buffer_, 1, used_, out_) == used_;
        used_ = 0;
        return ok && std::fflush(out_) == 0;
    }

   private:
    void append(const char* s, size_t n) {
        if (used_ + n > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, s, n);
        used_ += n;
    }
    void number(double v, int decimals) {
        char digits[64];
        auto [end, ec] =
            std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals);
        append(digits, static_cast<size_t>(end - digits));
    }

    FILE* out_;
    char buffer_[1 << 20];
    size_t used_ = 0;
};

// Horizon lengths: mostly tens to hundreds of points, now and then thousands.
int64_t horizon_length(random_source& random) {
    double u = random.uniform();
    return std::min<int64_t>(5000, 2 + static_cast<int64_t>(std::exp(u * std::log(4999.0))));
}

void write_horizon(horizon_writer& out, random_source& random, int64_t points) {
    double x = random.uniform(0, 10000);
    double t = random.uniform(0.2, 3.8);
    double direction = random.uniform() < 0.3 ? -1 : 1;  // some run right to left
    out.text("1 0 0\n");
    int64_t run_left = 0;
    double dx = 0, dt = 0;
    for (int64_t i = 0; i < points; ++i) {
        if (run_left == 0) {
            run_left = random.integer(3, 60);
            double kind = random.uniform();
            double step = random.uniform(2, 25);
            if (kind < 0.25) {  // level
                dx = step;
                dt = 0;
            } else if (kind < 0.75) {  // dipping
                dx = step;
                dt = random.uniform(-0.004, 0.004);
            } else if (kind < 0.92) {  // steep
                dx = random.uniform(0.2, 3);
                dt = random.uniform(-0.03, 0.03);
            } else {  // vertical: equal x
                dx = 0;
                dt = random.uniform(-0.02, 0.02);
                run_left = random.integer(1, 4);
            }
        }
        --run_left;
        out.point(x, t);
        // The walk turns back at the margins, a little outside the plot.
        if (x + direction * dx < x_low || x + direction * dx > x_high) direction = -direction;
        if (t + dt < t_low || t + dt > t_high) dt = -dt;
        x += direction * dx;
        t += dt + random.uniform(-0.0005, 0.0005) * (dt != 0);
    }
}

[[noreturn]] void usage() {
    std::fputs("usage: make_horizons --points N [--seed S] PATH\n", stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int64_t points = -1;
    uint64_t seed = 1;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--points" || arg == "--seed") && i + 1 < argc) {
            char* end;
            unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') usage();
            if (arg == "--points")
                points = static_cast<int64_t>(value);
            else
                seed = value;
        } else if (path == nullptr && arg[0] != '-') {
            path = argv[i];
        } else {
            usage();
        }
    }
    if (points < 2 || path == nullptr) usage();

    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    random_source random{seed};
    bool ok;
    {
        horizon_writer out(file);
        out.text("2000 0.5\n8000 10000 0 4\n");
        for (int64_t left = points; left > 0;) {
            int64_t n = std::min(horizon_length(random), left);
            if (left - n == 1) ++n;  // no one-point horizon at the end
            write_horizon(out, random, n);
            left -= n;
        }
        out.text("-1 0 0\n");
        ok = out.flush();
    }
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "make_horizons: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
