// screen.cpp: the checker's standard output, broken at blanks to fit a DOS screen of 80 columns.
#include <stdarg.h>

#include "nncheck/nncheck.h"
#include "runtime/stream.h"

namespace {
enum : unsigned {
    SCREEN_WIDTH = 79,  // the 80th column would wrap the line on the screen by itself
    INDENT = 2,         // a finding's further lines
    WORD_ROOM = SCREEN_WIDTH - INDENT,
};

// A word is held back until its end shows whether it fits on the line; one
// longer than any line goes out as it comes, on a line of its own.
struct Wrap {
    FormatSink base;
    unsigned column;
    bool line_has_word;
    bool blank_pending;  // a blank came after the line's last word
    bool spilling;       // the current word is longer than a line
    unsigned word_length;
    char word[WORD_ROOM];
};

bool muted;

void write(const char* bytes, unsigned count) {
    if (!muted) stream_write(stream_out, bytes, count);
}

// Starts a word of length characters: after a blank, or on a new line.
void place(Wrap& w, unsigned length) {
    if (w.line_has_word && w.column + 1 + length > SCREEN_WIDTH) {
        write("\n  ", 1 + INDENT);
        w.column = INDENT;
    } else if (w.blank_pending) {
        write(" ", 1);
        ++w.column;
    }
    w.line_has_word = true;
    w.blank_pending = false;
}

void end_word(Wrap& w) {
    if (w.word_length) {
        place(w, w.word_length);
        write(w.word, w.word_length);
        w.column += w.word_length;
    }
    w.word_length = 0;
    w.spilling = false;
}

void wrap_put(FormatSink* sink, const char* bytes, unsigned count) {
    Wrap& w = *reinterpret_cast<Wrap*>(sink);
    for (unsigned i = 0; i < count; ++i) {
        char c = bytes[i];
        if (c == ' ') {
            end_word(w);
            w.blank_pending = w.line_has_word;
        } else if (c == '\n') {
            end_word(w);
            write("\n", 1);
            w.column = 0;
            w.line_has_word = w.blank_pending = false;
        } else {
            if (c == '\t') c = ' ';
            if (w.spilling) {
                write(&c, 1);
                ++w.column;
                continue;
            }
            if (w.word_length == WORD_ROOM) {
                place(w, WORD_ROOM + 1);
                write(w.word, w.word_length);
                w.column += w.word_length;
                w.word_length = 0;
                w.spilling = true;
                write(&c, 1);
                ++w.column;
                continue;
            }
            w.word[w.word_length++] = c;
        }
    }
}

Wrap wrap = {{wrap_put}, 0, false, false, false, 0, {}};
}  // namespace

void nncheck_printf_packed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_to(&wrap.base, format, args);
    va_end(args);
}

void nncheck_put(const char* text, unsigned length) { wrap_put(&wrap.base, text, length); }

void nncheck_mute(bool mute) { muted = mute; }

void nncheck_wrap_reset() {
    wrap.column = wrap.word_length = 0;
    wrap.line_has_word = wrap.blank_pending = wrap.spilling = false;
}
