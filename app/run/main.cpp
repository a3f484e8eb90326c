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
#include <new>
#include <string>

#include "app/command_line/help_page.h"
#include "app/command_line/options.h"
#include "app/figure/report_run.h"
#include "app/reading/pipeline.h"
#include "app/reading/record_loop.h"
#include "app/records/horizon_names.h"
#include "app/run/hzplot_main.h"
#include "app/run/run_sink.h"
#include "app/run/signals.h"
#include "app/run/stamp_time.h"
#include "convert/horizon_picks.h"
#include "convert/ray.h"
#include "core/escaped.h"
#include "core/exit_status.h"
#include "core/flush_output.h"
#include "core/processors.h"
#include "core/result.h"
#include "core/run_state.h"
#include "core/say.h"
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
    std::fputs(said(r).c_str(), stderr);
    std::fputc('\n', stderr);
    return r.status;
}

// Ends hzplot --help and --version: what they print is their whole result, so
// a standard output that cannot take it fails the run, as does one that was
// closed at the start (and now writes to /dev/null).
static int finish_standard_output(bool was_closed) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && !was_closed) return status_done;
    const int why = was_closed ? EBADF : errno;
    return failed(failure(std::string("cannot write to standard output: ") + std::strerror(why)));
}

// The failure of a run that would write to a standard output closed at the
// start, as --help gives it.
static result standard_output_closed() {
    return failure(std::string("cannot write to standard output: ") + std::strerror(EBADF));
}

static int print_help(bool output_closed) {
    write_help_page(stdout);
    return finish_standard_output(output_closed);
}

static int print_version(bool output_closed) {
    std::fputs("hzplot " HZPLOT_VERSION "\n", stdout);
    return finish_standard_output(output_closed);
}

// A standard stream that was closed when the program started would be taken
// by the first file opened, and the prompt would read the horizon file: give
// it /dev/null instead, which reads as at once ended. Returns whether standard
// output was one of them.
static bool open_standard_streams() {
    bool output_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", O_RDWR);
            output_closed = output_closed || fd == STDOUT_FILENO;
        }
    }
    return output_closed;
}

// A setting of the environment that counts something: unset or empty leaves
// *value as it is; anything but a whole number from 1 to most fails.
static result read_count_setting(const char* name, long most, long* value) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0' || parse_count(text, most, value)) return success();
    return failure(std::string(name) + "=\"" + escaped(text) +
                   "\" is not allowed: give a whole number from 1 to " + std::to_string(most));
}

// Every setting in force put in place, each once: its option's value, or
// else its variable's, which is checked here where its row says so.
static result apply_settings(const command_line& line) {
    // One thread per processor the process may run on: one per processor of
    // the machine crowds the listing's thread (bench/listing_floor.sh under
    // taskset -c 4-14, plain: 15 threads 1.9 times the cp, 11 threads 1.7).
    pipeline_settings.threads = static_cast<int>(usable_processors());
    for (const setting_option& option : setting_options) {
        const setting_in_force setting = in_force(line, option);
        if (setting.from_variable && option.variable_checked_first) {
            if (result r = option.parse(setting.value); !r.ok())
                return failure(std::string(option.variable) + "=\"" + escaped(setting.value) +
                               "\" is not allowed: " + r.message);
        }
        if (setting.value != nullptr) option.apply(setting.value);
        // The blocks' size, a variable for tests alone, is checked after the threads.
        if (std::strcmp(option.name, "threads") == 0) {
            long block_size = static_cast<long>(pipeline_settings.block_size);
            if (result r = read_count_setting("HZPLOT_BLOCK_SIZE", 1L << 30, &block_size); !r.ok())
                return r;
            pipeline_settings.block_size = static_cast<size_t>(block_size);
        }
    }
    if (line.names) horizon_names_given(*line.names);
    return success();
}

static bool is_directory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

static result open_horizon_file(const char* name) {
    horizon_name = name;
    f1 = std::fopen(name, "r");
    if (f1 == nullptr || is_directory(f1))
        return classic_failure(std::string("\nCan't open ") + name);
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

// A word quoted for a message, each byte but printable ASCII as \xHH.
static std::string quoted(const char* word) {
    std::string text = "\"";
    for (const char* p = word; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text + "\"";
}

// The words in the switches' places that are no switch go on being ignored,
// but not unsaid: a second horizon file, most likely.
static void say_words_ignored(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-u") == 0 || std::strcmp(word, "-m") == 0 ||
            std::strcmp(word, "-t") == 0 || std::strcmp(word, "-o") == 0)
            continue;
        say("%s is not a switch; ignored%s", quoted(word).c_str(),
            word[0] == '-' ? "" : " (one horizon file a run)");
    }
}

