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

}  // namespace
