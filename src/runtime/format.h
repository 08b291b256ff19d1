// format.h: the one small formatter (%s %c %d %u %02d %%) behind every console line, file and buffer.
#pragma once

#include <stdarg.h>

#include "runtime/message.h"

// Where formatted bytes go: streams and bounded buffers each supply one.
struct FormatSink {
    void (*put)(FormatSink* sink, const char* bytes, unsigned count);
};

// A format that begins with FORMAT_VERBATIM is written as it stands, never
// broken; the mark itself is never written.
void format_to(FormatSink* sink, const char* format, va_list args);

// Messages are broken between words so that no line passes this column:
// the 80th would wrap the line on the screen by itself.
enum : unsigned { FORMAT_WIDTH = 79 };
#define FORMAT_VERBATIM "\x01"

// As format_to, for a message read on the screen, whose output begins at
// column: a blank before a word that would pass FORMAT_WIDTH becomes a line
// feed, and a word longer than a line goes out on lines of its own, a whole
// line of it each.
// Returns the column where it ends. A verbatim format is not broken, and
// gives back the column it began at (a stream counts its own columns).
unsigned format_wrapped(FormatSink* sink, unsigned column, const char* format, va_list args);

// Formats into cap bytes. False (and dst left empty) when the result does
// not fit: a path or command line is never cut silently.
// The format is packed (runtime/message.h) or plain.
bool text_vformat(char* dst, unsigned cap, const char* format, va_list args);
bool text_format_raw(char* dst, unsigned cap, const char* format, ...);
// As text_format_raw, broken between words from column 0 on (format_wrapped):
// a message formed now and written later. The column where it ends, or -1
// (and dst left empty) when it does not fit.
int text_format_wrapped_raw(char* dst, unsigned cap, const char* format, ...);

// The capacity of a char array; a pointer does not compile.
template <unsigned N>
constexpr unsigned text_capacity(char (&)[N]) { return N; }

// text_format(buffer, format, ...): the capacity comes from the buffer's
// type; the literal format is packed, and g++ still checks it against its
// arguments.
#define text_format(dst, format, ...)          \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), \
     text_format_raw((dst), text_capacity(dst), MESSAGE(format), ##__VA_ARGS__))
#define text_format_wrapped(dst, format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__),     \
     text_format_wrapped_raw((dst), text_capacity(dst), MESSAGE(format), ##__VA_ARGS__))