// Reads the listing file name typed at the prompt into listing_name: the
// whole line without its line end (a carriage return before it is dropped
// too), blanks kept. A failure at the end of standard input, or when reading
// it failed, and for a name with a NUL byte, which no file can have.
static result read_listing_name() {
    char* name = nullptr;
    size_t capacity = 0;
    errno = 0;
    ssize_t length = getline(&name, &capacity, stdin);
    if (length < 0) {
        int read_errno = std::ferror(stdin) ? (errno != 0 ? errno : EIO) : 0;
        std::free(name);
        if (read_errno == 0)
            return failure("no name for the output file: standard input ended at the prompt");
        return failure("no name for the output file: cannot read standard input at the prompt: " +
                       std::string(std::strerror(read_errno)));
    }
    if (length > 0 && name[length - 1] == '\n') name[--length] = '\0';
    if (length > 0 && name[length - 1] == '\r') name[--length] = '\0';
    if (std::strlen(name) != static_cast<size_t>(length)) {
        const std::string before = name;
        std::free(name);
        return failure("the name typed for the output file holds a NUL byte (after \"" + before +
                       "\"): give a name without one");
    }
    listing_name = name;  // for the whole run
    return success();
}

// Opens the listing named name (listing_name keeps it for the messages); it
// is emptied once the graphics have started.
static result open_listing(const char* name) {
    listing_name = name;
    const bool to_standard_output = std::strcmp(name, "-") == 0;
    result r = to_standard_output ? listing_open_standard_output(f1) : listing_open(name, f1);
    if (!r.ok()) return r;
    output_file = 1;
    graph_protect_file(name, "listing");
    return success();
}

// The refusal of a listing on standard output beside an image there; how
// says how the listing was named.
static result both_on_standard_output(const char* how) {
    return failure(std::string("the listing (") + how +
                   ") and the image (a device ending in :-) cannot both go to standard output: "
                   "send one of them to a file");
}

// The listing --listing names, or else for -o the one whose name is asked
// for. An image on standard output has it to itself: the prompt then goes to
// the error stream.
static result open_listing_if_asked(int argc, char** argv, const command_line& line,
                                    bool image_on_standard_output, bool output_closed) {
    if (line.listing) return open_listing(line.listing->c_str());
    FILE* prompt_stream = image_on_standard_output ? stderr : stdout;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") != 0) continue;
        std::fputs("\n\n\tEnter name of output file...\n", prompt_stream);
        std::fflush(prompt_stream);
        result r = read_listing_name();
        const bool to_standard_output = r.ok() && std::strcmp(listing_name, "-") == 0;
        if (to_standard_output && image_on_standard_output)
            return both_on_standard_output("- at the prompt");
        if (to_standard_output && output_closed) return standard_output_closed();
        if (r.ok()) r = open_listing(listing_name);
        if (!r.ok()) return r;
    }
    return success();
}

// What the graphics layer has to tell the user.
static void say_note(const char* text) { say("%s", text); }

// The settings of the plot checked before the prompt, so that a bad one
// fails before the listing is emptied. Without graphics hardware nothing is
// checked: that failure is said once the listing is open, in its old order.
static result check_plot_settings(const char* horizon_file) {
    detectgraph(&g_driver, &g_mode);
    if (g_driver < 0) return success();
    result r = set_stamp_time();
    if (!r.ok()) return r;
    graph_set_source(horizon_file);
    graph_protect_file(horizon_file, "horizon file");
    if (const int16_t checked = graph_check_settings(); checked < 0)
        return classic_failure(std::string("initgraph error: ") + grapherrormsg(checked) + ".");
    return success();
}

static result start_graphics() {
    detectgraph(&g_driver, &g_mode);
    if (g_driver < 0) return classic_failure("No graphics hardware detected !");
    graph_set_note(say_note);
    initgraph(&g_driver, &g_mode, "");
    g_error = graphresult();
    if (g_error < 0)
        return classic_failure(std::string("initgraph error: ") + grapherrormsg(g_error) + ".");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    return success();
}

// What the conversion found that the user should know: picks too steep to
// migrate, and segments the classic migration took at a steeper angle than
// their own.
static void say_conversion_notes() {
    for (const steep_horizon& h : picks_now.steep) {
        const auto n = static_cast<long long>(h.picks);
        say("%lld pick%s of horizon %lld dip%s too steeply to migrate (|sin| >= "
            "1); left out",
            n, n == 1 ? "" : "s", static_cast<long long>(h.horizon), n == 1 ? "s" : "");
    }
    if (classic_counts.clamped > 0) {
        const auto n = static_cast<long long>(classic_counts.clamped);
        say("%lld of %lld segments %s steeper than the classic migration takes "
            "(emergence sine beyond 0.71) and %s migrated at 44.4 degrees; "
            "--migration=picks migrates them at their own dip",
            n, static_cast<long long>(classic_counts.migrated), n == 1 ? "is" : "are",
            n == 1 ? "was" : "were");
    }
}

// Completes the plot; memory that writing its file could not get fails it.
static result complete_figure() {
    try {
        return figure_complete();
    } catch (const std::bad_alloc&) {
        const char* path = figure_output_path();
        return failure(std::string("out of memory writing the plot to ") +
                       (path == nullptr || std::strcmp(path, "-") == 0 ? "standard output" : path) +
                       ": give the run more memory");
    }
}

