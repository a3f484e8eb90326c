// The graphics device: a 16-colour framebuffer drawn with lines, a current
// position and 8x8 text, shown or saved by the device that initgraph chooses.
//
// Coordinates are screen pixels, x to the right, y downward. They are 64 bits
// wide: the plot hands over rows far outside the screen unchanged, and every
// operation clips at the viewport by computation, so a line with an end a
// million pixels away costs no more than a short one. Drawing never fails.
// initgraph says how it went the old way, by a graphics code (grOk ...) for
// graphresult and grapherrormsg; the functions beyond drawing that can fail
// return a result (core/result.h).
//
// Device selection (in initgraph, from the environment):
//   HZPLOT_DEVICE  unset or "auto"  the window where DISPLAY or WAYLAND_DISPLAY
//                                   is set and a window opens; otherwise image
//                                   file STEM.png in the current directory
//                                   (STEM: the source name given to
//                                   graph_set_source, without directories and
//                                   extension)
//                  "window"         a window titled "hzplot - NAME"; where
//                                   none opens (no display, or a program built
//                                   without SDL2) initgraph fails with
//                                   grInvalidDriver, whose text says why
//                  "png:PATH"       image file PATH
//                  "pdf:PATH"       the drawing as vectors: a one-page PDF,
//                  "svg:PATH"       an SVG 1.1 drawing or an Encapsulated
//                  "eps:PATH"       PostScript file PATH, one point a pixel
//                  "png", "pdf",    the same to STEM.png, STEM.pdf ... in the
//                  "svg", "eps"     current directory
//                  "png:-" ...      the same to standard output
//                  "memory"         framebuffer only, nothing shown or written
//                  "null"           nothing drawn, shown or written
//                  "none"           detectgraph finds no hardware
//                  anything else    initgraph fails with grFileNotFound
//   HZPLOT_SCREEN  "WIDTHxHEIGHT"   screen size, default 640x480; each side
//                                   1..16384; anything else makes initgraph
//                                   fail with grInvalidMode
//   HZPLOT_PALETTE unset or "screen" the VGA colours, colour 0 black
//                  "paper"          colours for print, colour 0 white
//                  anything else    initgraph fails with grInvalidMode
#pragma once

#include <cstdint>

#include "core/result.h"

struct viewporttype {
    int16_t left, top, right, bottom, clip;
};

enum graphics_errors : int16_t {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grError = -11,
    grInvalidVersion = -18,
};

constexpr int16_t VGA = 9;
constexpr int16_t VGAHI = 2;
constexpr int16_t DEFAULT_FONT = 0;
constexpr int16_t HORIZ_DIR = 0;

// Sets *driver to VGA and *mode to VGAHI, or *driver to grNotDetected when
// HZPLOT_DEVICE is "none".
void detectgraph(int16_t* driver, int16_t* mode);

// Opens the device and the framebuffer (all colour 0). On success the state is:
// viewport the whole screen with clipping on, current position (0, 0), colour
// 15, DEFAULT_FONT, HORIZ_DIR, size 1. The result code is kept for graphresult.
// path is accepted for compatibility and not used.
void initgraph(int16_t* driver, int16_t* mode, const char* path);

// What initgraph would find wrong with the settings in force, without opening
// anything: grOk, or grFileNotFound, grInvalidMode, or grInvalidDriver for an
// image path that names a protected file, with grapherrormsg's text as after
// initgraph; grNotDetected where HZPLOT_DEVICE is "none". Lets a run refuse
// a bad setting before it empties any file.
int16_t graph_check_settings();

// The result of the last initgraph; reading it resets it to grOk.
int16_t graphresult();

// Text for a result code. For grFileNotFound and grInvalidMode it names the
// device or the screen size that was asked for; for grInvalidDriver it is the
// device's reason for not opening. The text stays valid until the next
// initgraph.
const char* grapherrormsg(int16_t code);

// Only DEFAULT_FONT, HORIZ_DIR, size 1 exists: 8 by 8 pixel cells.
void settextstyle(int16_t font, int16_t direction, int16_t size);

void getviewsettings(viewporttype* view);

// Colours are palette indices 0..15; others are taken modulo 16.
void setcolor(int16_t color);
int16_t getcolor();

// A one-pixel line including both ends; the current position is unchanged.
// line(a, b) and line(b, a) set the same pixels.
void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
void moveto(int64_t x, int64_t y);
int64_t getx();  // the current position
int64_t gety();
// A line from the current position to (x, y), which becomes the current position.
void lineto(int64_t x, int64_t y);

