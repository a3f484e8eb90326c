// Listings of worked segments, digit for digit, and the floating-point stops,
// through the built program.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_binary.h"

namespace {

// Builds small horizon files as text, runs the program on them in a fresh temporary directory and
// compares the listing it writes as one string, so spacing, digits and line order all count. The
// file name out.lst is given on standard input, as the answer to the prompt that -o brings up. The
// parameterised cases cover the arithmetic of single segments; the later tests cover several
// horizons, runs stopped by a floating-point error and range errors that let the run go on.
struct listing_case {
    const char* what;
    const char* velocity;
    // Pairs are separated by semicolons, as in "1000 1.0;1100 1.05".
    const char* picks;  // point records of one horizon, "x t" pairs
    // With -t the times are listed as picked, with -u the depth straight below each pick, with -m
    // the migrated position.
    const char* mode;
    const char* coordinates;  // the listing between the separator and the end line
    friend void PrintTo(const listing_case& c, std::ostream* os) { *os << c.what; }
};

// Puts the velocity line, fixed plot limits and the record that opens a horizon before the picks,
// and the end record after them. The picks "1000 1.0;1100 1.05" become the records "0 1000 1.0"
// and "0 1100 1.05". A semicolon at the very end adds no record, since the loop then stands on the
// terminating null.
std::string horizon_file(const char* velocity, const char* picks) {
    std::string text = std::string(velocity) + "\n8000 10000 0 4\n1 0 0\n";
    for (const char* p = picks; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != ';') ++end;
        text += "0 " + std::string(p, end) + "\n";
        // Steps over a semicolon but stays on the terminating null, which ends the loop; one step
        // more would read past the string.
        p = *end == ';' ? end + 1 : end;
    }
    return text + "-1 0 0\n";
}

class worked_segments : public testing::TestWithParam<listing_case> {};

TEST_P(worked_segments, list_exactly) {
    const listing_case& c = GetParam();
    std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", horizon_file(c.velocity, c.picks));
    run_result r = run_hzplot({"h.hor", c.mode, "-o"}, {.input = "out.lst\n", .directory = dir});
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    // The separator and the end line are the same for every case, so they are added here and the
    // table holds point lines only.
    EXPECT_EQ(read_file(dir + "/out.lst"),
              std::string("0  0  0.0\n") + c.coordinates + "-1  0  0.0\n")
        << c.what;
}

