// hzplot: plots reflection horizons picked on a zero-offset time section, as
// picked, converted to depth along vertical rays, or migrated to depth along
// the circular rays of a linear velocity law, and lists the converted
// coordinates on request.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/record_loop.h"
#include "core/run_state.h"
#include "gfx/graphics.h"
#include "listing/listing.h"

// Exit statuses.
constexpr int status_done = 0;
constexpr int status_failed = 1;  // a file, the graphics, the data or the listing failed
constexpr int status_usage = 2;

static const char* const usage_text[] = {
    "\tmust use -u, -m, -o, or -t for sommand line switches\n",
    "\n -t = plot unmigrated data, time vertical axis",
    "\n -u = plot unmigrated data, depth vertical axis",
    "\n -m = plot migrated data, depth vertical axis",
    "\n -o = print migrated/unmigrated data to output file",
    "\n\n",
};

static int16_t g_driver;  // the detected graphics driver
static int16_t g_mode;    // its mode
static int16_t g_error;   // the result of graphics start-up

[[noreturn]] static void error_msg() {
    for (const char* piece : usage_text) std::fputs(piece, stderr);
    std::exit(status_usage);
}

// Reads the listing file name typed at the prompt: the whole line without its
// line end (a carriage return before it is dropped too), blanks kept.
static char* read_listing_name() {
    char* name = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&name, &capacity, stdin);
    if (length < 0) {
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

// What the graphics layer has to tell the user.
static void say_note(const char* text) { std::fprintf(stderr, "hzplot: %s\n", text); }

static bool is_directory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

int main(int argc, char** argv) {
    open_standard_streams();
    // Unbuffered, standard input holds nothing beyond what was read: the
    // window's final wait can ask the descriptor whether a key is there.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    if (argc < 3 || argc > 4) error_msg();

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
        char* name = read_listing_name();
        if (name == nullptr) {
            std::fputs("hzplot: no name for the output file: standard input ended at the prompt\n",
                       stderr);
            return status_failed;
        }
        listing_name = name;
        if (!listing_open(name)) {
            std::fprintf(stderr, "\nCan't open %s to write data\n", name);
            return status_failed;
        }
        output_file = 1;
        graph_keep_file(name, "listing");
    }

    detectgraph(&g_driver, &g_mode);
    if (g_driver < 0) {
        std::fputs("No graphics hardware detected !\n", stderr);
        return status_failed;
    }
    graph_set_source(argv[1]);
    graph_set_note(say_note);
    graph_keep_file(argv[1], "horizon file");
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

    if (!graph_complete()) {
        std::fprintf(stderr, "hzplot: %s\n", graph_error());
        status = status_failed;
    } else if (graph_output_path() != nullptr) {
        std::fprintf(stderr, "hzplot: plot written to %s\n", graph_output_path());
    }

    if (!graph_wait_for_user()) {
        std::fprintf(stderr, "hzplot: %s\n", graph_error());
        status = status_failed;
    }
    closegraph();
    return status;
}