// line() for threads that draw at the same time: the same pixels in the
// current colour, with the current position and the device left alone. Safe
// while only such calls draw, with no colour set meanwhile, on a device for
// which graph_lines_in_any_order() holds.
void line_shared(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// Whether the device needs only the finished pixels (an image file, memory),
// so that lines of one colour may be drawn in any order, by several threads.
bool graph_lines_in_any_order();

// Whether the device makes anything of the pixels: false for "null", whose
// plot need not be drawn.
bool graph_pixels_wanted();

// Draws each byte as one 8 by 8 cell with its top left corner at the current
// position (no byte starts a new line), then advances the current x by 8 per
// byte.
void outtext(const char* text);
// The same at (x, y); the current position is unchanged.
void outtextxy(int64_t x, int64_t y, const char* text);

// Ends graphics mode: closes the device and releases the framebuffer.
void closegraph();

// ---- Beyond drawing: what a device needs to know of the program. ----

// The time the drawing is dated by, in seconds since 1970, UTC (set by the
// run sequence from SOURCE_DATE_EPOCH, at most the end of 9999): the date
// stamp shows it, and so does the creation date of a PDF or EPS file; -1, the
// default, means the local clock.
extern int64_t stamp_epoch;

// The device, screen and palette the program puts in place, from its options
// or its variables (it decides which wins); a caller that sets none, a test
// say, gets HZPLOT_DEVICE, HZPLOT_SCREEN and HZPLOT_PALETTE. null hands the
// choice back to the variable. Call before detectgraph.
enum class graph_setting { device, screen, palette };
void graph_set_setting(graph_setting which, const char* value);

// Whether initgraph takes value for the setting: a device it knows, a screen
// size in range, a palette it has.
bool graph_setting_valid(graph_setting which, const char* value);

// The value in force for the setting: the one given, or else its variable's;
// nullptr when neither is set.
const char* graph_setting_value(graph_setting which);

// The name of the document being drawn (the horizon file name as typed); it
// names the default image file and titles a window. Call before initgraph.
void graph_set_source(const char* name);

// A file the plot must never be written over (the horizon file, the listing).
// Call before initgraph, once the file exists; it is known by device and
// inode, so another spelling of its name or a link to it is the same file.
// An image path that names a protected file makes initgraph fail with
// grInvalidDriver, its text naming both paths. Path "-" is standard output
// (unless it is a terminal or another character device), on either side. A
// null path forgets them all.
void graph_protect_file(const char* path, const char* what);

// The screen figure drawn in memory only, whatever HZPLOT_DEVICE says, for a
// run that writes a figure of its own to path: initgraph fails, as for an
// image device, when path names a protected file. Null or empty gives the
// choice back to HZPLOT_DEVICE. Call before initgraph.
void graph_draw_in_memory_for(const char* path);

// The plot is complete: an image device writes its file now, a window shows
// the last of it.
result graph_complete();

// Removes the temporary file of an image being written, if there is one.
// Async-signal-safe: for the handler of a signal that ends the program,
// which would leave it behind.
void graph_remove_partial_image();

// The file the image went to, or nullptr when the device writes no file.
const char* graph_output_path();

// The final wait: returns when one character has been read from standard input
// (at once at its end), or when the device's window asks to end (Enter,
// Escape or q pressed in it, or the window closed). A window is kept up to
// date while it waits. A failure when the window was lost while waiting (the
// X server gone, say).
result graph_wait_for_user();

// Where the graphics layer sends what it has to tell the user outside a
// result: that auto wrote the image because the display did not answer, that
// the window saved its picture. The text has no line end. Null drops notes.
void graph_set_note(void (*note)(const char* text));

// What a window's title shows for the pixel under the pointer: the data
// coordinates at its centre, the inverse of the plot's pixel rounding. Column
// c stands for x = x_left + (c - left) / x_scale, row r for the depth
// (r - top) / depth_scale and the time (r - top) / time_scale; a scale of 0
// leaves that quantity out. Each value is shown with as many decimals as make
// neighbouring pixels differ, at least one. Call after initgraph; closegraph
// forgets it.
struct graph_readout {
    double x_left = 0;       // data x at column left
    double x_scale = 0;      // pixels per x unit
    double depth_scale = 0;  // pixels per depth unit; 0: depth not shown
    double time_scale = 0;   // pixels per time unit; 0: time not shown
    int64_t left = 0;        // the column of x_left
    int64_t top = 0;         // the row of depth and time 0
};
void graph_set_readout(const graph_readout& readout);

// The framebuffer as drawn so far: width * height palette indices, row by row.
// Valid between initgraph and closegraph.
struct framebuffer {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    uint8_t at(int x, int y) const { return pixels[static_cast<int64_t>(y) * width + x]; }
};
framebuffer graph_framebuffer();

// The colours of the palette chosen by the last initgraph, as 0xRRGGBB.
extern const uint32_t (&palette_rgb)[16];
