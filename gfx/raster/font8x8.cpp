// hzplot's own 8x8 bitmap font: one glyph for every byte value.
//
// Cell usage (rows 0..7 top to bottom, columns 0..7 left to right):
//   * Capitals and digits are 5 columns wide (columns 1..5) and 7 rows high
//     (rows 0..6). Row 7 stays blank for descenders and line spacing; columns
//     0, 6 and 7 stay blank so neighbouring characters never touch.
//   * Lower case has its x-height on rows 2..6; ascenders reach row 0, the
//     descenders of g, j, p, q, y use row 7. Zero is slashed, O is not.
//   * Column 7 is blank in every glyph (checked below).
//
// Byte ranges:
//   0          blank (texts are NUL-terminated, it is never drawn).
//   10         a return arrow, so the line feed that ends the date stamp shows.
//   1..31, 127 other control codes in caret notation: a small caret and a
//              3x5 letter, e.g. ^A for 1, ^[ for 27, ^? for 127.
//   32..126    the printable ASCII glyphs drawn below.
//   128..255   the byte's value as two 3x5 hex digits under a bar, e.g. 0xE9
//              shows "E9". These glyphs are generated, not drawn by hand.
//
// The art is written as strips of glyphs side by side ('#' ink, '.' paper)
// and converted to bytes at compile time; malformed art fails the build.
#include "gfx/raster/font8x8.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

using Glyph = std::array<uint8_t, 8>;
using Table = std::array<Glyph, 256>;

// Deliberately not constexpr: reaching it during constant evaluation makes the
// build fail, pointing at the art that is malformed.
void font_art_is_malformed() {}

// clang-format off

