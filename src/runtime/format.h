// format.h: the one small formatter (%s %c %d %u %02d %%) behind every console line, file and buffer.
#pragma once

#include <stdarg.h>

#include "runtime/message.h"

// Where formatted bytes go: streams and bounded buffers each supply one.
struct FormatSink {
    void (*put)(FormatSink* sink, const char* bytes, unsigned count);
};

void format_to(FormatSink* sink, const char* format, va_list args);

// Formats into cap bytes. False (and dst left empty) when the result does
// not fit: a path or command line is never cut silently.
// The format is packed (runtime/message.h) or plain.
bool text_vformat(char* dst, unsigned cap, const char* format, va_list args);
bool text_format_raw(char* dst, unsigned cap, const char* format, ...);

// The capacity of a char array; a pointer does not compile.
template <unsigned N>
constexpr unsigned text_capacity(char (&)[N]) { return N; }

// text_format(buffer, format, ...): the capacity comes from the buffer's
// type; the literal format is packed, and g++ still checks it against its
// arguments.
#define text_format(dst, format, ...)          \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), \
     text_format_raw((dst), text_capacity(dst), MESSAGE(format), ##__VA_ARGS__))
