/*
 * Keeps two lists, the names given for every run and those of the current run, which starts as a
 * copy of the first and is then filled from comments. Both sources pass through the same trimming
 * and cutting.
 */
#include "app/records/horizon_names.h"

#include <utility>

#include "core/run_reset.h"

namespace {

std::vector<std::string> given;  // --names, for every run: horizon_names_given
RUN_VARIABLE(given)
std::vector<std::string> names;  // the run's: given, then the comments' read
RUN_VARIABLE(names)

// The name as it is kept.
std::string kept(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    size_t size = name.size();
    if (size > longest_horizon_name) {
        // name[size] is the first byte dropped. With a two-byte character at bytes 199 and 200,
        // the cut steps back from 200 to 199 and drops it whole.
        size = longest_horizon_name;
        while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    }
    std::string text(name.substr(0, size));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return text;
}

}  // namespace

void horizon_names_given(std::vector<std::string> list) {
    for (std::string& name : list) name = kept(name);
    given = std::move(list);
    names = given;
}

void horizon_names_start() { names = given; }

void horizon_name_read(int64_t horizon, std::string_view name) {
    if (horizon < 1) return;
    const auto i = static_cast<size_t>(horizon - 1);
    // An empty given name leaves the horizon open to a comment.
    if (i < given.size() && !given[i].empty()) return;
    if (names.size() <= i) names.resize(i + 1);
    names[i] = kept(name);
}

// The view points into names, so it must not be kept across a new name or run.
std::string_view horizon_name_of(int64_t horizon) {
    if (horizon < 1 || static_cast<size_t>(horizon) > names.size()) return {};
    return names[static_cast<size_t>(horizon - 1)];
}

const std::vector<std::string>& horizon_names() { return names; }
