// The long options of the command line, GNU style: "--name=value" or
// "--name value", anywhere among the arguments, a name shortened as far as it
// stays unambiguous; "--" ends them. What is left is the command line proper,
// FILE SWITCH [SWITCH].
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

// A setting that an option gives and, where the option is absent, its
// variable in the environment. A new setting is one more row of
// setting_options.
struct setting_option {
    const char* name;           // the option without "--": "palette"
    const char* variable;       // the variable it wins over: "HZPLOT_PALETTE"
    const char* value_name;     // how the help page shows the value: "NAME"
    const char* default_value;  // the help page's default
    const char* help;           // the help page's line
    // Ok, or the rule value breaks, worded to follow "is not allowed: ".
    result (*parse)(const char* value);
    // Puts a parsed value where the program uses it.
    void (*apply)(const char* value);
    // The variable's value is checked with parse as the settings are put in
    // place; otherwise where the setting is used (the graphics layer, the
    // report figure), as the run comes to it.
    bool variable_checked_first = false;
};

extern const std::span<const setting_option> setting_options;

// A setting given on the command line, with the value as written.
struct given_setting {
    const setting_option* option;
    std::string value;
    std::string written;  // the option as written, for messages: "--dev"
};

struct command_line {
    std::vector<char*> rest;                        // the program name, then FILE SWITCH [SWITCH]
    std::vector<given_setting> settings;            // in the order given; a later one wins
    std::optional<std::string> listing;             // --listing: its file, "-" for standard output
    std::optional<std::vector<std::string>> names;  // --names, in file order
    bool no_wait = false;                           // --no-wait
    bool help = false;                              // --help
    bool version = false;                           // --version
};

// Sorts argv into options and the rest. A failure for the first argument in
// error: status_usage for an option that is not known, is ambiguous, or lacks
// or must not have a value, the message being the line that says so; status
// failed for a value its setting does not take, the message naming the
// option as it was written.
result read_command_line(int argc, char** argv, command_line* into);

// The setting as last given; nullptr when not given.
const given_setting* last_given(const command_line& line, const char* name);

// The value given for the setting, the last one given; nullptr when not given.
const char* given_value(const command_line& line, const char* name);

// The value in force for a setting: the option's, last given, or else its
// variable's where that is set and not empty. Where the option wins over the
// variable is decided here alone.
struct setting_in_force {
    const char* value = nullptr;  // nullptr: neither gives one
    const char* written = "";     // the option as written, or the variable's name
    bool from_variable = false;
};
setting_in_force in_force(const command_line& line, const setting_option& option);

// The row of the setting named name ("device").
const setting_option& setting_named(const char* name);

// A whole number from 1 to most, in digits alone, into *value; false, *value
// unchanged, for anything else.
bool parse_count(const char* text, long most, long* value);
