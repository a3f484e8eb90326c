#include "python/library_run.h"

#include <locale.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

#include "app/reading/pipeline.h"
#include "app/reading/record_loop.h"
#include "app/records/horizon_names.h"
#include "app/records/record_calls.h"
#include "app/records/records.h"
#include "app/records/scanner.h"
#include "convert/pick_migration.h"
#include "convert/ray.h"
#include "convert/segment_sink.h"
#include "core/fp_stop.h"
#include "core/run_end.h"
#include "core/run_reset.h"
#include "core/run_state.h"
#include "listing/listing.h"
#include "python/parallel_convert.h"

namespace {

std::mutex run_mutex;      // held by the call in progress
std::string range_errors;  // said by the call in progress
RUN_VARIABLE(range_errors)

// The C locale, for the strtod and printf under the scanner, the listing and
// the messages: a caller's locale with a decimal comma would read "2.5e39"
// as 2 and write 1e17 as "100000000000000000,000".
locale_t c_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

[[noreturn]] void throw_stop(int status) {
    if (fp_stop_what == nullptr)
        throw stop_error{"the run ended with status " + std::to_string(status), range_errors};
    throw stop_error{std::string("Floating point error: ") + fp_stop_what + ".", range_errors};
}

// One call: the run-wide state as a fresh run has it, the run's end turned
// into a throw; on the way out, whatever happened, everything set back.
class library_run {
   public:
    library_run() : lock_(run_mutex), locale_(uselocale(c_locale())) {
        std::fegetenv(&environment_);
        reset_run();
        end_run_with(throw_stop);
        fp_stop_quiet = true;
        fp_begin();
    }
    ~library_run() {
        if (f1 != nullptr) std::fclose(f1);
        fp_stop_quiet = false;
        if (std::uncaught_exceptions() == unwinding_) std::fputs(range_errors.c_str(), stderr);
        reset_run();
        uselocale(locale_);
        std::fesetenv(&environment_);
    }
    library_run(const library_run&) = delete;
    library_run& operator=(const library_run&) = delete;

   private:
    std::lock_guard<std::mutex> lock_;
    locale_t locale_;  // the caller's
    std::fenv_t environment_;
    int unwinding_ = std::uncaught_exceptions();
};

void show(representations shown) {
    unmig = shown.depth;
    mig = shown.migrated;
    tim = shown.time;
}

void open_horizon_file(const std::string& path) {
    horizon_name = path.c_str();
    f1 = std::fopen(path.c_str(), "r");
    if (f1 == nullptr) throw open_error{errno, path};
    struct stat info;
    if (fstat(fileno(f1), &info) == 0 && S_ISDIR(info.st_mode)) throw open_error{EISDIR, path};
}

// What the calls below keep; written only while run_mutex is held.
horizon_file* file_read = nullptr;  // the file read_horizon_file fills
bool in_records = false;            // the header has been read
int fields_due = 0;                 // x and t of a record read token by token still to come
int32_t code_read = 0;              // that record's code
float x_read = 0;                   // and its x
RUN_VARIABLE(file_read)
RUN_VARIABLE(in_records)
RUN_VARIABLE(fields_due)
RUN_VARIABLE(code_read)
RUN_VARIABLE(x_read)

// set_screen as the program's begins: the scales' arithmetic starts from
// clear flags.
void no_screen(double, double, double, double) { fp_begin(); }
void no_records_ahead(record_state&, float, float) {}
void no_ray(float, float, float, float, float, float) {}
void no_line() {}

void list_segment(void*, representation, double xs, double vs, double xe, double ve,
                  bool list_start) {
    if (list_start) listing_point(xs, vs);
    listing_point(xe, ve);
}
void list_separator(void*) { listing_separator(); }
void list_end(void*) { listing_end(); }

void say_range_error(void*, const char* function_name) {
    range_errors += function_name;
    range_errors += ": OVERFLOW error\n";
}
void take_nothing(void*) {}

// The segments' numbers, for the calls that convert picks, written where
// *out points.
segment_sink numbers_into(double** out) {
    return {out, write_segment_at, take_nothing, take_nothing, say_range_error};
}

// A record as the record loop takes it: a start record opens a horizon, a
// point joins the one open (the first point of the file opens one).
void keep_record(int32_t code, float x, float t) {
    auto& horizons = file_read->horizons;
    if (code == HORIZON_START) horizons.emplace_back();
    if (code != HORIZON_POINT) return;
    if (horizons.empty()) horizons.emplace_back();
    horizons.back().push_back(x);
    horizons.back().push_back(t);
}

void keep_extents(double left, double z_max, double x_max, double t_max) {
    file_read->top_left = left;
    file_read->z_max = z_max;
    file_read->x_max = x_max;
    file_read->t_max = t_max;
    in_records = true;
}

// The program's scanner, watched: every record it reads is kept, whether read
// at once or token by token.
const scan_calls watched_scanner = {
    scan_start,
    [](float* value) {
        scan_result scanned = scan_float(value);
        if (fields_due > 0 && scanned == scan_number) {
            if (--fields_due == 1)
                x_read = *value;
            else
                keep_record(code_read, x_read, *value);
        }
        return scanned;
    },
    scan_double,
    [](int32_t* value) {
        scan_result scanned = scan_code(value);
        if (in_records && scanned == scan_number) {
            code_read = *value;
            fields_due = *value == END_OF_DATA ? 0 : 2;
        }
        return scanned;
    },
    [](int32_t* code, float* x, float* t) {
        bool read = scan_quick_record(code, x, t);
        if (read) keep_record(*code, *x, *t);
        return read;
    },
    scan_line,
    scan_token_for_message,
    scan_read_errno,
    scan_comments,
};

// The listing of a call, open on text from here to its close or the call's end.
class listing_into {
   public:
    explicit listing_into(listed_text& text) {
        FILE* stream = text.stream();
        if (stream == nullptr) throw std::bad_alloc{};
        listing_open_stream(stream);
        output_file = 1;
    }
    ~listing_into() {
        if (output_file) (void)listing_close();
    }
    listing_into(const listing_into&) = delete;
    listing_into& operator=(const listing_into&) = delete;
    // Only memory can fail the stream's writes.
    void close() {
        output_file = 0;
        if (!listing_close().ok()) throw std::bad_alloc{};
    }
};

// HZPLOT_BLOCK_SIZE where it is a whole number from 1 to 2^30, as the program
// takes it; else 0, the size chosen for the file.
size_t block_size_setting() {
    const char* given = std::getenv("HZPLOT_BLOCK_SIZE");
    if (given == nullptr) return 0;
    char* end = nullptr;
    const long value = std::strtol(given, &end, 10);
    return end != given && *end == '\0' && value >= 1 && value <= (1L << 30)
               ? static_cast<size_t>(value)
               : 0;
}

}  // namespace

