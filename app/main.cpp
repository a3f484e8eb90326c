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
#include <thread>

#include "app/pipeline.h"
#include "app/record_loop.h"
#include "app/signals.h"
#include "app/stamp_time.h"
#include "core/exit_status.h"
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

[[noreturn]] static void error_msg() {
    for (const char* piece : usage_text) std::fputs(piece, stderr);
    std::exit(status_usage);
}

// Ends hzplot --help and --version: what they print is their whole result, so
// a standard output that cannot take it fails the run.
static int finish_standard_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status_done;
    std::fprintf(stderr, "hzplot: cannot write to standard output: %s\n", std::strerror(errno));
    return status_failed;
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

// Reads the listing file name typed at the prompt: the whole line without its
// line end (a carriage return before it is dropped too), blanks kept. Null at
// the end of standard input, or when reading it failed (*read_errno then set).
static char* read_listing_name(int* read_errno) {
    char* name = nullptr;
    size_t capacity = 0;
    errno = 0;
    ssize_t length = getline(&name, &capacity, stdin);
    if (length < 0) {
        *read_errno = std::ferror(stdin) ? (errno != 0 ? errno : EIO) : 0;
        std::free(name);
        return nullptr;
    }
    if (length > 0 && name[length - 1] == '\n') name[--length] = '\0';
    if (length > 0 && name[length - 1] == '\r') name[--length] = '\0';
    return name;
}

// A standard stream that was closed when the program started would be taken
// by the first file opened, and the prompt would read the horizon file: give
// it /dev/null instead, which reads as at once ended.
static void open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

// A setting of the environment that counts something: unset or empty leaves
// *value as it is; anything but a whole number from 1 to most is reported.
static bool read_count_setting(const char* name, long most, long* value) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return true;
    long n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && n <= most; ++p) n = n * 10 + (*p - '0');
    if (*p != '\0' || n < 1 || n > most) {
        std::fprintf(stderr,
                     "hzplot: %s=\"%s\" is not allowed: give a whole number from 1 to %ld\n", name,
                     text, most);
        return false;
    }
    *value = n;
    return true;
}

// The threads that read the records, and the size of the blocks they take.
static bool read_pipeline_settings() {
    long threads = std::max(1u, std::thread::hardware_concurrency());
    long block_size = static_cast<long>(pipeline_block_size);
    if (!read_count_setting("HZPLOT_THREADS", 1024, &threads) ||
        !read_count_setting("HZPLOT_BLOCK_SIZE", 1L << 30, &block_size))
        return false;
    pipeline_threads = static_cast<int>(threads);
    pipeline_block_size = static_cast<size_t>(block_size);
    return true;
}

// Opens the listing typed at the prompt; false, reported, when it cannot be.
static bool open_listing(const char* name) {
    listing_opening opened = listing_open(name, f1);
    if (opened == listing_opened) return true;
    std::fprintf(stderr, "\nCan't open %s to write data\n", name);
    if (opened == listing_is_input)
        std::fprintf(stderr, "hzplot: the listing \"%s\" would overwrite the horizon file \"%s\"\n",
                     name, horizon_name);
    return false;
}

// What the graphics layer has to tell the user.
static void say_note(const char* text) { std::fprintf(stderr, "hzplot: %s\n", text); }

static bool is_directory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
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
    if (argc < 3 || argc > 4) error_msg();
    if (!read_pipeline_settings()) return status_failed;

    horizon_name = argv[1];
    f1 = std::fopen(argv[1], "r");
    if (f1 == nullptr || is_directory(f1)) {
        std::fprintf(stderr, "\nCan't open %s\n", argv[1]);
        return status_failed;
    }

    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) unmig = 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-m") == 0) mig = 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-t") == 0) tim = 1;
    }
    if (!unmig && !mig && !tim) error_msg();

    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") != 0) continue;
        std::fputs("\n\n\tEnter name of output file...\n", stdout);
        std::fflush(stdout);
        int read_errno = 0;
        char* name = read_listing_name(&read_errno);
        if (name == nullptr) {
            if (read_errno != 0)
                std::fprintf(stderr,
                             "hzplot: no name for the output file: cannot read standard input "
                             "at the prompt: %s\n",
                             std::strerror(read_errno));
            else
                std::fputs(
                    "hzplot: no name for the output file: standard input ended at the prompt\n",
                    stderr);
            return status_failed;
        }
        listing_name = name;
        if (!open_listing(name)) return status_failed;
        output_file = 1;
        graph_protect_file(name, "listing");
    }

    detectgraph(&g_driver, &g_mode);
    if (g_driver < 0) {
        std::fputs("No graphics hardware detected !\n", stderr);
        return status_failed;
    }
    if (!set_stamp_time()) return status_failed;
    graph_set_source(argv[1]);
    graph_set_note(say_note);
    graph_protect_file(argv[1], "horizon file");
    initgraph(&g_driver, &g_mode, "");
    g_error = graphresult();
    if (g_error < 0) {
        std::fprintf(stderr, "initgraph error: %s.\n", grapherrormsg(g_error));
        return status_failed;
    }
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);

    float v_zero = 0, k = 0;
    horizon_status read = read_horizons(&v_zero, &k);
    if (read == horizons_unreadable) {
        closegraph();
        return status_failed;
    }
    int status = read == horizons_complete ? status_done : status_failed;

    // Both labels take the colour last set: the last segment's, or the frame's.
    outtextxy(20, 30, argv[1]);
    std::snprintf(msg, sizeof msg, "V = %1.1f + %1.2fz", static_cast<double>(v_zero),
                  static_cast<double>(k));
    outtextxy(148, 30, msg);

    std::fclose(f1);
    if (output_file && !listing_close()) {
        std::fprintf(stderr, "hzplot: cannot write the listing \"%s\": %s\n", listing_name,
                     listing_failure());
        status = status_failed;
    }

    if (const result r = graph_complete(); !r.ok()) {
        std::fprintf(stderr, "hzplot: %s\n", r.message.c_str());
        status = status_failed;
    } else if (graph_output_path() != nullptr) {
        std::fprintf(stderr, "hzplot: plot written to %s\n", graph_output_path());
    }

    // A plot written to a file leaves nothing on the screen that says the run
    // is waiting: say it, where someone can press Enter.
    if (graph_output_path() != nullptr && isatty(STDIN_FILENO))
        std::fputs("hzplot: press Enter to end\n", stderr);
    if (const result r = graph_wait_for_user(); !r.ok()) {
        std::fprintf(stderr, "hzplot: %s\n", r.message.c_str());
        status = status_failed;
    }
    closegraph();
    return status;
}