// Closes the listing and completes the plot, then waits for the user where the
// plot is shown; status is the run's so far, and what it ends with is returned.
static int finish(int status, bool wait) {
    if (output_file) {
        result closed = listing_close();
        if (!closed.ok()) status = failed(closed);
    }

    if (const result r = complete_figure(); !r.ok()) {
        status = failed(r);
    } else if (const char* path = figure_output_path(); path != nullptr) {
        say("plot written to %s", std::strcmp(path, "-") == 0 ? "standard output" : path);
    }

    say_conversion_notes();

    // A plot written to a file leaves nothing on the screen that says the run
    // is waiting: say it, where someone can press Enter.
    if (wait && figure_output_path() != nullptr && isatty(STDIN_FILENO)) say("press Enter to end");
    if (wait) {
        if (const result r = graph_wait_for_user(); !r.ok()) status = failed(r);
    }
    closegraph();
    return status;
}

// Reads, converts, draws and lists the horizons, labels the plot and finishes.
static int plot_horizons(const char* horizon_file, bool wait) {
    float v_zero = 0, k = 0;
    horizons_read read;
    {
        sink_scope outputs(run_sink(figure_takes_segments()));
        read = read_horizons(&v_zero, &k);
    }
    int status = read.outcome.ok() ? status_done : failed(read.outcome);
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
    figure_names(horizon_names());

    std::fclose(f1);
    return finish(status, wait);
}

// Whether the device setting in force writes the image to standard output.
static bool image_to_standard_output(const command_line& line) {
    const char* device = in_force(line, setting_named("device")).value;
    if (device == nullptr) return false;
    const size_t length = std::strlen(device);
    return length > 2 && std::strcmp(device + length - 2, ":-") == 0 &&
           graph_setting_valid(graph_setting::device, device);
}

// The checks that need all the settings: standard output taken once.
static result check_standard_output(const command_line& line, bool output_closed) {
    const bool listing_to_standard_output = line.listing && *line.listing == "-";
    if (listing_to_standard_output && image_to_standard_output(line))
        return both_on_standard_output("--listing=-");
    if (output_closed && (listing_to_standard_output || image_to_standard_output(line)))
        return standard_output_closed();
    return success();
}

// Memory that even the reading one by one could not get, or the drawing of a
// figure kept in memory (a vector file's paths, the report figure's): the
// whole lines listed so far are kept, and the message counts them.
static int out_of_memory(const char* horizon_file) {
    std::string message =
        std::string("out of memory reading and drawing ") + horizon_file + ": no plot was written";
    if (output_file && f2 != nullptr && listing_flush().ok())
        message += ", and the listing \"" + std::string(listing_name) +
                   "\" is incomplete: " + std::to_string(listing_lines()) +
                   (listing_lines() == 1 ? " line" : " lines");
    // Each thread's stack and allocator take their share of the memory.
    const bool threaded = pipeline_settings.threads > 1;
    return failed(failure(message + "; give the run more memory" +
                          (threaded ? " or fewer threads (--threads=1)" : "")));
}

int hzplot_main(int argc, char** argv) {
    const bool output_closed = open_standard_streams();
    catch_signals();
    command_line line;
    if (result r = read_command_line(argc, argv, &line); !r.ok()) {
        if (r.status != status_usage) return failed(r);
        std::fputs(said(r).c_str(), stderr);
        std::fputc('\n', stderr);
        usage_end();
    }
    if (line.help || (argc == 2 && std::strcmp(argv[1], "-h") == 0))
        return print_help(output_closed);
    if (line.version) return print_version(output_closed);
    // Unbuffered, standard input holds nothing beyond what was read: the
    // window's final wait can ask the descriptor whether a key is there.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    const int count = static_cast<int>(line.rest.size());
    char** args = line.rest.data();
    if (count < 3 || count > 4) usage_end();

    result r = apply_settings(line);
    if (r.ok()) r = check_standard_output(line, output_closed);
    if (r.ok()) {
        const given_setting* device = last_given(line, "device");
        r = read_figure_settings(args[1],
                                 device != nullptr ? device->written.c_str() : "HZPLOT_DEVICE");
    }
    if (r.ok()) r = open_horizon_file(args[1]);
    if (!r.ok()) return failed(r);
    read_switches(count, args);
    say_words_ignored(count, args);
    r = check_plot_settings(args[1]);
    if (r.ok()) r = figure_check_page();
    if (r.ok())
        r = open_listing_if_asked(count, args, line, image_to_standard_output(line), output_closed);
    if (r.ok()) r = start_graphics();
    if (r.ok() && output_file) r = listing_start();
    if (!r.ok()) return failed(r);
    try {
        return plot_horizons(args[1], !line.no_wait);
    } catch (const std::bad_alloc&) {
        return out_of_memory(args[1]);
    }
}
