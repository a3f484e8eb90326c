// The window device: the framebuffer in an SDL2 window, magnified by the
// largest whole number that fits, centred between black bars. Palette indices
// become RGB only here, in a streaming texture that present refills.
//
// SDL is loaded when a window is first asked for, not at start: its libraries
// (X11, Wayland, audio, D-Bus) take milliseconds to load and relocate, which
// every run that writes a file would pay for nothing.
//
// Every stretch of SDL calls runs under an sdl_call_guard: SDL and the libraries
// below it (X11, OpenGL) raise floating-point exceptions of their own, and the
// program finds its own arithmetic faults by reading the status flags.
//
// A lost X connection, or the window destroyed by another program, ends the
// window but not the run: the device stops calling SDL (whose teardown would
// wait on the dead connection), drawing goes on in memory, and complete or
// wait report the loss. So does a server that does not answer within
// x_answer_limit_ms (stopped, say): x_freeze_watch cuts its connection.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/loaded_library.h"
#include "gfx/device.h"
#include "gfx/raster/state.h"
#include "gfx/x11/x_probe.h"
#include "gfx/x11/x_watch.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace gfx {
namespace {

// Around every stretch of calls into SDL. Runs it with clear flags and no
// traps, then puts the floating-point environment (flags, rounding, masks)
// back as it was. In a build with the leak checker, what the libraries keep
// for good (D-Bus and X11 state, freed by nobody) is not counted as leaked.
class sdl_call_guard {
   public:
    sdl_call_guard() {
        std::feholdexcept(&saved);
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
    }
    ~sdl_call_guard() {
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
        std::fesetenv(&saved);
    }
    sdl_call_guard(const sdl_call_guard&) = delete;
    sdl_call_guard& operator=(const sdl_call_guard&) = delete;

   private:
    std::fenv_t saved;
};

// The SDL functions the device calls, looked up in the library when it is
// loaded. They carry the names of the library's own, which they hide here.
#define HZ_SDL_FUNCTIONS(F)       \
    F(SDL_CreateRenderer)         \
    F(SDL_CreateTexture)          \
    F(SDL_CreateWindow)           \
    F(SDL_DestroyRenderer)        \
    F(SDL_DestroyTexture)         \
    F(SDL_DestroyWindow)          \
    F(SDL_EventState)             \
    F(SDL_GetDisplayUsableBounds) \
    F(SDL_GetError)               \
    F(SDL_GetRendererOutputSize)  \
    F(SDL_GetWindowWMInfo)        \
    F(SDL_InitSubSystem)          \
    F(SDL_LockTexture)            \
    F(SDL_PollEvent)              \
    F(SDL_Quit)                   \
    F(SDL_QuitSubSystem)          \
    F(SDL_RenderClear)            \
    F(SDL_RenderCopy)             \
    F(SDL_RenderPresent)          \
    F(SDL_SetHint)                \
    F(SDL_SetRenderDrawColor)     \
    F(SDL_SetTextureScaleMode)    \
    F(SDL_SetWindowTitle)         \
    F(SDL_ShowWindow)             \
    F(SDL_UnlockTexture)

#define HZ_SDL_POINTER(name) decltype(&::name) name = nullptr;
HZ_SDL_FUNCTIONS(HZ_SDL_POINTER)
#undef HZ_SDL_POINTER

#define HZ_SDL_ENTRY(name) needed<name>(#name),
const library_function sdl_functions[] = {HZ_SDL_FUNCTIONS(HZ_SDL_ENTRY)};
#undef HZ_SDL_ENTRY

loaded_library sdl_library{"libSDL2-2.0.so.0", "SDL2 (Debian: libsdl2-2.0-0)", sdl_functions};

// How long the final wait sleeps on standard input before it looks at the
// window's events again.
constexpr int event_look_ms = 10;

// Where the picture goes in a room of room_width by room_height pixels.
struct placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest whole-number magnification of width by height that fits the
// room, centred; where even 1 does not fit, shrunk to fit at its own aspect.
placement fit(int width, int height, int room_width, int room_height) {
    if (room_width <= 0 || room_height <= 0) return {};
    const int scale = std::min(room_width / width, room_height / height);
    placement place;
    if (scale >= 1) {
        place.width = width * scale;
        place.height = height * scale;
    } else if (int64_t{room_width} * height <= int64_t{room_height} * width) {
        place.width = room_width;
        place.height = static_cast<int>(std::max<int64_t>(1, int64_t{room_width} * height / width));
    } else {
        place.height = room_height;
        place.width = static_cast<int>(std::max<int64_t>(1, int64_t{room_height} * width / height));
    }
    place.x = (room_width - place.width) / 2;
    place.y = (room_height - place.height) / 2;
    return place;
}

// The SDL video drivers to try, from the display variables; empty when
// neither names a display. The user's SDL_VIDEODRIVER, if any, is left to SDL.
std::vector<const char*> video_drivers() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return {nullptr};
    std::vector<const char*> drivers;
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] != '\0';
    };
    if (named("DISPLAY")) drivers.push_back("x11");
    if (named("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    return drivers;
}

// Whether getchar would return now, after waiting up to timeout_ms for it.
// The program reads standard input unbuffered, so stdio holds nothing that
// the descriptor does not show.
bool input_ready(int timeout_ms) {
    if (std::feof(stdin)) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, timeout_ms);
    // Data, end of input, an error or a closed descriptor: getchar returns.
    return ready > 0;
}

