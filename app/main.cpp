// hzplot: plots reflection horizons picked on a zero-offset time section, as
// picked, converted to depth along vertical rays, or migrated to depth along
// the circular rays of a linear velocity law, and lists the converted
// coordinates on request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/pipeline.h"
#include "app/record_loop.h"
#include "app/report_run.h"
#include "app/signals.h"
#include "app/stamp_time.h"
#include "core/exit_status.h"
#include "core/flush_output.h"
#include "core/result.h"
#include "core/run_state.h"
#include "gfx/graphics.h"
#include "listing/listing.h"

static const char* const usage_text[] = {
    "\tmust use -u, -m, -o, or -t for sommand line switches\n",
    "\n -t = plot unmigrated data, time vertical axis",
    "\n -u = plot unmigrated data, depth vertical axis",
    "\n -m = plot migrated data, depth vertical axis",
    "\n -o = print migrated/unmigrated data to output file",
    "\n\n",
};

// hzplot --help (or -h): the usage text, then this synopsis.
static const char* const synopsis_text[] = {
    "Synopsis: hzplot FILE SWITCH [SWITCH]\n",
    "  FILE is the horizon file; one or two switches, at least one of -t, -u, -m.\n",
    "  hzplot --help (or -h) prints this text, hzplot --version the version.\n",
    "\n",
    "Environment:\n",
    "  HZPLOT_DEVICE      where the plot goes: auto (the default: a window, or STEM.png\n",
    "                     without a display), window, png:PATH, pdf:PATH, svg:PATH,\n",
    "                     eps:PATH, memory (drawn, not shown: for a listing only),\n",
    "                     none\n",
    "  HZPLOT_SCREEN      the screen size WIDTHxHEIGHT, default 640x480\n",
    "  HZPLOT_PALETTE     screen (the default, on black) or paper (on white, for print)\n",
    "  SOURCE_DATE_EPOCH  seconds since 1970: the time of the date stamp (UTC)\n",
    "  HZPLOT_THREADS     threads that read a large horizon file, default one per\n",
    "                     processor; 1 reads it one record after another\n",
    "\n",
    "More in man hzplot.\n",
};

static int16_t g_driver;  // the detected graphics driver
static int16_t g_mode;    // its mode
static int16_t g_error;   // the result of graphics start-up

[[noreturn]] static void usage_end() {
    for (const char* piece : usage_text) std::fputs(piece, stderr);
    std::exit(status_usage);
}

// How main reports every failure: standard output flushed (the prompt stands
// before the message), the output that must be kept pushed out, then the
// message; the status is main's to return.
static int failed(const result& r) {
    std::fflush(stdout);
    (void)flush_output();  // a failed write is reported when the listing closes
    std::fputs(r.message.c_str(), stderr);
    std::fputc('\n', stderr);
    return r.status;
}

// A failure of the code below main, whose message the program's name heads.
static result named(result r) {
    if (!r.ok()) r.message = "hzplot: " + r.message;
    return r;
}

// Ends hzplot --help and --version: what they print is their whole result, so
// a standard output that cannot take it fails the run.
static int finish_standard_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status_done;
    return failed(
        failure(std::string("hzplot: cannot write to standard output: ") + std::strerror(errno)));
}

static int print_help() {
    for (const char* piece : usage_text) std::fputs(piece, stdout);
    for (const char* piece : synopsis_text) std::fputs(piece, stdout);
    return finish_standard_output();
}

static int print_version() {
    std::fputs("hzplot " HZPLOT_VERSION "\n", stdout);
    return finish_standard_output();
}

// A standard stream that was closed when the program started would be taken
// by the first file opened, and the prompt would read the horizon file: give
// it /dev/null instead, which reads as at once ended.
static void open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

// A setting of the environment that counts something: unset or empty leaves
// *value as it is; anything but a whole number from 1 to most fails.
static result read_count_setting(const char* name, long most, long* value) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return success();
    long n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && n <= most; ++p) n = n * 10 + (*p - '0');
    if (*p != '\0' || n < 1 || n > most)
        return failure("hzplot: " + std::string(name) + "=\"" + text +
                       "\" is not allowed: give a whole number from 1 to " + std::to_string(most));
    *value = n;
    return success();
}

// The threads that read the records, and the size of the blocks they take.
static result read_pipeline_settings() {
    long threads = std::max(1u, std::thread::hardware_concurrency());
    long block_size = static_cast<long>(pipeline_settings.block_size);
    result r = read_count_setting("HZPLOT_THREADS", 1024, &threads);
    if (r.ok()) r = read_count_setting("HZPLOT_BLOCK_SIZE", 1L << 30, &block_size);
    if (!r.ok()) return r;
    pipeline_settings.threads = static_cast<int>(threads);
    pipeline_settings.block_size = static_cast<size_t>(block_size);
    return success();
}

static bool is_directory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