// Printable ASCII, 0x20..0x7E, eight glyphs per strip, each 8 columns wide,
// separated by two spaces.
constexpr std::string_view kAscii[] = {
    //  0x20 ' '  0x21 '!'  0x22 '"'  0x23 '#'  0x24 '$'  0x25 '%'  0x26 '&'  0x27 '''
        "........  ...#....  ..#.#...  ..#.#...  ...#....  .##.....  ..##....  ...#....",
        "........  ...#....  ..#.#...  ..#.#...  ..####..  .##..#..  .#..#...  ...#....",
        "........  ...#....  ........  .#####..  .#.#....  ....#...  .#.#....  ........",
        "........  ...#....  ........  ..#.#...  ..###...  ...#....  ..#.....  ........",
        "........  ...#....  ........  .#####..  ...#.#..  ..#.....  .#.#.#..  ........",
        "........  ........  ........  ..#.#...  .####...  .#..##..  .#..#...  ........",
        "........  ...#....  ........  ..#.#...  ...#....  ....##..  ..##.#..  ........",
        "........  ........  ........  ........  ........  ........  ........  ........",
    //  0x28 '('  0x29 ')'  0x2A '*'  0x2B '+'  0x2C ','  0x2D '-'  0x2E '.'  0x2F '/'
        "....#...  ..#.....  ........  ........  ........  ........  ........  .....#..",
        "...#....  ...#....  ...#....  ...#....  ........  ........  ........  ....#...",
        "..#.....  ....#...  .#.#.#..  ...#....  ........  ........  ........  ....#...",
        "..#.....  ....#...  ..###...  .#####..  ........  .#####..  ........  ...#....",
        "..#.....  ....#...  .#.#.#..  ...#....  ........  ........  ........  ..#.....",
        "...#....  ...#....  ...#....  ...#....  ..##....  ........  ..##....  ..#.....",
        "....#...  ..#.....  ........  ........  ..##....  ........  ..##....  .#......",
        "........  ........  ........  ........  ...#....  ........  ........  ........",
    //  0x30 '0'  0x31 '1'  0x32 '2'  0x33 '3'  0x34 '4'  0x35 '5'  0x36 '6'  0x37 '7'
        "..###...  ...#....  ..###...  ..###...  ....#...  .#####..  ...##...  .#####..",
        ".#...#..  ..##....  .#...#..  .#...#..  ...##...  .#......  ..#.....  .....#..",
        ".#..##..  .#.#....  .....#..  .....#..  ..#.#...  .####...  .#......  ....#...",
        ".#.#.#..  ...#....  ....#...  ...##...  .#..#...  .....#..  .####...  ...#....",
        ".##..#..  ...#....  ...#....  .....#..  .#####..  .....#..  .#...#..  ..#.....",
        ".#...#..  ...#....  ..#.....  .#...#..  ....#...  .#...#..  .#...#..  ..#.....",
        "..###...  .#####..  .#####..  ..###...  ....#...  ..###...  ..###...  ..#.....",
        "........  ........  ........  ........  ........  ........  ........  ........",
    //  0x38 '8'  0x39 '9'  0x3A ':'  0x3B ';'  0x3C '<'  0x3D '='  0x3E '>'  0x3F '?'
        "..###...  ..###...  ........  ........  ........  ........  ........  ..###...",
        ".#...#..  .#...#..  ..##....  ..##....  ....#...  ........  ..#.....  .#...#..",
        ".#...#..  .#...#..  ..##....  ..##....  ...#....  .#####..  ...#....  .....#..",
        "..###...  ..####..  ........  ........  ..#.....  ........  ....#...  ....#...",
        ".#...#..  .....#..  ........  ........  ...#....  .#####..  ...#....  ...#....",
        ".#...#..  ....#...  ..##....  ..##....  ....#...  ........  ..#.....  ........",
        "..###...  ..##....  ..##....  ..##....  ........  ........  ........  ...#....",
        "........  ........  ........  ...#....  ........  ........  ........  ........",
    //  0x40 '@'  0x41 'A'  0x42 'B'  0x43 'C'  0x44 'D'  0x45 'E'  0x46 'F'  0x47 'G'
        "..###...  ...#....  .####...  ..###...  .###....  .#####..  .#####..  ..###...",
        ".#...#..  ..#.#...  .#...#..  .#...#..  .#..#...  .#......  .#......  .#...#..",
        ".#.###..  .#...#..  .#...#..  .#......  .#...#..  .#......  .#......  .#......",
        ".#.#.#..  .#...#..  .####...  .#......  .#...#..  .####...  .####...  .#.###..",
        ".#.###..  .#####..  .#...#..  .#......  .#...#..  .#......  .#......  .#...#..",
        ".#......  .#...#..  .#...#..  .#...#..  .#..#...  .#......  .#......  .#...#..",
        "..####..  .#...#..  .####...  ..###...  .###....  .#####..  .#......  ..####..",
        "........  ........  ........  ........  ........  ........  ........  ........",
    //  0x48 'H'  0x49 'I'  0x4A 'J'  0x4B 'K'  0x4C 'L'  0x4D 'M'  0x4E 'N'  0x4F 'O'
        ".#...#..  ..###...  ...###..  .#...#..  .#......  .#...#..  .#...#..  ..###...",
        ".#...#..  ...#....  ....#...  .#..#...  .#......  .##.##..  .#...#..  .#...#..",
        ".#...#..  ...#....  ....#...  .#.#....  .#......  .#.#.#..  .##..#..  .#...#..",
        ".#####..  ...#....  ....#...  .##.....  .#......  .#.#.#..  .#.#.#..  .#...#..",
        ".#...#..  ...#....  ....#...  .#.#....  .#......  .#...#..  .#..##..  .#...#..",
        ".#...#..  ...#....  .#..#...  .#..#...  .#......  .#...#..  .#...#..  .#...#..",
        ".#...#..  ..###...  ..##....  .#...#..  .#####..  .#...#..  .#...#..  ..###...",
        "........  ........  ........  ........  ........  ........  ........  ........",
    //  0x50 'P'  0x51 'Q'  0x52 'R'  0x53 'S'  0x54 'T'  0x55 'U'  0x56 'V'  0x57 'W'
        ".####...  ..###...  .####...  ..###...  .#####..  .#...#..  .#...#..  .#...#..",
        ".#...#..  .#...#..  .#...#..  .#...#..  ...#....  .#...#..  .#...#..  .#...#..",
        ".#...#..  .#...#..  .#...#..  .#......  ...#....  .#...#..  .#...#..  .#...#..",
        ".####...  .#...#..  .####...  ..###...  ...#....  .#...#..  .#...#..  .#.#.#..",
        ".#......  .#.#.#..  .#.#....  .....#..  ...#....  .#...#..  .#...#..  .#.#.#..",
        ".#......  .#..#...  .#..#...  .#...#..  ...#....  .#...#..  ..#.#...  .##.##..",
        ".#......  ..##.#..  .#...#..  ..###...  ...#....  ..###...  ...#....  .#...#..",
        "........  ........  ........  ........  ........  ........  ........  ........",
    //  0x58 'X'  0x59 'Y'  0x5A 'Z'  0x5B '['  0x5C '\'  0x5D ']'  0x5E '^'  0x5F '_'
        ".#...#..  .#...#..  .#####..  ..###...  .#......  ..###...  ...#....  ........",
        ".#...#..  .#...#..  .....#..  ..#.....  ..#.....  ....#...  ..#.#...  ........",
        "..#.#...  ..#.#...  ....#...  ..#.....  ..#.....  ....#...  .#...#..  ........",
        "...#....  ...#....  ...#....  ..#.....  ...#....  ....#...  ........  ........",
        "..#.#...  ...#....  ..#.....  ..#.....  ....#...  ....#...  ........  ........",
        ".#...#..  ...#....  .#......  ..#.....  ....#...  ....#...  ........  ........",
        ".#...#..  ...#....  .#####..  ..###...  .....#..  ..###...  ........  ........",
        "........  ........  ........  ........  ........  ........  ........  #######.",
    //  0x60 '`'  0x61 'a'  0x62 'b'  0x63 'c'  0x64 'd'  0x65 'e'  0x66 'f'  0x67 'g'
        "..#.....  ........  .#......  ........  .....#..  ........  ...###..  ........",
        "...#....  ........  .#......  ........  .....#..  ........  ..#.....  ........",
        "........  ..###...  .#.##...  ..####..  ..##.#..  ..###...  .####...  ..####..",
        "........  .....#..  .##..#..  .#......  .#..##..  .#...#..  ..#.....  .#...#..",
        "........  ..####..  .#...#..  .#......  .#...#..  .#####..  ..#.....  .#...#..",
        "........  .#...#..  .#...#..  .#......  .#...#..  .#......  ..#.....  ..####..",
        "........  ..####..  .####...  ..####..  ..####..  ..####..  ..#.....  .....#..",
        "........  ........  ........  ........  ........  ........  ........  ..###...",
    //  0x68 'h'  0x69 'i'  0x6A 'j'  0x6B 'k'  0x6C 'l'  0x6D 'm'  0x6E 'n'  0x6F 'o'
        ".#......  ...#....  ....#...  .#......  ..##....  ........  ........  ........",
        ".#......  ........  ........  .#......  ...#....  ........  ........  ........",
        ".#.##...  ..##....  ...##...  .#...#..  ...#....  .##.#...  .#.##...  ..###...",
        ".##..#..  ...#....  ....#...  .#..#...  ...#....  .#.#.#..  .##..#..  .#...#..",
        ".#...#..  ...#....  ....#...  .###....  ...#....  .#.#.#..  .#...#..  .#...#..",
        ".#...#..  ...#....  ....#...  .#..#...  ...#....  .#.#.#..  .#...#..  .#...#..",
        ".#...#..  ..###...  .#..#...  .#...#..  ..###...  .#.#.#..  .#...#..  ..###...",
        "........  ........  ..##....  ........  ........  ........  ........  ........",
    //  0x70 'p'  0x71 'q'  0x72 'r'  0x73 's'  0x74 't'  0x75 'u'  0x76 'v'  0x77 'w'
        "........  ........  ........  ........  ..#.....  ........  ........  ........",
        "........  ........  ........  ........  ..#.....  ........  ........  ........",
        ".#.##...  ..##.#..  .#.##...  ..####..  .####...  .#...#..  .#...#..  .#...#..",
        ".##..#..  .#..##..  .##..#..  .#......  ..#.....  .#...#..  .#...#..  .#...#..",
        ".#...#..  .#...#..  .#......  ..###...  ..#.....  .#...#..  .#...#..  .#.#.#..",
        ".####...  ..####..  .#......  .....#..  ..#..#..  .#..##..  ..#.#...  .#.#.#..",
        ".#......  .....#..  .#......  .####...  ...##...  ..##.#..  ...#....  ..#.#...",
        ".#......  .....#..  ........  ........  ........  ........  ........  ........",
    //  0x78 'x'  0x79 'y'  0x7A 'z'  0x7B '{'  0x7C '|'  0x7D '}'  0x7E '~'
        "........  ........  ........  ....#...  ...#....  ..#.....  ........",
        "........  ........  ........  ...#....  ...#....  ...#....  ........",
        ".#...#..  .#...#..  .#####..  ...#....  ...#....  ...#....  ..##.#..",
        "..#.#...  .#...#..  ....#...  ..#.....  ...#....  ....#...  .#.##...",
        "...#....  ..#.#...  ...#....  ...#....  ...#....  ...#....  ........",
        "..#.#...  ..#.#...  ..#.....  ...#....  ...#....  ...#....  ........",
        ".#...#..  ...#....  .#####..  ....#...  ...#....  ..#.....  ........",
        "........  .##.....  ........  ........  ........  ........  ........",
};

