// The bash completion file, sourced in bash and asked as bash asks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

const std::string completion = std::string(HZPLOT_SOURCE_DIR) + "/scripts/hzplot-completion.bash";

// What completing the command line "hzplot LINE" offers, in dir: one entry a
// line, as bash would put it in place of the text after the word's last = or :.
std::vector<std::string> complete(const std::string& line, const std::string& dir) {
    const std::string script = make_temp_dir() + "/ask.sh";
    // The script takes the part of bash's own completion: it sets the line, puts the cursor at its
    // end, calls _hzplot and prints COMPREPLY. Both line and dir are placed between single quotes,
    // so neither may contain one.
    write_file(script, "cd '" + dir + "' && source '" + completion + "'\nCOMP_LINE='hzplot " +
                           line +
                           "'\nCOMP_POINT=${#COMP_LINE}\n_hzplot\n"
                           "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    FILE* bash = popen(("bash --norc --noprofile " + script).c_str(), "r");
    std::vector<std::string> offered;
    if (bash == nullptr) return offered;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(bash), 0) << line;
    std::istringstream lines(text);
    // With no arguments printf still prints its format once, so an empty COMPREPLY arrives as one
    // blank line; dropping it turns "nothing offered" into an empty list.
    for (std::string entry; std::getline(lines, entry);)
        if (!entry.empty()) offered.push_back(entry);
    return offered;
}

using list = std::vector<std::string>;

TEST(completion, options_and_their_values) {
    std::string dir = make_temp_dir();
    struct {
        std::string line;
        list offered;
    } cases[] = {
        {"--pal", {"--palette="}},
        {"--pan", {"--panel-letters="}},
        {"--de", {"--device="}},
        {"--fi", {"--figure="}},
        {"--figure=", {"screen", "report"}},
        {"--shifts o", {"on", "off"}},
        {"--colour-by=", {"auto", "representation", "horizon"}},
        {"--panel-letters=o", {"on", "off"}},
        {"--units=k", {"km,s", "kft,s"}},
        {"--palette=", {"screen", "paper"}},
        {"--palette p", {"paper"}},
        {"--device=p", {"png", "pdf", "png:-", "pdf:-", "png:", "pdf:"}},
        {"--device=svg", {"svg", "svg:-", "svg:"}},
        {"x.hor -t --no", {"--no-wait"}},
        {"x.hor -", {"-t", "-u", "-m", "-o"}},
    };
    for (const auto& c : cases) EXPECT_EQ(complete(c.line, dir), c.offered) << c.line;
}

TEST(completion, horizon_files_and_paths) {
    std::string dir = make_temp_dir();
    write_file(dir + "/line12.hor", "");
    write_file(dir + "/line12.lst", "");
    std::filesystem::create_directory(dir + "/surveys");
    // For the input, line12.lst is passed over and a directory comes with its slash, while
    // --listing= below does offer the .lst file. After png: the entry leaves out the prefix
    // already typed.
    EXPECT_EQ(complete("li", dir), list{"line12.hor"});
    EXPECT_EQ(complete("s", dir), list{"surveys/"});
    EXPECT_EQ(complete("line12.hor -m --listing=line12.l", dir), list{"line12.lst"});
    EXPECT_EQ(complete("--device=png:line12.h", dir), list{"line12.hor"});
}

// Every option on the help page, and no other, is offered for "--".
TEST(completion, offers_the_options_of_the_help_page) {
    run_result help = run_hzplot({"--help"});
    list options;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        // The name runs from column 2 to the first space or "=". In "  --listing=FILE" the "=" is
        // at 11, so nine characters are taken, "--listing", and since no space comes before it the
        // "=" is put back. An "=" later in the description comes after a space and is ignored.
        std::string name = line.substr(2, line.find_first_of(" =", 2) - 2);
        options.push_back(line.find('=') < line.find(' ', 2) ? name + "=" : name);
    }
    // Guards against a change in the page's layout: if no option lines were recognised, two empty
    // lists could compare equal.
    ASSERT_GE(options.size(), 8u);
    EXPECT_EQ(complete("--", make_temp_dir()), options);
}

}  // namespace
