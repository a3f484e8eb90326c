// Notes of the program's own on the error stream, each headed by its name.
#pragma once

// Writes "hzplot: ", the text printf makes of format, and a line end.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);