// 0x0A line feed: a return arrow.
constexpr std::string_view kLineFeed[] = {
    "........",
    ".....#..",
    ".....#..",
    "..#..#..",
    ".#####..",
    "..#.....",
    "........",
    "........",
};

// 3x5 letters for caret notation: code c (1..31) shows ^ and the character
// c + 0x40, 0x7F shows ^?. Sixteen per strip, separated by two spaces.
constexpr std::string_view kCaretLetters[] = {
    //  A    B    C    D    E    F    G    H    I    J    K    L    M    N    O    P
        ".#.  ##.  .##  ##.  ###  ###  .##  #.#  ###  ..#  #.#  #..  #.#  ##.  .#.  ##.",
        "#.#  #.#  #..  #.#  #..  #..  #..  #.#  .#.  ..#  #.#  #..  ###  #.#  #.#  #.#",
        "###  ##.  #..  #.#  ##.  ##.  #.#  ###  .#.  ..#  ##.  #..  ###  #.#  #.#  ##.",
        "#.#  #.#  #..  #.#  #..  #..  #.#  #.#  .#.  #.#  #.#  #..  #.#  #.#  #.#  #..",
        "#.#  ##.  .##  ##.  ###  #..  .##  #.#  ###  .#.  #.#  ###  #.#  #.#  .#.  #..",
    //  Q    R    S    T    U    V    W    X    Y    Z    [    \    ]    ^    _    ?
        ".#.  ##.  .##  ###  #.#  #.#  #.#  #.#  #.#  ###  ##.  #..  .##  .#.  ...  ##.",
        "#.#  #.#  #..  .#.  #.#  #.#  #.#  #.#  #.#  ..#  #..  #..  ..#  #.#  ...  ..#",
        "#.#  ##.  .#.  .#.  #.#  #.#  ###  .#.  .#.  .#.  #..  .#.  ..#  ...  ...  .#.",
        "##.  #.#  ..#  .#.  #.#  #.#  ###  #.#  .#.  #..  #..  ..#  ..#  ...  ...  ...",
        ".##  #.#  ##.  .#.  ###  .#.  #.#  #.#  .#.  ###  ##.  ..#  .##  ...  ###  .#.",
};