// Depths follow v/k * (exp(k*t/2) - 1): for "2000 0.5" and t = 1.0 that is 4000 * (exp(0.25) - 1)
// = 1136.102. The sine of a segment is v*dt / (2*dx): 2000 * 0.05 / 200 = 0.5 for the worked one.
// A sine of 0.70499 is used as it is, while 0.71999 is replaced by 0.7, so that case and the
// vertical one share their first point, 168.855 700.287. The huge time 1e15 lists as
// 999999986991104, its nearest single-precision value.
INSTANTIATE_TEST_SUITE_P(
    ray, worked_segments,
    testing::Values(
        listing_case{"the worked segment, migrated", "2000 0.5", "1000 1.0;1100 1.05", "-m",
                     "378.302  922.207\n440.071  970.802\n"},
        listing_case{"the worked segment, depth", "2000 0.5", "1000 1.0;1100 1.05", "-u",
                     "1000.000  1136.102\n1100.000  1200.706\n"},
        listing_case{"the worked segment, time", "2000 0.5", "1000 1.0;1100 1.05", "-t",
                     "1000.000  1.000\n1100.000  1.050\n"},
        listing_case{"a level segment migrates onto its depth", "2000 0.5", "1000 1.0;1100 1.0",
                     "-m", "1000.000  1136.102\n1100.000  1136.102\n"},
        listing_case{"a vertical segment is clamped to 0.7", "2000 0.5", "1000 1.0;1000 1.05", "-m",
                     "168.855  700.287\n120.184  733.568\n"},
        listing_case{"a sine of 0.70499 passes the clamp", "2000 0.5", "1000 1.0;1100 1.0705", "-m",
                     "164.149  693.421\n195.044  739.625\n"},
        listing_case{"a sine of 0.71999 is clamped", "2000 0.5", "1000 1.0;1100 1.072", "-m",
                     "168.855  700.287\n198.551  748.125\n"},
        listing_case{"a vertical segment with time falling is clamped to -0.7: the mirror "
                     "image of the rising one",
                     "2000 0.5", "1000 1.05;1000 1.0", "-m",
                     "1879.816  733.568\n1831.145  700.287\n"},
        listing_case{"a sine of -0.70499 passes the clamp", "2000 0.5", "1000 1.0705;1100 1.0",
                     "-m", "1904.956  739.625\n1935.851  693.421\n"},
        listing_case{"a sine of -0.71999 is clamped", "2000 0.5", "1000 1.072;1100 1.0", "-m",
                     "1901.449  748.125\n1931.145  700.287\n"},
        listing_case{"a falling time migrates to larger x", "2000 0.5", "1000 1.05;1100 1.0", "-m",
                     "1659.929  970.802\n1721.698  922.207\n"},
        listing_case{"the worked segment reversed", "2000 0.5", "1100 1.05;1000 1.0", "-m",
                     "440.059  970.792\n378.290  922.198\n"},
        listing_case{"a negative gradient, migrated", "2000 -0.1", "1000 1.0;1100 1.05", "-m",
                     "521.140  853.361\n598.278  895.355\n"},
        listing_case{"a negative gradient, depth", "2000 -0.1", "1000 1.0;1100 1.05", "-u",
                     "1000.000  975.412\n1100.000  1022.914\n"},
        listing_case{"three picks: later segments list their end only", "2000 0.5",
                     "1000 1.0;1100 1.05;1200 1.05", "-m",
                     "378.302  922.207\n440.071  970.802\n1200.000  1200.706\n"},
        listing_case{"carried in long double, the last digit is 8; in double it would be 9",
                     "2000 0.5", "0 29.7316036;1 29.7316036", "-u",
                     "0.000  6758820.168\n1.000  6758820.168\n"},
        listing_case{"an exp result below the smallest normal double is 0", "2000 -1",
                     "0 1419;100 1419.05", "-m", "0.000  2000.000\n100.000  2000.000\n"},
        listing_case{"negative and huge values in full fixed point", "2000 0.5",
                     "-12.5 1;1234567.5 1e15", "-t",
                     "-12.500  1.000\n1234567.500  999999986991104.000\n"}));

// Each horizon opens with its own separator, while the end line comes once, after the last. Both
// modes list the same x values; the time 1.250 turns into 4000 * (exp(0.3125) - 1) = 1467.352.
TEST(listing, two_horizons_in_time_and_depth) {
    std::string source = std::string(HZPLOT_SOURCE_DIR) + "/examples/two_horizons.hor";
    struct {
        const char* mode;
        const char* listing;
    } cases[] = {
        {"-t",
         "0  0  0.0\n0.000  1.000\n250.000  1.100\n500.000  1.250\n"
         "0  0  0.0\n100.000  2.000\n300.000  2.200\n-1  0  0.0\n"},
        {"-u",
         "0  0  0.0\n0.000  1136.102\n250.000  1266.123\n500.000  1467.352\n"
         "0  0  0.0\n100.000  2594.885\n300.000  2933.012\n-1  0  0.0\n"},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        run_result r = run_hzplot({source, c.mode, "-o"}, {.input = "out.lst\n", .directory = dir});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/out.lst"), c.listing) << c.mode;
    }
}