horizon_file read_horizon_file(const std::string& path) {
    library_run run;
    horizon_file file;
    file_read = &file;
    in_records = false;
    fields_due = 0;
    open_horizon_file(path);
    const record_calls calls = {keep_extents, ray_start, no_ray,          no_records_ahead,
                                no_line,      no_line,   &watched_scanner};
    record_calls_with(&calls);
    horizons_read read = read_horizons(&file.v_zero, &file.k);
    file_read = nullptr;
    if (!read.outcome.ok()) throw horizon_error{read.outcome.message, {}, range_errors};
    file.names = horizon_names();
    file.names.resize(file.horizons.size());
    return file;
}

listed_text listing_of(const std::string& path, representations shown) {
    library_run run;
    open_horizon_file(path);
    show(shown);
    listed_text text;
    listing_into listing(text);
    const sink_scope into_listing(
        {nullptr, list_segment, list_separator, list_end, say_range_error});
    pipeline_settings.threads = static_cast<int>(threads_wanted());
    pipeline_settings.block_size = block_size_setting();
    pipeline_settings.plot = false;
    // The program's own scanner, conversion and parallel reading.
    const record_calls program = {no_screen,
                                  ray_start,
                                  ray,
                                  pipeline_records,
                                  conversion_horizon_start,
                                  conversion_records_end,
                                  nullptr};
    record_calls_with(&program);
    float v_zero = 0, k = 0;
    horizons_read read = read_horizons(&v_zero, &k);
    listing.close();
    if (!read.outcome.ok())
        throw horizon_error{read.outcome.message, std::move(text), range_errors};
    return text;
}

void hold_calls() { run_mutex.lock(); }
void release_calls() { run_mutex.unlock(); }

void convert_picks(const float* x, const float* t, size_t n, float v_zero, float k,
                   representations shown, double* segments) {
    library_run run;
    show(shown);
    if (shown.depth && !shown.migrated && !shown.time &&
        depth_segments_in_chunks(x, t, n, v_zero, k, segments))
        return;
    if (convert_segments_in_chunks(x, t, n, v_zero, k, segments)) return;
    fp_begin();
    double* out = segments;
    const sink_scope into_numbers(numbers_into(&out));
    ray_start();
    for (size_t i = 1; i < n; ++i) ray(x[i - 1], t[i - 1], x[i], t[i], v_zero, k);
}

void migrate_picks(const float* x, const float* t, size_t n, float v_zero, float k, double window,
                   double* migrated) {
    if (n == 0) return;
    library_run run;
    double* none = nullptr;  // nothing converted here goes through it
    const sink_scope into_numbers(numbers_into(&none));
    ray_start();
    fp_check(static_cast<long double>(v_zero) / k);
    std::vector<migrated_pick> picks(n);
    migrate_horizon(x, t, n, v_zero, k, window, picks.data());
    fp_check();
    for (size_t i = 0; i < n; ++i) {
        migrated[2 * i] = picks[i].steep ? NAN : picks[i].x;
        migrated[2 * i + 1] = picks[i].steep ? NAN : picks[i].z;
    }
}

void vertical_depths(const float* t, size_t n, float v_zero, float k, double* depths) {
    if (n == 0) return;
    library_run run;
    if (vertical_depths_in_chunks(t, n, v_zero, k, depths)) return;
    fp_begin();
    unmig = 1;
    double segment[4];
    double* out = segment;
    const sink_scope into_numbers(numbers_into(&out));
    ray_start();
    // Each pick as the start of the first segment or the end of the others,
    // as the listing of a horizon has them.
    ray(0, t[0], 0, n > 1 ? t[1] : t[0], v_zero, k);
    depths[0] = segment[1];
    if (n > 1) depths[1] = segment[3];
    for (size_t i = 2; i < n; ++i) {
        out = segment;
        ray(0, t[i - 1], 0, t[i], v_zero, k);
        depths[i] = segment[3];
    }
}