// The caret that precedes the letter of a control code.
constexpr std::string_view kCaret[] = {
    ".#.",
    "#.#",
};

// 3x5 hex digits for the bytes 0x80..0xFF.
constexpr std::string_view kHexDigits[] = {
    //  0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F
        "###  .#.  ##.  ##.  #.#  ###  .##  ###  ###  ###  .#.  ##.  .##  ##.  ###  ###",
        "#.#  ##.  ..#  ..#  #.#  #..  #..  ..#  #.#  #.#  #.#  #.#  #..  #.#  #..  #..",
        "#.#  .#.  .#.  .#.  ###  ##.  ###  ..#  ###  ###  ###  ##.  #..  #.#  ##.  ##.",
        "#.#  .#.  #..  ..#  ..#  ..#  #.#  .#.  #.#  ..#  #.#  #.#  #..  #.#  #..  #..",
        "###  ###  ###  ##.  ..#  ##.  ###  .#.  ###  ##.  #.#  ##.  .##  ##.  ###  #..",
};

// clang-format on

// Glyph `index` of a strip whose glyphs are `width` columns wide, separated by
// two spaces, as a row byte (bit 7 is the leftmost column).
constexpr uint8_t strip_row(std::string_view row, std::size_t index, std::size_t width) {
    const std::size_t start = index * (width + 2);
    if (start + width > row.size()) font_art_is_malformed();
    if (start + width < row.size() && row.substr(start + width, 2) != "  ") {
        font_art_is_malformed();
    }
    uint8_t bits = 0;
    for (std::size_t x = 0; x < width; ++x) {
        const char c = row[start + x];
        if (c != '#' && c != '.') font_art_is_malformed();
        if (c == '#') bits |= static_cast<uint8_t>(0x80u >> x);
    }
    return bits;
}

constexpr std::size_t glyphs_in(std::string_view row, std::size_t width) {
    if ((row.size() + 2) % (width + 2) != 0) font_art_is_malformed();
    return (row.size() + 2) / (width + 2);
}

