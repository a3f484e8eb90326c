/*
 * Builds one line on stderr from message_head, the formatted text and a newline, so format needs
 * none.
 */
#include "core/say.h"

#include <cstdarg>
#include <cstdio>

#include "core/result.h"

void say(const char* format, ...) {
    std::fputs(message_head, stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}
