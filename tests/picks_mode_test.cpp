// The migration of whole horizons, run as a user runs it: how the listing
// holds a migrated horizon, and what is said of picks too steep to migrate.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/run_binary.h"

namespace {

// A horizon of n picks 10 apart at time t from x0, as a file's records.
std::string level_horizon(int n, double x0, double t) {
    std::ostringstream text;
    text << "1 0 0\n";
    for (int i = 0; i < n; ++i) text << "0 " << x0 + 10 * i << " " << t << "\n";
    return text.str();
}

std::string listing_of(const std::string& dir, const std::vector<std::string>& switches) {
    std::vector<std::string> args = {"h.hor", "--migration=picks", "--listing=-", "--device=memory",
                                     "--no-wait"};
    args.insert(args.end(), switches.begin(), switches.end());
    const run_result r = run_hzplot(args, {.directory = dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// A level horizon emerges vertically: each pick migrates to its depth along
// the vertical ray, one line a pick, and with -u -m the two representations
// take turns segment by segment as in the classic migration.
TEST(picks_mode, a_level_horizon_lists_one_line_a_pick_at_its_vertical_depth) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", "2000 0.5\n8000 10000 0 4\n" + level_horizon(40, 1000, 1.5) +
                                   level_horizon(3, 5000, 2.0) + "-1 0 0\n");
    const std::string migrated = listing_of(dir, {"-m"});
    EXPECT_EQ(migrated, listing_of(dir, {"-u"}));
    EXPECT_EQ(std::count(migrated.begin(), migrated.end(), '\n'), 2 + 40 + 3 + 1);
    const std::string both = listing_of(dir, {"-u", "-m"});
    std::istringstream lines(both);
    std::string line, first_lines;
    for (int i = 0; i < 6 && std::getline(lines, line); ++i) first_lines += line + "\n";
    EXPECT_EQ(first_lines,
              "0  0  0.0\n1000.000  1819.966\n1010.000  1819.966\n1000.000  1819.966\n"
              "1010.000  1819.966\n1020.000  1819.966\n");
}

// A stretch that dips at a sine of 1.5 cannot be migrated: its picks are left
// out of the listing, the line breaks there, and one line says how many.
TEST(picks_mode, picks_too_steep_to_migrate_are_left_out_and_counted) {
    std::ostringstream text;
    text << "2000 0.5\n8000 10000 0 4\n" << level_horizon(5, 0, 1.0) << "1 0 0\n";
    for (int i = 0; i < 120; ++i) {
        const double x = 1000 + 10 * i;
        const double t = i < 40 ? 1.0 : i < 80 ? 1.0 + 0.015 * (i - 40) : 1.6;
        text << "0 " << x << " " << t << "\n";
    }
    text << "-1 0 0\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", text.str());
    const run_result r = run_hzplot(
        {"h.hor", "-m", "--migration=picks", "--listing=-", "--device=memory", "--no-wait"},
        {.directory = dir});
    EXPECT_EQ(r.status, 0);
    std::smatch said;
    ASSERT_TRUE(std::regex_match(r.err, said,
                                 std::regex("hzplot: ([0-9]+) picks of horizon 2 dip too steeply "
                                            "to migrate \\(\\|sin\\| >= 1\\); left out\n")))
        << r.err;
    const int left_out = std::stoi(said[1]);
    EXPECT_GE(left_out, 30);
    EXPECT_LE(left_out, 50);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 5 + 120 - left_out + 1);
}

// Each horizon is migrated from its own picks alone: two horizons that meet
// end to end in one file migrate as each does in a file of its own, where a
// window across the start record would bend the end of one toward the other.
TEST(picks_mode, a_horizon_is_fitted_apart_from_the_next) {
    std::ostringstream first, second;
    first << "1 0 0\n";
    second << "1 0 0\n";
    for (int i = 0; i < 60; ++i) {
        first << "0 " << 10 * i << " " << 1.0 + 0.0004 * i << "\n";
        second << "0 " << 600 + 10 * i << " " << 1.024 - 0.0004 * i << "\n";
    }
    const std::string header = "2000 0.5\n8000 10000 0 4\n";
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/h.hor", header + (i == 0 ? first : second).str() + "-1 0 0\n");
        alone[i] = listing_of(dir, {"-m"});
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/h.hor", header + first.str() + second.str() + "-1 0 0\n");
    const std::string end_line = "-1  0  0.0\n";
    EXPECT_EQ(listing_of(dir, {"-m"}),
              alone[0].substr(0, alone[0].size() - end_line.size()) + alone[1]);
}

}  // namespace
