// The names of the horizons of the run being read, by number (1 for the
// first start record, as core/run_state.h counts horizon_now): given on the
// command line (--names), or by a "# name: ..." comment on the line before a
// start record, the command line winning. The record loop fills them as it
// reads; the listing, and later the report figure's legend and the Python
// module, take them from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The names --names gives, in file order, for every run from now on, kept
// as a comment's are.
void horizon_names_given(std::vector<std::string> names);

// A run starts reading: the names of comments read before are forgotten.
void horizon_names_start();

// Names are kept to this many bytes, cut before a UTF-8 character that
// would cross it; control characters become blanks.
constexpr size_t longest_horizon_name = 200;

// A name read from a comment for horizon number horizon, kept unless the
// command line names that horizon.
void horizon_name_read(int64_t horizon, std::string_view name);

// The name of horizon number horizon; empty where it has none.
std::string_view horizon_name_of(int64_t horizon);

// Every name of the run so far: element i names horizon i + 1, an empty one
// none. Not to be read while the reading of the records goes on.
const std::vector<std::string>& horizon_names();
