// Writes a synthetic horizon file for the benchmarks:
//
//   make_horizons --points N [--seed S] [--kind K] PATH
//
// Velocity line "2000 0.5", extents "8000 10000 0 4", then horizons of 2 to
// 5000 points until N points are written, and the end record. Each horizon is
// a random walk in time made of runs: level (equal t), gently dipping, steep,
// and vertical (equal x); some run right to left, and the walks may stray a
// little outside the plot. The same N, seed and kind give the same file.
//
// The kind is how the records are written:
//   plain  short decimals, one record a line, codes 0 and 1 (the default)
//   mixed  numbers as other programs write them, each in one of "7.847e+00",
//          "+3.38", "3.39042", "-5.6716", and a record of another code
//          (2, -2 or 7) after every fifty records
//   crlf   mixed, seven records a line, CRLF line ends
//   range  mixed, with an x of 3e39 (beyond the range of a float) every
//          2000 lines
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

enum class file_kind { plain, mixed, crlf, range };

class horizon_writer {
   public:
    horizon_writer(FILE* out, file_kind kind, random_source& random)
        : out_(out), kind_(kind), random_(random) {}
    ~horizon_writer() { flush(); }

    void text(const char* s) { append(s, std::strlen(s)); }

    void start() { record("1 0 0"); }

    void point(double x, double t) {
        if (kind_ == file_kind::plain) {
            text("0 ");
            number(x, 2);
            text(" ");
            number(t, 4);
            text("\n");
            return;
        }
        char line[96];
        char x_text[32], t_text[32];
        if (kind_ == file_kind::range && lines_ % 2000 == 1999 && at_line_start_)
            std::strcpy(x_text, "3e39");
        else
            mixed(x_text, x);
        mixed(t_text, t);
        std::snprintf(line, sizeof line, "0 %s %s", x_text, t_text);
        record(line);
        if (++records_ % 50 == 0) {
            static const char* const codes[] = {"2", "-2", "7"};
            std::snprintf(line, sizeof line, "%s ", codes[random_.integer(0, 2)]);
            mixed(line + std::strlen(line), x);
            std::strcat(line, " ");
            mixed(line + std::strlen(line), t);
            record(line);
        }
    }

    void end() { record("-1 0 0"); }

    bool flush() {
        bool ok = std::fwrite(buffer_, 1, used_, out_) == used_;
        used_ = 0;
        return ok && std::fflush(out_) == 0;
    }

   private:
    // A record and what follows it: a line end, or in crlf files a blank
    // and a CRLF after every seventh record.
    void record(const char* s) {
        text(s);
        if (kind_ != file_kind::crlf) {
            text("\n");
            ++lines_;
            at_line_start_ = true;
        } else if (++on_line_ == 7) {
            text("\r\n");
            on_line_ = 0;
            ++lines_;
            at_line_start_ = true;
        } else {
            text(" ");
            at_line_start_ = false;
        }
    }

    // v in one of the four forms, chosen at random.
    void mixed(char* out, double v) {
        switch (random_.integer(0, 3)) {
            case 0:
                std::snprintf(out, 32, "%.3e", v);
                break;
            case 1:
                std::snprintf(out, 32, "%+.2f", v);
                break;
            case 2:
                std::snprintf(out, 32, "%.5f", v);
                break;
            default:
                std::snprintf(out, 32, "%.4f", v);
                break;
        }
    }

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
    file_kind kind_;
    random_source& random_;
    int64_t records_ = 0;  // point records written
    int64_t lines_ = 0;    // line ends written
    int on_line_ = 0;      // records on the current line (crlf)
    bool at_line_start_ = true;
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
    out.start();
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
    std::fputs("usage: make_horizons --points N [--seed S] [--kind plain|mixed|crlf|range] PATH\n",
               stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int64_t points = -1;
    uint64_t seed = 1;
    const char* path = nullptr;
    file_kind kind = file_kind::plain;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--kind" && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "plain")
                kind = file_kind::plain;
            else if (name == "mixed")
                kind = file_kind::mixed;
            else if (name == "crlf")
                kind = file_kind::crlf;
            else if (name == "range")
                kind = file_kind::range;
            else
                usage();
        } else if ((arg == "--points" || arg == "--seed") && i + 1 < argc) {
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
        // The writer's own choices come from a stream of their own, so that a
        // plain file is the one this program always wrote for the seed.
        random_source forms{seed ^ 0x5DEECE66Dull};
        horizon_writer out(file, kind, forms);
        out.text("2000 0.5\n8000 10000 0 4\n");
        for (int64_t left = points; left > 0;) {
            int64_t n = std::min(horizon_length(random), left);
            if (left - n == 1) ++n;  // no one-point horizon at the end
            write_horizon(out, random, n);
            left -= n;
        }
        out.end();
        ok = out.flush();
    }
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "make_horizons: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
