// The image devices: the PNG file, its name, its palette, and failures to
// write it (PNG and the vector formats).
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx_test_support.h"

namespace {

// Binary mode and a stream buffer iterator keep the bytes as they are, whitespace included, so two
// files can be compared exactly. A file that cannot be opened gives "".
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The chunk types of a PNG file, in order.
std::vector<std::string> chunk_types(const std::string& bytes) {
    std::vector<std::string> types;
    // A PNG file starts with an 8-byte signature; each chunk after it is a 4-byte length, a 4-byte
    // type, the data and a 4-byte CRC. Asking for 8 more bytes keeps the reads of length and type
    // within the string, so an empty or cut-off file just ends the loop.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const auto byte = [&](size_t i) {
            // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
            // otherwise be sign-extended and spoil the higher bits of the length.
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]));
        };
        // PNG stores numbers with the high byte first: 00 00 00 0D gives 13, the length of the
        // IHDR data.
        const uint32_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        types.push_back(bytes.substr(at + 4, 4));
        // The length counts the data alone, so 12 is added for the length, type and CRC fields:
        // from IHDR at 8, with 13 bytes of data, the next chunk is at 33.
        at += 12 + static_cast<size_t>(length);
    }
    return types;
}

struct decoded_png {
    uint32_t width = 0;
    uint32_t height = 0;
    // -1 is no PNG colour type, so an image that could not be read fails a comparison with any
    // real type.
    int color_type = -1;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> indices;   // one per pixel, row by row
};

// Through libpng's simplified reader, which reports failure by its result: a
// palette image keeps its palette, in the file's order, as the colour map.
decoded_png read_png(const std::string& path) {
    decoded_png image;
    // libpng's simplified reader needs the structure zeroed and the version set before the first
    // call.
    png_image file{};
    file.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&file, path.c_str()) == 0) {
        ADD_FAILURE() << "libpng could not read " << path << ": " << file.message;
        return image;
    }
    image.width = file.width;
    image.height = file.height;
    // Taken before file.format is replaced below: the format asked for has the colour map flag
    // itself, and would make any file look like a palette image. A file without a palette is
    // reported as RGB, whatever its real type, so this only tells palette from no palette.
    image.color_type =
        (file.format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
    file.format = PNG_FORMAT_RGB_COLORMAP;
    // Room for 256 entries of three bytes, the most that one-byte indices can address.
    std::vector<uint8_t> colormap(3 * 256);
    // One byte per pixel. The row stride of 0 passed below means rows without padding, so pixel
    // (x, y) is at y * width + x.
    image.indices.resize(static_cast<size_t>(image.width) * image.height);
    if (png_image_finish_read(&file, nullptr, image.indices.data(), 0, colormap.data()) == 0) {
        ADD_FAILURE() << "libpng could not read " << path << ": " << file.message;
        png_image_free(&file);
        return decoded_png{};
    }
    // Only the entries libpng reports are copied, not the whole buffer, so the palette's size can
    // be compared too. The bytes FF FF 55 become 0xFFFF55.
    for (uint32_t i = 0; i < file.colormap_entries; ++i)
        image.palette.push_back(uint32_t{colormap[3 * i]} << 16 |
                                uint32_t{colormap[3 * i + 1]} << 8 | colormap[3 * i + 2]);
    return image;
}

// Something in every colour, on an odd width so the last byte of a row holds
// half a pair.
void draw_all_colours() {
    // Colour c runs from column 2c to 2c + 1, so colour 12 takes columns 24 and 25, and the
    // sixteen colours together reach column 31.
    for (int16_t c = 0; c < 16; ++c) {
        setcolor(c);
        line(c * 2, 0, c * 2 + 1, 6);
    }
    setcolor(13);
    line(32, 0, 32, 6);
}

// The framebuffer is the reference: it is read after graph_complete and must hold the same indices
// as the file. The comparison takes 33 * 7 = 231 bytes in one run, which relies on rows without
// padding.
TEST_F(image_test, png_holds_the_screen_palette_and_pixels) {
    open_device("png:picture.png");
    draw_all_colours();
    ASSERT_EQ(graph_complete().message, "");
    ASSERT_STREQ(graph_output_path(), "picture.png");

    const decoded_png image = read_png("picture.png");
    EXPECT_EQ(image.width, 33u);
    EXPECT_EQ(image.height, 7u);
    EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.palette, std::vector<uint32_t>(palette_rgb, palette_rgb + 16));
    const framebuffer fb = graph_framebuffer();
    EXPECT_EQ(image.indices, std::vector<uint8_t>(fb.pixels, fb.pixels + 33 * 7));
    EXPECT_EQ(fb.at(32, 3), 13);

    // Nothing that could differ between runs, such as a time stamp.
    const std::vector<std::string> types = chunk_types(file_bytes("picture.png"));
    // A list of allowed types rather than forbidden ones, so a new kind of chunk fails here, be it
    // tIME or another.
    for (const std::string& type : types) {
        EXPECT_TRUE(type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND") << type;
    }
    EXPECT_EQ(types.back(), "IEND");
}