static result open_horizon_file(const char* name) {
    horizon_name = name;
    f1 = std::fopen(name, "r");
    if (f1 == nullptr || is_directory(f1)) return failure(std::string("\nCan't open ") + name);
    return success();
}

// -u, -m and -t, in any order; without one of them the usage text ends the run.
static void read_switches(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) unmig = 1;
        if (std::strcmp(argv[i], "-m") == 0) mig = 1;
        if (std::strcmp(argv[i], "-t") == 0) tim = 1;
    }
    if (!unmig && !mig && !tim) usage_end();
}

// Reads the listing file name typed at the prompt into listing_name: the
// whole line without its line end (a carriage return before it is dropped
// too), blanks kept. A failure at the end of standard input, or when reading
// it failed.
static result read_listing_name() {
    char* name = nullptr;
    size_t capacity = 0;
    errno = 0;
    ssize_t length = getline(&name, &capacity, stdin);
    if (length < 0) {
        int read_errno = std::ferror(stdin) ? (errno != 0 ? errno : EIO) : 0;
        std::free(name);
        if (read_errno == 0)
            return failure(
                "hzplot: no name for the output file: standard input ended at the prompt");
        return failure(
            "hzplot: no name for the output file: cannot read standard input at the prompt: " +
            std::string(std::strerror(read_errno)));
    }
    if (length > 0 && name[length - 1] == '\n') name[--length] = '\0';
    if (length > 0 && name[length - 1] == '\r') name[--length] = '\0';
    listing_name = name;  // for the whole run
    return success();
}

// -o: asks for the listing's name and opens it.
static result open_listing_if_asked(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") != 0) continue;
        std::fputs("\n\n\tEnter name of output file...\n", stdout);
        std::fflush(stdout);
        result r = read_listing_name();
        if (r.ok()) r = listing_open(listing_name, f1);
        if (!r.ok()) return r;
        output_file = 1;
        graph_protect_file(listing_name, "listing");
    }
    return success();
}

// What the graphics layer has to tell the user.
static void say_note(const char* text) { std::fprintf(stderr, "hzplot: %s\n", text); }

static result start_graphics(const char* horizon_file) {
    detectgraph(&g_driver, &g_mode);
    if (g_driver < 0) return failure("No graphics hardware detected !");
    result r = set_stamp_time();
    if (!r.ok()) return named(r);
    graph_set_source(horizon_file);
    graph_set_note(say_note);
    graph_protect_file(horizon_file, "horizon file");
    initgraph(&g_driver, &g_mode, "");
    g_error = graphresult();
    if (g_error < 0)
        return failure(std::string("initgraph error: ") + grapherrormsg(g_error) + ".");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    return success();
}

// Closes the listing and completes the plot, then waits for the user where the
// plot is shown; status is the run's so far, and what it ends with is returned.
static int finish(int status) {
    if (output_file) {
        result closed = listing_close();
        if (!closed.ok()) status = failed(named(closed));
    }

    if (const result r = figure_complete(); !r.ok()) {
        status = failed(named(r));
    } else if (figure_output_path() != nullptr) {
        std::fprintf(stderr, "hzplot: plot written to %s\n", figure_output_path());
    }

    // A plot written to a file leaves nothing on the screen that says the run
    // is waiting: say it, where someone can press Enter.
    if (figure_output_path() != nullptr && isatty(STDIN_FILENO))
        std::fputs("hzplot: press Enter to end\n", stderr);
    if (const result r = graph_wait_for_user(); !r.ok()) status = failed(named(r));
    closegraph();
    return status;
}

// Reads, converts, draws and lists the horizons, labels the plot and finishes.
static int plot_horizons(const char* horizon_file) {
    float v_zero = 0, k = 0;
    horizons_read read = read_horizons(&v_zero, &k);
    int status = read.outcome.ok() ? status_done : failed(named(read.outcome));
    if (!read.header_read) {
        closegraph();
        return status;
    }

    // Both labels take the colour last set: the last segment's, or the frame's.
    outtextxy(20, 30, horizon_file);
    std::snprintf(msg, sizeof msg, "V = %1.1f + %1.2fz", static_cast<double>(v_zero),
                  static_cast<double>(k));
    outtextxy(148, 30, msg);
    figure_caption(horizon_file, v_zero, k);

    std::fclose(f1);
    return finish(status);
}

int main(int argc, char** argv) {
    open_standard_streams();
    catch_signals();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return print_help();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return print_version();
    // Unbuffered, standard input holds nothing beyond what was read: the
    // window's final wait can ask the descriptor whether a key is there.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    if (argc < 3 || argc > 4) usage_end();

    result r = read_pipeline_settings();
    if (r.ok()) r = read_figure_settings(argv[1]);
    if (r.ok()) r = open_horizon_file(argv[1]);
    if (!r.ok()) return failed(r);
    read_switches(argc, argv);
    r = open_listing_if_asked(argc, argv);
    if (r.ok()) r = start_graphics(argv[1]);
    if (!r.ok()) return failed(r);
    return plot_horizons(argv[1]);
}