// A stop ends the run at once, status 1, keeping what was listed before it.
TEST(floating_point_stop, ends_the_run_keeping_the_listing) {
    // Points converted before the stop must stay listed. In the pixel case the pick at 1e20 still
    // passes, and the one at 1e30 has its line written before its pixel fails. In the sinh and
    // cosh case the first segment lists two points at 2000 * (exp(0.5) - 1) = 1297.443; the next
    // pick, at time 3000, needs functions of 1500, far beyond the 709.78 or so at which exp leaves
    // the range of a double.
    struct {
        const char* what;
        std::string file;
        const char* mode;
        std::string err;
        const char* listing;
    } cases[] = {
        {"k = 0 stops even a time plot at its first segment",
         "2000 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 1 1\n-1 0 0\n", "-t",
         "Floating point error: Divide by 0.\n", "0  0  0.0\n"},
        {"k = 0 with v_zero = 0", "0 0\n8000 10000 0 4\n1 0 0\n0 0 1\n0 1 1\n-1 0 0\n", "-m",
         "Floating point error: Domain.\n", "0  0  0.0\n"},
        {"z_max = 0, even for a time plot", "2000 0.5\n0 10000 0 4\n-1 0 0\n", "-t",
         "Floating point error: Divide by 0.\n", ""},
        {"t_max = 0, even for a depth plot", "2000 0.5\n8000 10000 0 0\n-1 0 0\n", "-u",
         "Floating point error: Divide by 0.\n", ""},
        {"x_max = top_left", "2000 0.5\n8000 5 5 4\n-1 0 0\n", "-u",
         "Floating point error: Divide by 0.\n", ""},
        {"a pixel beyond 2^63",
         "2000 0.5\n8000 10000 0 4\n1 0 0\n0 0 1\n0 1e20 1\n0 1e30 1\n-1 0 0\n", "-t",
         "Floating point error: Domain.\n",
         "0  0  0.0\n0.000  1.000\n100000002004087734272.000  1.000\n"
         "1000000015047466219876688855040.000  1.000\n"},
        {"sinh and cosh beyond range, then a depth that overflows",
         "2000 1\n8000 10000 0 4\n1 0 0\n0 0 1\n0 1 1\n0 2 3000\n-1 0 0\n", "-u",
         "cosh: OVERFLOW error\nsinh: OVERFLOW error\nFloating point error: Overflow.\n",
         "0  0  0.0\n0.000  1297.443\n1.000  1297.443\n"},
        {"a level segment: exp(1500) leaves the range, tan(0) = 0 keeps the product "
         "finite, then the depth of the large time overflows",
         "2000 1\n8000 10000 0 4\n1 0 0\n0 0 3000\n0 1 3000\n-1 0 0\n", "-m",
         "exp: OVERFLOW error\nexp: OVERFLOW error\nsinh: OVERFLOW error\n"
         "sinh: OVERFLOW error\ncosh: OVERFLOW error\nsinh: OVERFLOW error\n"
         "Floating point error: Overflow.\n",
         "0  0  0.0\n"},
    };
    for (const auto& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/h.hor", c.file);
        run_result r =
            run_hzplot({"h.hor", c.mode, "-o"}, {.input = "out.lst\n", .directory = dir});
        EXPECT_EQ(r.status, 1) << c.what;
        // Checks the order as well: range errors are reported as they occur, and the message of
        // the stop comes last.
        EXPECT_EQ(r.err, c.err) << c.what;
        // No expected listing has the end line "-1  0  0.0", so a stopped run must not write one.
        EXPECT_EQ(read_file(dir + "/out.lst"), c.listing) << c.what;
    }
}

// A pick shared by two segments is converted once, yet its range errors are
// reported for every use, as when each function is called.
TEST(floating_point_stop, range_errors_are_reported_for_every_use) {
    std::string dir = make_temp_dir();
    // The velocity 1e-40 keeps the depths finite although the time 3000 sends sinh and cosh out of
    // range, and z_max = 1e300 leaves room for them on the plot. With an ordinary velocity such as
    // 2000 the same time ends the run with Overflow, as in the cases above.
    write_file(dir + "/h.hor",
               "1e-40 1\n1e300 10000 0 4\n1 0 0\n0 0 3000\n0 1 3000\n0 2 3000\n-1 0 0\n");
    run_result r = run_hzplot({"h.hor", "-u"}, {.directory = dir});
    // Range errors alone do not stop the program or change its status.
    EXPECT_EQ(r.status, 0);
    // The four lines of one segment, a cosh and sinh pair for each of its two ends. Three picks
    // make two segments, hence eight lines in all; counting the middle pick once would give six.
    std::string four =
        "cosh: OVERFLOW error\nsinh: OVERFLOW error\n"
        "cosh: OVERFLOW error\nsinh: OVERFLOW error\n";
    EXPECT_EQ(r.err, four + four);
}

}  // namespace