// ORs small glyph `index` (3 columns by `rows` rows, from a table of strips
// like kHexDigits) into g with its top-left corner at column x, row y.
template <std::size_t N>
constexpr void stamp(Glyph& g, const std::string_view (&art)[N], std::size_t rows,
                     std::size_t index, std::size_t x, std::size_t y) {
    const std::size_t per_strip = glyphs_in(art[0], 3);
    const std::size_t first_row = index / per_strip * rows;
    if (first_row + rows > N) font_art_is_malformed();
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string_view row = art[first_row + r];
        if (glyphs_in(row, 3) <= index % per_strip) font_art_is_malformed();
        g[y + r] |= static_cast<uint8_t>(strip_row(row, index % per_strip, 3) >> x);
    }
}

constexpr Table build() {
    Table t{};

    // Printable ASCII.
    constexpr std::size_t strips = std::size(kAscii) / 8;
    if (std::size(kAscii) % 8 != 0) font_art_is_malformed();
    std::size_t code = 0x20;
    for (std::size_t s = 0; s < strips; ++s) {
        const std::size_t n = glyphs_in(kAscii[s * 8], 8);
        for (std::size_t i = 0; i < n; ++i, ++code) {
            for (std::size_t r = 0; r < 8; ++r) {
                if (glyphs_in(kAscii[s * 8 + r], 8) != n) font_art_is_malformed();
                t[code][r] = strip_row(kAscii[s * 8 + r], i, 8);
            }
        }
    }
    if (code != 0x7F) font_art_is_malformed();

    // Control codes in caret notation.
    for (std::size_t c = 1; c < 0x80; c = (c == 0x1F) ? 0x7F : c + 1) {
        const std::size_t letter = (c == 0x7F) ? 31 : c - 1;
        stamp(t[c], kCaret, 2, 0, 0, 1);
        stamp(t[c], kCaretLetters, 5, letter, 4, 2);
    }
    for (std::size_t r = 0; r < 8; ++r) t[0x0A][r] = strip_row(kLineFeed[r], 0, 8);

    // 0x80..0xFF: a bar over the two hex digits of the code.
    for (std::size_t c = 0x80; c < 0x100; ++c) {
        t[c][0] = 0b11111110;
        stamp(t[c], kHexDigits, 5, c >> 4, 0, 2);
        stamp(t[c], kHexDigits, 5, c & 0xF, 4, 2);
    }
    return t;
}

constexpr Table kFont = build();

// Every code but NUL and space has ink, and no two such glyphs are the same.
constexpr bool all_visible_and_distinct() {
    std::array<uint64_t, 256> packed{};  // one glyph per word: cheap to compare
    for (std::size_t c = 0; c < 256; ++c) {
        for (const uint8_t row : kFont[c]) packed[c] = (packed[c] << 8) | row;
    }
    for (std::size_t a = 1; a < 256; ++a) {
        if (a == ' ') continue;
        if (packed[a] == 0) return false;
        for (std::size_t b = a + 1; b < 256; ++b) {
            if (packed[a] == packed[b]) return false;
        }
    }
    return packed[0] == 0 && packed[' '] == 0;
}

// Column 7 is blank everywhere, and row 7 too for digits and capitals.
constexpr bool cells_keep_their_margins() {
    for (std::size_t c = 0; c < 256; ++c) {
        for (const uint8_t row : kFont[c]) {
            if (row & 1) return false;
        }
        const bool digit_or_capital = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (digit_or_capital && kFont[c][7] != 0) return false;
    }
    return true;
}

static_assert(all_visible_and_distinct());
static_assert(cells_keep_their_margins());

}  // namespace

// The C array the header declares, filled from kFont at compile time.
// clang-format off
#define HZ_GLYPH(c) {kFont[c][0], kFont[c][1], kFont[c][2], kFont[c][3], \
                     kFont[c][4], kFont[c][5], kFont[c][6], kFont[c][7]}
#define HZ_GLYPHS4(c) HZ_GLYPH(c), HZ_GLYPH(c + 1), HZ_GLYPH(c + 2), HZ_GLYPH(c + 3)
#define HZ_GLYPHS16(c) HZ_GLYPHS4(c), HZ_GLYPHS4(c + 4), HZ_GLYPHS4(c + 8), HZ_GLYPHS4(c + 12)
#define HZ_GLYPHS64(c) HZ_GLYPHS16(c), HZ_GLYPHS16(c + 16), HZ_GLYPHS16(c + 32), HZ_GLYPHS16(c + 48)
// clang-format on

const uint8_t font8x8[256][8] = {HZ_GLYPHS64(0), HZ_GLYPHS64(64), HZ_GLYPHS64(128),
                                 HZ_GLYPHS64(192)};

#undef HZ_GLYPHS64
#undef HZ_GLYPHS16
#undef HZ_GLYPHS4
#undef HZ_GLYPH
