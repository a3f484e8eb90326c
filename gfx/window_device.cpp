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
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/device.h"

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
    F(SDL_GetDisplayUsableBounds) \
    F(SDL_GetError)               \
    F(SDL_GetRendererOutputSize)  \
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
    F(SDL_ShowWindow)             \
    F(SDL_UnlockTexture)

#define HZ_SDL_POINTER(name) decltype(&::name) name = nullptr;
HZ_SDL_FUNCTIONS(HZ_SDL_POINTER)
#undef HZ_SDL_POINTER

constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

// Loads SDL and finds its functions, once; the library stays loaded.
bool load_sdl(std::string& reason) {
    static void* library = nullptr;
    static std::string failure;
    if (library != nullptr) return true;
    if (!failure.empty()) {
        reason = failure;
        return false;
    }
    void* handle = dlopen(sdl_library_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        failure = std::string("cannot load SDL2 (Debian: libsdl2-2.0-0): ") + dlerror();
        reason = failure;
        return false;
    }
#define HZ_SDL_LOOK_UP(name)                                       \
    name = reinterpret_cast<decltype(name)>(dlsym(handle, #name)); \
    if (name == nullptr) failure = std::string(sdl_library_name) + " has no " #name;
    HZ_SDL_FUNCTIONS(HZ_SDL_LOOK_UP)
#undef HZ_SDL_LOOK_UP
    if (!failure.empty()) {
        reason = failure;
        return false;
    }
    library = handle;
    return true;
}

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
bool input_ready(int timeout_ms) {
    if (std::feof(stdin)) return true;
#ifdef __GLIBC__
    // Bytes stdio has already read (with the listing name, say) are no longer
    // in the file, so poll cannot see them.
    if (stdin->_IO_read_ptr < stdin->_IO_read_end) return true;
#endif
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, timeout_ms);
    // Data, end of input, an error or a closed descriptor: getchar returns.
    return ready > 0;
}

struct window_device final : device {
    explicit window_device(const std::string& source) : title("hzplot - " + source) {}
    ~window_device() override { close(); }

    bool open(const framebuffer& pixels, std::string& error) override {
        const sdl_call_guard guard;
        shown = pixels;
        // Once SDL runs, a closed descriptor 0 may be reused for its display
        // connection: whether there is a standard input is decided now.
        has_input = fcntl(STDIN_FILENO, F_GETFD) != -1;
        std::string reason;
        if (!start_video(reason) || !create_window(reason)) {
            close();
            error = "cannot open a window: " + reason;
            return false;
        }
        return true;
    }

    void present(const framebuffer& pixels) override {
        if (texture == nullptr) return;
        const sdl_call_guard guard;
        shown = pixels;
        handle_events();
        if (upload()) render();
    }

    bool complete(const framebuffer&, std::string& error) override {
        if (show_error.empty()) return true;
        error = show_error;
        return false;
    }

    void wait() override {
        if (!has_input) return;  // getchar would meet the end at once
        while (!end_asked) {
            if (input_ready(event_look_ms)) {
                std::getchar();
                return;
            }
            const sdl_call_guard guard;
            if (handle_events() && texture != nullptr) render();
        }
    }

    void close() override {
        if (!sdl_used) return;
        const sdl_call_guard guard;
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        sdl_used = false;
    }

    std::string output_path() const override { return {}; }

    // Starts SDL's video on the first driver that works.
    bool start_video(std::string& reason) {
        if (!load_sdl(reason)) return false;
        sdl_used = true;
        // Ctrl-C and kill keep their usual effect instead of becoming window events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's pixels go to the server as an image (shared memory
        // where it can), never through OpenGL: a GL driver is large, needs
        // much address space and, short of it, can crash the process.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const std::vector<const char*> drivers = video_drivers();
        if (drivers.empty()) {
            reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        for (const char* driver : drivers) {
            if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
            if (!reason.empty()) reason += "; ";
            reason += SDL_GetError();
        }
        return false;
    }

    bool create_window(std::string& reason) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            reason = std::string("no display size: ") + SDL_GetError();
            return false;
        }
        const placement size = fit(shown.width, shown.height, usable.w, usable.h);
        window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(0), std::max(1, size.width),
                             std::max(1, size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            reason = SDL_GetError();
            return false;
        }
        // SDL's own software renderer: a picture this small needs no GPU, and
        // it works alike on every X server, remote ones included.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) {
            reason = std::string("no renderer: ") + SDL_GetError();
            return false;
        }
        if (!create_texture(reason)) return false;
        SDL_ShowWindow(window);
        if (!upload() || !render()) {
            reason = show_error;
            return false;
        }
        return true;
    }

    bool create_texture(std::string& reason) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    shown.width, shown.height);
        if (texture == nullptr) {
            reason = std::string("no texture of the screen's size: ") + SDL_GetError();
            return false;
        }
        // Crisp pixels at every magnification.
        if (SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0) {
            reason = std::string("no nearest-pixel scaling: ") + SDL_GetError();
            return false;
        }
        return true;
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
        const placement place = fit(shown.width, shown.height, width, height);
        if (place.width > 0) {
            const SDL_Rect target{place.x, place.y, place.width, place.height};
            if (SDL_RenderCopy(renderer, texture, nullptr, &target) != 0) return failed("copy");
        }
        SDL_RenderPresent(renderer);
        return true;
    }

    // Takes the window's events; true when the window needs drawing again.
    bool handle_events() {
        bool redraw = false;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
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
                        default:
                            break;
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_asked = true;
                    redraw = true;  // shown, exposed, resized, restored: all want it
                    break;
                case SDL_RENDER_DEVICE_RESET:  // the texture is gone
                    SDL_DestroyTexture(texture);
                    texture = nullptr;
                    if (std::string reason; !create_texture(reason) && show_error.empty()) {
                        show_error = "cannot show the plot in the window: " + reason;
                    }
                    redraw = texture != nullptr && upload();
                    break;
                case SDL_RENDER_TARGETS_RESET:
                    redraw = upload();
                    break;
                default:
                    break;
            }
        }
        return redraw;
    }

    // Keeps the first failure to show the plot, for complete to report.
    bool failed(const char* step) {
        if (show_error.empty()) {
            show_error =
                std::string("cannot show the plot in the window (") + step + "): " + SDL_GetError();
        }
        return false;
    }

    std::string title;
    framebuffer shown;       // the pixels on show; valid until closegraph
    bool has_input = false;  // descriptor 0 was open when the device opened
    bool sdl_used = false;   // SDL may hold something: close must quit it
    bool end_asked = false;  // a key or closing the window asked to end the wait
    std::string show_error;  // the first failure to show the plot, if any
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

}  // namespace

std::unique_ptr<device> make_window_device(const std::string& source) {
    return std::make_unique<window_device>(source);
}

}  // namespace gfx
