// The number scanner on its own, reading from a temporary file.
#include "app/scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

FILE* file_with(const std::string& text) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// Every decimal reads as strtof reads it, short or long, with or without an
// exponent, also where a token runs across the end of a read block.
TEST(scanner, reads_decimals_as_strtof_does) {
    std::mt19937 random(7);
    std::vector<std::string> tokens;
    std::string text;
    for (int i = 0; i < 300000; ++i) {
        char token[64];
        int digits = 1 + static_cast<int>(random() % 12);
        int point = static_cast<int>(random() % (digits + 1));
        int n = 0;
        if (random() % 2) token[n++] = '-';
        for (int d = 0; d < digits; ++d) {
            if (d == point && random() % 3 != 0) token[n++] = '.';
            token[n++] = static_cast<char>('0' + random() % 10);
        }
        if (random() % 8 == 0)
            n += std::snprintf(token + n, 16, "e%d", static_cast<int>(random() % 50) - 30);
        tokens.emplace_back(token, static_cast<size_t>(n));
        text += tokens.back();
        text += random() % 5 == 0 ? "\r\n" : " ";
    }
    FILE* file = file_with(text);
    scan_start(file);
    for (const std::string& token : tokens) {
        float v;
        ASSERT_EQ(scan_float(&v), scan_number) << token;
        float want = std::strtof(token.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << token << " read as " << v;
    }
    float v;
    EXPECT_EQ(scan_float(&v), scan_end_of_data);
    std::fclose(file);
}

// The counts of a block, sixteen bytes at a time, are those of the plain
// byte-by-byte count, for every length and start, every separator and a
// token running on from before the block.
TEST(scanner, counts_blocks_as_the_plain_count_does) {
    std::mt19937 random(3);
    const char alphabet[] = {' ', '\t', '\r', '\n', '\v', '\f', 26,
                             '0', '7',  '.',  '-',  'e',  0,    '\x80'};
    std::string text(20000, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    for (size_t start : {0, 1, 5, 16, 17}) {
        for (size_t size : {0, 1, 15, 16, 17, 31, 255 * 16 + 3, 8000, 19000}) {
            for (bool after_token : {false, true}) {
                const scan_counts fast = scan_count(text.data() + start, size, after_token);
                const scan_counts plain = scan_count_plain(text.data() + start, size, after_token);
                EXPECT_EQ(fast.tokens, plain.tokens) << start << " " << size;
                EXPECT_EQ(fast.lines, plain.lines) << start << " " << size;
                EXPECT_EQ(fast.ctrl_z, plain.ctrl_z) << start << " " << size;
            }
        }
    }
    // Strides of 255 sixteen-byte steps: the lane counts pass 255 between sums.
    const std::string dense(255 * 16 * 3 + 7, '\n');
    EXPECT_EQ(scan_count(dense.data(), dense.size(), false).lines,
              static_cast<int64_t>(dense.size()));
    const std::string tokens = [] {
        std::string t;
        for (int i = 0; i < 255 * 16 * 2; ++i) t += "1 ";
        return t;
    }();
    EXPECT_EQ(scan_count(tokens.data(), tokens.size(), false).tokens,
              static_cast<int64_t>(tokens.size() / 2));
}

}  // namespace
