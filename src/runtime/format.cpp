// format.cpp: a printf subset that knows only the conversions this program uses.
#include "runtime/format.h"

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
// The words as the formatter reads them: one after another, the last byte
// of each with bit 7 set, so that no byte is spent between them.
constexpr unsigned WORD_BYTES = unsigned(sizeof message_words) - 1 - message_index.count;
struct WordBytes {
    char bytes[WORD_BYTES];
};
constexpr WordBytes word_bytes() {
    WordBytes w{};
    unsigned n = 0;
    for (unsigned k = 0; k < message_index.count; ++k) {
        for (unsigned i = 0; i < message_index.length[k]; ++i) w.bytes[n++] = message_words[message_index.start[k] + i];
        w.bytes[n - 1] = char(w.bytes[n - 1] | 0x80);
    }
    return w;
}
constexpr WordBytes words = word_bytes();

bool ends_word(char c) { return static_cast<unsigned char>(c) & 0x80; }

// Writes the word that a code stands for.
void put_word(FormatSink* sink, char code) {
    const char* w = words.bytes;
    for (unsigned k = static_cast<unsigned char>(code) - MESSAGE_FIRST_CODE; k; --k)
        while (!ends_word(*w++)) {}
    const char* last = w;
    while (!ends_word(*last)) ++last;
    sink->put(sink, w, unsigned(last - w));
    const char end = char(*last & 0x7F);
    sink->put(sink, &end, 1);
}
}  // namespace

void format_to(FormatSink* sink, const char* format, va_list args) {
    const char* run = format;  // literal text not yet written
    for (const char* p = format;; ++p) {
        if (*p && *p != '%' && !message_is_code(*p)) continue;
        if (p > run) sink->put(sink, run, unsigned(p - run));
        if (!*p) return;
        if (message_is_code(*p)) {
            put_word(sink, *p);
            run = p + 1;
            continue;
        }
        ++p;
        char pad = ' ';
        unsigned width = 0;
        if (*p == '0') pad = '0', ++p;
        while (*p >= '0' && *p <= '9') width = width * 10 + unsigned(*p++ - '0');
        run = p + 1;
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
            // written as it stands (its last two characters): either way they
            // go out with the literal text after them.
            run = *p == '%' ? p : p - 1;
            continue;
        }
        sink->put(sink, text, count);
    }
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
}  // namespace

bool text_vformat(char* dst, unsigned cap, const char* format, va_list args) {
    BufferSink sink = {{buffer_put}, dst, cap, 0, false};
    format_to(&sink.base, format, args);
    if (sink.overflow) {
        dst[0] = 0;
        return false;
    }
    dst[sink.used] = 0;
    return true;
}

bool text_format_raw(char* dst, unsigned cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = text_vformat(dst, cap, format, args);
    va_end(args);
    return ok;
}