// The digits a readout value needs for neighbouring pixels to differ (one
// pixel is 1/scale units), at least one and at most nine.
int readout_decimals(double scale) {
    const double digits = std::ceil(std::log10(std::fabs(scale)));
    return std::isfinite(digits) ? static_cast<int>(std::clamp(digits, 1.0, 9.0)) : 1;
}

// "NAME VALUE" for one quantity of the readout; a value that is not a finite
// number (a plot of no width) shows as "-".
std::string readout_part(const char* name, double value, double scale) {
    char text[48];
    if (std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%s %.*f", name, readout_decimals(scale), value);
    } else {
        std::snprintf(text, sizeof text, "%s -", name);
    }
    return text;
}

// The title's readout for the pixel at column, row: the data coordinates at
// its centre, the inverse of the plot's pixel rounding.
std::string readout_text(const graph_readout& readout, int64_t column, int64_t row) {
    const auto columns = static_cast<double>(column - readout.left);
    const auto rows = static_cast<double>(row - readout.top);
    std::string text =
        readout_part("x", readout.x_left + columns / readout.x_scale, readout.x_scale);
    if (readout.depth_scale != 0)
        text += "  " + readout_part("z", rows / readout.depth_scale, readout.depth_scale);
    if (readout.time_scale != 0)
        text += "  " + readout_part("t", rows / readout.time_scale, readout.time_scale);
    return text;
}

struct window_device final : device {
    explicit window_device(const std::string& source)
        : source(source), title("hzplot - " + source), shown_title(title) {}
    ~window_device() override { close(); }

    result open(const framebuffer& pixels) override {
        const sdl_call_guard guard;
        shown = pixels;
        // Once SDL runs, a closed descriptor 0 may be reused for its display
        // connection: whether there is a standard input is decided now.
        has_input = fcntl(STDIN_FILENO, F_GETFD) != -1;
        result started = start_video();
        if (started.ok()) started = create_window();
        if (!started.ok()) {
            close();
            return failure("cannot open a window: " + started.message);
        }
        return success();
    }

    void present(const framebuffer& pixels) override {
        if (texture == nullptr || lost()) return;
        const sdl_call_guard guard;
        const x_bounded_calls bounded(freeze);
        shown = pixels;
        handle_events();
        if (upload()) render();
    }

    result complete(const framebuffer&) override {
        if (lost()) {
            loss_reported = true;
            return failure(loss_message());
        }
        if (show_error.empty()) return success();
        return failure(show_error);
    }

    result wait() override {
        if (lost()) {
            if (loss_reported) return success();  // complete has said it
            return failure(loss_message());
        }
        if (!has_input) return success();  // getchar would meet the end at once
        while (!end_asked) {
            if (input_ready(event_look_ms)) {
                std::getchar();
                return success();
            }
            const sdl_call_guard guard;
            const x_bounded_calls bounded(freeze);
            const bool redraw = handle_events();
            if (lost()) return failure(loss_message());
            if (redraw && texture != nullptr) render();
        }
        return success();
    }

    void close() override {
        if (!sdl_used) return;
        const sdl_call_guard guard;
        {
            const x_bounded_calls bounded(freeze);
            release_sdl();
        }
        freeze.stop();
        // After a loss SDL keeps what it holds: the process is about to end.
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        x_display = nullptr;
        sdl_used = false;
    }

