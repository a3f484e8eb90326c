// hzplot --help: what the program does and takes, for people.
#pragma once

#include <cstdio>

// Writes the help page to out: synopsis, switches, every option with its
// variable and default, the exit statuses and examples.
void write_help_page(FILE* out);