// The framebuffer holds the same indices whatever the palette; the file holds
// the colours of the palette chosen: white paper, near-black frame and time,
// blue unmigrated and vermillion migrated depth.
TEST_F(image_test, paper_palette_colours_the_png_and_leaves_the_indices) {
    open_device("png:screen.png");
    draw_all_colours();
    ASSERT_EQ(graph_complete().message, "");
    // Set only once screen.png is complete, so that the first image has the default palette and
    // the second the paper one.
    setenv("HZPLOT_PALETTE", "paper", 1);
    open_device("png:paper.png");
    draw_all_colours();
    ASSERT_EQ(graph_complete().message, "");

    const decoded_png screen = read_png("screen.png");
    const decoded_png paper = read_png("paper.png");
    EXPECT_EQ(paper.indices, screen.indices);
    ASSERT_EQ(paper.palette.size(), 16u);
    EXPECT_EQ(paper.palette[0], 0xFFFFFFu);
    EXPECT_EQ(paper.palette[11], 0x0072B2u);
    EXPECT_EQ(paper.palette[12], 0xD55E00u);
    // The mask keeps the top two bits of each channel; zero means that every channel is below 64.
    EXPECT_EQ(paper.palette[14] & 0xC0C0C0, 0u);  // near-black
    // Every other colour stands out from the paper.
    for (int i = 1; i < 16; ++i) {
        const uint32_t c = paper.palette[i];
        // The channels must add up to less than 600, where white has 765. Entry 12, 0xD55E00,
        // gives 213 + 94 + 0 = 307.
        EXPECT_LT(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255), 3u * 200) << i;
    }
}

// Checks two kinds of repetition: completing the same plot twice, with nothing drawn between, and
// drawing it again into another file. The second also shows that the file's name does not enter
// its bytes.
TEST_F(image_test, the_same_pixels_give_the_same_bytes) {
    open_device("png:first.png", "320x200");
    draw_all_colours();
    outtextxy(40, 40, "Line 12");
    ASSERT_EQ(graph_complete().message, "");
    const std::string first = file_bytes("first.png");
    ASSERT_EQ(graph_complete().message, "");
    EXPECT_EQ(file_bytes("first.png"), first);

    open_device("png:second.png", "320x200");
    draw_all_colours();
    outtextxy(40, 40, "Line 12");
    ASSERT_EQ(graph_complete().message, "");
    EXPECT_EQ(file_bytes("second.png"), first);
}

// The name is the last component of the source path with its last extension replaced by .png.
// "a.b.hor" loses only ".hor", a leading dot starts no extension, and a source without a file name
// falls back to "hzplot.png".
TEST_F(image_test, default_image_is_named_after_the_source) {
    const std::pair<const char*, const char*> cases[] = {
        {"data/line12.hor", "line12.png"},
        {"line12", "line12.png"},
        {"/abs/dir/a.b.hor", "a.b.png"},
        {".hidden", ".hidden.png"},
        {"dir.d/plain", "plain.png"},
        {"data/", "hzplot.png"},
        {"", "hzplot.png"},
        {nullptr, "hzplot.png"},
    };
    // The cast gives both list elements one type; a bare nullptr beside "auto" would not deduce.
    for (const char* device : {static_cast<const char*>(nullptr), "auto"}) {
        for (const auto& [source, expected] : cases) {
            SCOPED_TRACE(testing::Message()
                         << (device ? device : "(unset)") << " " << (source ? source : "(none)"));
            graph_set_source(source);
            open_device(device);
            ASSERT_NE(graph_output_path(), nullptr);
            EXPECT_STREQ(graph_output_path(), expected);
            ASSERT_EQ(graph_complete().message, "");
            EXPECT_TRUE(std::filesystem::exists(expected));
            // Several cases expect the same name, so a file left behind would let a later case
            // pass without writing its own.
            std::filesystem::remove(expected);
        }
    }
}

TEST_F(image_test, memory_device_writes_nothing) {
    open_device("memory");
    EXPECT_EQ(graph_output_path(), nullptr);
    EXPECT_TRUE(graph_complete().ok());
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// The path decides when the failure shows. A missing directory or a directory as target fails at
// opening, while /dev/full opens normally and refuses the data, so its error comes only from
// graph_complete. The message must be the same for each of the four formats.
TEST_F(image_test, failed_writes_name_the_path_and_the_reason) {
    const struct {
        const char* path;
        bool at_open;  // initgraph fails, before anything is drawn
        const char* message;
    } cases[] = {
        {"x/y.png", true, "cannot write the image \"x/y.png\": No such file or directory"},
        {".", true, "cannot write the image \".\": Is a directory"},
        {"/dev/full", false, "cannot write the image \"/dev/full\": No space left on device"},
    };
    for (const char* kind : {"png:", "pdf:", "svg:", "eps:"}) {
        for (const auto& [path, at_open, message] : cases) {
            SCOPED_TRACE(std::string(kind) + path);
            const std::string device = kind + std::string(path);
            if (at_open) {
                setenv("HZPLOT_DEVICE", device.c_str(), 1);
                initgraph(nullptr, nullptr, "");
                EXPECT_EQ(graphresult(), grInvalidDriver);
                EXPECT_STREQ(grapherrormsg(grInvalidDriver), message);
                continue;
            }
            open_device(device.c_str());
            draw_all_colours();
            const result written = graph_complete();
            EXPECT_FALSE(written.ok());
            EXPECT_EQ(written.message, message);
        }
    }
}

}  // namespace