    // Destroys what SDL holds, unless the window is lost.
    void release_sdl() {
        if (x_display != nullptr && !lost()) {
            // Destroying a window that another program destroyed would wait
            // for an event that never comes.
            if (!x_window_exists(x_display, x_window)) lost();
            x_unwatch_display();
        }
        if (!lost()) {
            if (texture != nullptr) SDL_DestroyTexture(texture);
            if (renderer != nullptr) SDL_DestroyRenderer(renderer);
            if (window != nullptr) SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
        }
    }

    std::string output_path() const override { return {}; }

    // Starts SDL's video on the first driver that works.
    result start_video() {
        if (result loaded = load(sdl_library); !loaded.ok()) return loaded;
        sdl_used = true;
        // Ctrl-C and kill keep their usual effect instead of becoming window events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's pixels go to the server as an image (shared memory
        // where it can), never through OpenGL: a GL driver is large, needs
        // much address space and, short of it, can crash the process.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const std::vector<const char*> drivers = video_drivers();
        if (drivers.empty())
            return failure("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        std::string reasons;
        for (const char* driver : drivers) {
            if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            const bool on_x = driver != nullptr && std::strcmp(driver, "x11") == 0;
            probe_reason.clear();
            result ready = on_x ? x11_ready() : success();
            if (ready.ok() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return success();
            if (ready.ok()) ready = failure(probe_reason.empty() ? SDL_GetError() : probe_reason);
            if (!reasons.empty()) reasons += "; ";
            reasons += ready.message;
        }
        return failure(reasons);
    }

    // Whether SDL may connect to the X display: it answers, and a loss of the
    // connection will not end the process. Where no server listens, SDL is
    // left to try, and probe_reason keeps the probe's reason, which says more
    // than SDL's own should SDL fail.
    result x11_ready() {
        if (probe_x_display(std::getenv("DISPLAY"), probe_reason) == x_answer::silent)
            return failure(probe_reason);
        return x_watch_begin();
    }

    result create_window() {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            return failure(std::string("no display size: ") + SDL_GetError());
        const placement size = fit(shown.width, shown.height, usable.w, usable.h);
        window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(0), std::max(1, size.width),
                             std::max(1, size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (window == nullptr) return failure(SDL_GetError());
        // SDL's own software renderer: a picture this small needs no GPU, and
        // it works alike on every X server, remote ones included.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) return failure(std::string("no renderer: ") + SDL_GetError());
        if (result made = create_texture(); !made.ok()) return made;
        SDL_ShowWindow(window);
        watch_x_window();
        const x_bounded_calls bounded(freeze);
        if (!upload() || !render()) return failure(lost() ? loss_reason : show_error);
        return success();
    }

    // On X: a lost connection ends the window, not the process, and the
    // window's destruction by another program arrives as an event.
    void watch_x_window() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
            return;
        x_display = info.info.x11.display;
        x_window = info.info.x11.window;
        x_watch_display(x_display, x_window);
        freeze.start(x_display);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }

    result create_texture() {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    shown.width, shown.height);
        if (texture == nullptr)
            return failure(std::string("no texture of the screen's size: ") + SDL_GetError());
        // Crisp pixels at every magnification.
        if (SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0)
            return failure(std::string("no nearest-pixel scaling: ") + SDL_GetError());
        return success();
    }

    // Copies the framebuffer into the texture as RGB.
    bool upload() {
        void* data = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &data, &pitch) != 0) return failed("lock texture");
        for (int y = 0; y < shown.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(data) +
                                                    static_cast<size_t>(y) * pitch);
            const uint8_t* from = shown.pixels + static_cast<size_t>(y) * shown.width;
            for (int x = 0; x < shown.width; ++x) row[x] = palette_rgb[from[x] & 15];
        }
        SDL_UnlockTexture(texture);
        return true;
    }

    // Draws the texture into the window between black bars.
    bool render() {
        int width = 0;
        int height = 0;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
            return failed("window size");
        }
        if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
            SDL_RenderClear(renderer) != 0) {
            return failed("clear");
        }
        place = fit(shown.width, shown.height, width, height);
        if (place.width > 0) {
            const SDL_Rect target{place.x, place.y, place.width, place.height};
            if (SDL_RenderCopy(renderer, texture, nullptr, &target) != 0) return failed("copy");
        }
        SDL_RenderPresent(renderer);
        return !lost();
    }

    // Takes the window's events; true when the window needs drawing again.
    bool handle_events() {
        bool redraw = false;
        SDL_Event event;
        while (!lost() && SDL_PollEvent(&event) != 0) {
            switch (event.type) {
                case SDL_QUIT:
                    end_asked = true;
                    break;
                case SDL_KEYDOWN:
                    switch (event.key.keysym.sym) {
                        case SDLK_RETURN:
                        case SDLK_KP_ENTER:
                        case SDLK_ESCAPE:
                        case SDLK_q:
                            end_asked = true;
                            break;
                        case SDLK_s:
                            if (event.key.repeat == 0) save_picture();
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_MOUSEMOTION:
                    show_readout(event.motion.x, event.motion.y);
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_asked = true;
                    if (event.window.event == SDL_WINDOWEVENT_LEAVE) set_title(title);
                    redraw = true;  // shown, exposed, resized, restored: all want it
                    break;
                case SDL_SYSWMEVENT:
                    if (event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
                        event.syswm.msg->msg.x11.event.type == DestroyNotify &&
                        event.syswm.msg->msg.x11.event.xdestroywindow.window == x_window) {
                        loss_reason = x_window_destroyed;
                    }
                    break;
                case SDL_RENDER_DEVICE_RESET:  // the texture is gone
                    SDL_DestroyTexture(texture);
                    texture = nullptr;
                    if (result made = create_texture(); !made.ok() && show_error.empty())
                        show_error = "cannot show the plot in the window: " + made.message;
                    redraw = texture != nullptr && upload();
                    break;
                case SDL_RENDER_TARGETS_RESET:
                    redraw = upload();
                    break;
                default:
                    break;
            }
        }
        return redraw && !lost();
    }

    // The title with the data coordinates under the pointer at window point
    // (x, y), or the plain title where the pointer is off the picture.
    void show_readout(int x, int y) {
        if (!state.readout || place.width <= 0 || place.height <= 0 || x < place.x || y < place.y ||
            x >= place.x + place.width || y >= place.y + place.height) {
            set_title(title);
            return;
        }
        const int64_t column = int64_t{x - place.x} * shown.width / place.width;
        const int64_t row = int64_t{y - place.y} * shown.height / place.height;
        set_title(title + "   " + readout_text(*state.readout, column, row));
    }

    void set_title(const std::string& text) {
        if (text == shown_title) return;
        shown_title = text;
        SDL_SetWindowTitle(window, text.c_str());
    }

    // The picture as it is now, written to the image file that auto would
    // write, unless that is a file the run must keep.
    void save_picture() {
        const std::string path = image_name_for(source);
        std::unique_ptr<device> image = make_png_device(path);
        result saved = image->open(shown);
        if (saved.ok()) saved = image->complete(shown);
        if (!saved.ok()) {
            note(saved.message + "; the picture was not saved");
        } else {
            note("plot written to " + path);
        }
    }

    // Whether the window is gone: its X connection lost, or the window
    // destroyed. From then on nothing calls SDL.
    bool lost() {
        if (loss_reason.empty() && !x_failure().empty()) loss_reason = x_failure();
        return !loss_reason.empty();
    }

    std::string loss_message() const { return "the window was lost: " + loss_reason; }

    // Keeps the first failure to show the plot, for complete to report.
    bool failed(const char* step) {
        if (show_error.empty()) {
            show_error =
                std::string("cannot show the plot in the window (") + step + "): " + SDL_GetError();
        }
        return false;
    }

    std::string source;          // the horizon file name, which names a saved picture
    std::string title;           // "hzplot - SOURCE"
    std::string shown_title;     // the title the window has now, readout included
    framebuffer shown;           // the pixels on show; valid until closegraph
    placement place;             // where the picture is in the window, as last rendered
    bool has_input = false;      // descriptor 0 was open when the device opened
    bool sdl_used = false;       // SDL may hold something: close must quit it
    bool end_asked = false;      // a key or closing the window asked to end the wait
    bool loss_reported = false;  // complete has said that the window was lost
    std::string show_error;      // the first failure to show the plot, if any
    std::string loss_reason;     // why the window is gone; empty while it is there
    std::string probe_reason;    // the X probe's reason when no server listened, for SDL's failure
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    void* x_display = nullptr;   // the window's X connection (a Display*), on X
    unsigned long x_window = 0;  // and its X window
    x_freeze_watch freeze;       // bounds the calls on x_display, once it is watched
};

}  // namespace

std::unique_ptr<device> make_window_device(const std::string& source) {
    return std::make_unique<window_device>(source);
}

}  // namespace gfx
