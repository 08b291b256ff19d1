// format.cpp: a printf subset that knows only the conversions this program uses.
#include "runtime/format.h"

#include "platform/platform.h"
#include "runtime/message.h"
#include "runtime/text.h"

// The sign and digits go out in one piece; '0' pads between them, ' ' before.
static void put_number(FormatSink* sink, unsigned value, bool negative, unsigned width, char pad) {
    char digits[12];
    char* const end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative) *--p = '-';
    unsigned length = unsigned(end - p);
    if (negative && pad == '0') sink->put(sink, p++, 1);
    for (; length < width; ++length) sink->put(sink, &pad, 1);
    sink->put(sink, p, unsigned(end - p));
}

namespace {
// The packed words as the formatter reads them: each ending with a NUL,
// and where each begins, so that a code finds its word in one step.
struct Words {
    unsigned short start[message_table.count];
    char bytes[message_table.size + message_table.count];
};
constexpr Words words_with_ends() {
    Words w{};
    unsigned at = 0;
    for (unsigned k = 0; k < message_table.count; ++k) {
        w.start[k] = static_cast<unsigned short>(at);
        for (unsigned i = 0; i < message_table.length[k]; ++i)
            w.bytes[at++] = message_table.bytes[message_table.start[k] + i];
        w.bytes[at++] = 0;
    }
    return w;
}
constexpr Words words = words_with_ends();

// Writes the text at p up to its end or its first '%', each code as the
// word it stands for, and within that word the words its own codes stand
// for (a word holds no '%'): open holds where each text being written goes
// on. Returns where the text stopped.
const char* put_text(FormatSink* sink, const char* p) {
    const char* open[message_table.depth + 1];
    unsigned depth = 0;
    const char* w = p;
    for (;;) {
        const char* run = w;
        while (*w && *w != '%' && !message_is_code(*w)) ++w;
        if (w > run) sink->put(sink, run, unsigned(w - run));
        if (message_is_code(*w)) {
            open[depth++] = w + 1;
            w = words.bytes + words.start[static_cast<unsigned char>(*w) - MESSAGE_FIRST_CODE];
        } else if (depth) {
            w = open[--depth];
        } else {
            return w;
        }
    }
}
}  // namespace

void format_to(FormatSink* sink, const char* format, va_list args) {
    if (*format == FORMAT_VERBATIM[0]) ++format;
    for (const char* p = format;; ++p) {
        p = put_text(sink, p);
        if (!*p) return;
        ++p;
        char pad = ' ';
        unsigned width = 0;
        if (*p == '0') pad = '0', ++p;
        while (*p >= '0' && *p <= '9') width = width * 10 + unsigned(*p++ - '0');
        const char* text = p;
        unsigned count = 1;
        char c;
        switch (*p) {
        case 's':
            text = va_arg(args, const char*);
            count = text_length(text);
            break;
        case 'c':
            c = char(va_arg(args, int));
            text = &c;
            break;
        case 'd': {
            int v = va_arg(args, int);
            put_number(sink, v < 0 ? 0u - unsigned(v) : unsigned(v), v < 0, width, pad);
            continue;
        }
        case 'u':
            put_number(sink, va_arg(args, unsigned), false, width, pad);
            continue;
        case 0:  // a lone '%' at the end is dropped
            return;
        default:
            // "%%" is a '%', and a conversion this program does not use is
            // written as it stands (its last two characters).
            if (*p != '%') --text, ++count;
            break;
        }
        sink->put(sink, text, count);
    }
}

namespace {
// A word is held back until its end shows whether it fits on the line; the
// blanks before it wait with it, as a line break may take their place.
struct WrapSink {
    FormatSink base;
    FormatSink* to;
    unsigned column;  // of the next byte written out
    unsigned blanks;  // waiting before the word
    unsigned length;  // of the word held
    char word[FORMAT_WIDTH];
};

void fit_out(WrapSink* w, const char* bytes, unsigned count) {
    w->to->put(w->to, bytes, count);
    w->column += count;
}

// Writes the waiting blanks and the word held, or a line feed in place of
// the blanks when the word would pass the last column (at a line's start
// it never would).
void fit_word(WrapSink* w) {
    if (w->column && w->column + w->blanks + w->length > FORMAT_WIDTH) {
        w->to->put(w->to, "\n", 1);
        w->column = w->blanks = 0;
    }
    for (; w->blanks; --w->blanks) fit_out(w, " ", 1);
    fit_out(w, w->word, w->length);
    w->length = 0;
}

void fit_put(FormatSink* sink, const char* bytes, unsigned count) {
    WrapSink* w = reinterpret_cast<WrapSink*>(sink);
    for (unsigned i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == ' ' || c == '\n') {
            if (w->length) fit_word(w);
            if (c == ' ') {
                ++w->blanks;
                continue;
            }
            if (w->column + w->blanks <= FORMAT_WIDTH) fit_word(w);  // blanks that end a line, where they fit
            w->blanks = 0;
            fit_out(w, "\n", 1);
            w->column = 0;
        } else {
            if (w->length == FORMAT_WIDTH) fit_word(w);  // a word longer than a line: a line of it at a time
            w->word[w->length++] = c;
        }
    }
}
}  // namespace

unsigned format_wrapped(FormatSink* sink, unsigned column, const char* format, va_list args) {
    if (*format == FORMAT_VERBATIM[0]) {
        format_to(sink, format, args);
        return column;
    }
    // One message is formed at a time; its word waits here, off the stack.
    static OS_TRANSIENT WrapSink w;
    w = {{fit_put}, sink, column, 0, 0, {}};
    format_to(&w.base, format, args);
    // The next text may go on with a word: blanks that do not fit end the line.
    if (w.length || w.blanks) fit_word(&w);
    return w.column;
}

namespace {
struct BufferSink {
    FormatSink base;
    char* dst;
    unsigned cap;
    unsigned used;
    bool overflow;
};

void buffer_put(FormatSink* sink, const char* bytes, unsigned count) {
    BufferSink* b = reinterpret_cast<BufferSink*>(sink);
    if (b->overflow || count >= b->cap - b->used) {
        b->overflow = true;
        return;
    }
    for (unsigned i = 0; i < count; ++i) b->dst[b->used + i] = bytes[i];
    b->used += count;
}

// Formats into dst, broken between words when wrapped: the column where
// it ends, or -1 when it does not fit.
int buffer_format(char* dst, unsigned cap, const char* format, va_list args, bool wrapped) {
    BufferSink sink = {{buffer_put}, dst, cap, 0, false};
    int column = 0;
    if (wrapped) {
        column = int(format_wrapped(&sink.base, 0, format, args));
    } else {
        format_to(&sink.base, format, args);
    }
    if (sink.overflow) column = -1, sink.used = 0;
    dst[sink.used] = 0;
    return column;
}
}  // namespace

bool text_vformat(char* dst, unsigned cap, const char* format, va_list args) {
    return buffer_format(dst, cap, format, args, false) >= 0;
}

int text_format_wrapped_raw(char* dst, unsigned cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int column = buffer_format(dst, cap, format, args, true);
    va_end(args);
    return column;
}

bool text_format_raw(char* dst, unsigned cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = text_vformat(dst, cap, format, args);
    va_end(args);
    return ok;
}
