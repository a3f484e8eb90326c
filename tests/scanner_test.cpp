// The number scanner on its own, reading from a temporary file.
#include "app/records/scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/records/block_scan.h"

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

// Decimals of up to 19 digits, with or without an exponent, read on the fast
// path where they are far from a point halfway between two floats: those
// printed from such points with 8 to 19 digits, a little off them either way
// or exactly on them, read as strtof reads them.
TEST(scanner, reads_decimals_near_halfway_points_as_strtof_does) {
    std::mt19937 random(3);
    std::vector<std::string> tokens;
    std::string text;
    for (int i = 0; i < 60000; ++i) {
        const float f = std::ldexp(1.0f + static_cast<float>(random() % (1u << 23)) / (1u << 23),
                                   static_cast<int>(random() % 200) - 100);
        const double half = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;  // exact
        char token[64];
        const int digits = 8 + static_cast<int>(random() % 12);
        std::snprintf(token, sizeof token, random() % 2 ? "%.*e" : "%.*g", digits - 1,
                      random() % 3 == 0 ? -half : half);
        tokens.emplace_back(token);
        text += tokens.back() + " ";
    }
    FILE* file = file_with(text);
    scan_start(file);
    for (const std::string& token : tokens) {
        float v;
        ASSERT_EQ(scan_float(&v), scan_number) << token;
        float want = std::strtof(token.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << token << " read as " << v;
    }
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

// A token read as float or as double, with what strtof or strtod makes of it
// (out of range: no number).
struct read_case {
    std::string token;
    bool as_double;
};

void expect_read_as_strto(const std::vector<read_case>& cases, const std::string& separator) {
    std::string text;
    for (const read_case& c : cases) text += c.token + separator;
    FILE* file = file_with(text);
    scan_start(file);
    for (const read_case& c : cases) {
        if (c.as_double) {
            double v = 0, want = std::strtod(c.token.c_str(), nullptr);
            scan_result result = scan_double(&v);
            if (std::isinf(want)) {
                ASSERT_EQ(result, scan_not_a_number) << c.token;
            } else {
                ASSERT_EQ(result, scan_number) << c.token;
                ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << c.token << " read as " << v;
            }
        } else {
            float v = 0, want = std::strtof(c.token.c_str(), nullptr);
            scan_result result = scan_float(&v);
            if (std::isinf(want)) {
                ASSERT_EQ(result, scan_not_a_number) << c.token;
            } else {
                ASSERT_EQ(result, scan_number) << c.token;
                ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << c.token << " read as " << v;
            }
        }
    }
    double v;
    EXPECT_EQ(scan_double(&v), scan_end_of_data);
    std::fclose(file);
}

std::string random_digits(std::mt19937& random, size_t count) {
    std::string digits(count, '0');
    for (char& d : digits) d = static_cast<char>('0' + random() % 10);
    return digits;
}

// Decimals of any length read as strto* reads them: many digits before or
// after the point, long runs of leading zeros, exponents that move the point
// back into range, tokens running across the ends of the 64 KiB read blocks.
TEST(scanner, reads_long_decimals_as_strtod_does) {
    std::mt19937 random(11);
    std::vector<read_case> cases;
    for (int i = 0; i < 1500; ++i) {
        bool as_double = i % 2 == 1;
        size_t whole = random() % 3 == 0 ? 300 + random() % 700 : random() % 20;
        size_t zeros = whole == 0 ? random() % 400 : 0;
        size_t fraction = 257 + random() % 1500;
        std::string token = random() % 2 ? "-" : "";
        token += whole == 0 ? "0" : random_digits(random, whole);
        token += "." + std::string(zeros, '0') + random_digits(random, fraction);
        // The value's power of ten brought within the range (and now and then
        // into the subnormals or beyond the range).
        int low = as_double ? -330 : -48, high = as_double ? 310 : 40;
        int target = low + static_cast<int>(random() % static_cast<unsigned>(high - low));
        int power = target - static_cast<int>(whole) + static_cast<int>(zeros);
        if (power != 0) token += (random() % 2 ? "e" : "E") + std::to_string(power);
        cases.push_back({token, as_double});
    }
    expect_read_as_strto(cases, "\n");
}

// The hard cases of rounding: exactly halfway between two neighbours, then
// hundreds of zeros, with or without a final nonzero digit that decides the
// rounding upward; subnormal doubles need about 750 significant digits.
TEST(scanner, rounds_long_halfway_decimals_correctly) {
    std::mt19937_64 random(5);
    std::vector<read_case> cases;
    char text[1200];
    for (int i = 0; i < 400; ++i) {
        std::string mantissa, exponent;
        bool as_double = i % 2 == 1;
        if (as_double) {
            uint64_t bits = random() & 0x7fefffffffffffffull;
            if (i % 3 == 0) bits &= 0x000fffffffffffffull;  // subnormal
            double d;
            std::memcpy(&d, &bits, sizeof d);
            long double half =
                (static_cast<long double>(d) + std::nextafter(d, INFINITY)) / 2;  // exact
            std::snprintf(text, sizeof text, "%.800Le", half);
        } else {
            uint32_t bits = static_cast<uint32_t>(random()) & 0x7f7fffffu;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            double half = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;  // exact
            std::snprintf(text, sizeof text, "%.200e", half);
        }
        std::string exact = text;
        size_t e = exact.find('e');
        std::string digits = exact.substr(0, e) + std::string(300, '0');
        cases.push_back({digits + exact.substr(e), as_double});
        cases.push_back({digits + "1" + exact.substr(e), as_double});
    }
    expect_read_as_strto(cases, " ");
}

// Long tokens that are no numbers stay none, quoted shortened in messages;
// long integers are record codes by their value.
TEST(scanner, long_tokens_that_are_no_numbers_and_long_codes) {
    std::string zeros(300, '0');
    struct {
        std::string token;
        const char* message_start;
    } words[] = {
        {"2000." + zeros + "x", "\"2000.0000"},
        {std::string(300, 'i'), "\"iiii"},
        {"0x" + zeros + "1", "\"0x000"},
        {"1." + zeros + "e", "\"1.000"},
        {"1." + zeros + "e+", "\"1.000"},
        {"1" + zeros + "." + zeros + ".5", "\"1000"},
        {"-" + zeros + "-1", "\"-000"},
        {"1e1" + zeros, "\"1e1000"},  // a power of ten beyond the range
    };
    for (const auto& w : words) {
        for (size_t padding : {size_t{0}, size_t{65536 - 100}}) {  // within a block, across two
            FILE* file = file_with(std::string(padding, ' ') + w.token + " 7");
            scan_start(file);
            float v;
            EXPECT_EQ(scan_float(&v), scan_not_a_number) << w.token;
            std::string message = scan_token_for_message();
            EXPECT_EQ(message.rfind(w.message_start, 0), 0u) << message;
            EXPECT_EQ(message.substr(message.size() - 4), "...\"") << message;
            EXPECT_LT(message.size(), 96u);
            std::fclose(file);
        }
    }

    FILE* file = file_with("2000." + zeros + " 1e-" + zeros + "5 " + zeros + "1 -" + zeros + "1 1" +
                           zeros + " 1." + zeros);
    scan_start(file);
    float v_zero, tiny;
    int32_t one, minus_one, large, code;
    ASSERT_EQ(scan_float(&v_zero), scan_number);
    EXPECT_EQ(v_zero, 2000.0f);
    ASSERT_EQ(scan_float(&tiny), scan_number);
    EXPECT_EQ(tiny, 1e-5f);
    ASSERT_EQ(scan_code(&one), scan_number);
    EXPECT_EQ(one, 1);
    ASSERT_EQ(scan_code(&minus_one), scan_number);
    EXPECT_EQ(minus_one, -1);
    ASSERT_EQ(scan_code(&large), scan_number);
    EXPECT_EQ(large, 32768);                         // beyond the 16-bit codes
    EXPECT_EQ(scan_code(&code), scan_not_a_number);  // a fraction is no code
    std::fclose(file);
}

}  // namespace
