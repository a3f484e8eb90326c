// Text from the user or a file, made fit to stand in a message: a control
// byte in it would act on the terminal that shows the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Printable ASCII as it is; any other byte, '"' and '\\' as \xHH. Writes at
// most 4 bytes to out, without a terminator, and returns how many.
size_t escape_byte(unsigned char c, char* out);

// Every byte of text as escape_byte gives it.
std::string escaped(std::string_view text);
