// format.cpp: a printf subset that knows only the conversions this program uses.
#include "runtime/format.h"

#include "runtime/text.h"

static void put_number(FormatSink* sink, unsigned value, bool negative, unsigned width, char pad) {
    char digits[12];
    unsigned n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    unsigned length = n + (negative ? 1 : 0);
    if (negative && pad == '0') sink->put(sink, "-", 1);
    for (; length < width; ++length) sink->put(sink, &pad, 1);
    if (negative && pad != '0') sink->put(sink, "-", 1);
    while (n) sink->put(sink, &digits[--n], 1);
}

void format_to(FormatSink* sink, const char* format, va_list args) {
    const char* run = format;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p > run) sink->put(sink, run, unsigned(p - run));
        ++p;
        char pad = ' ';
        unsigned width = 0;
        if (*p == '0') pad = '0', ++p;
        while (*p >= '0' && *p <= '9') width = width * 10 + unsigned(*p++ - '0');
        switch (*p) {
        case 's': {
            const char* s = va_arg(args, const char*);
            sink->put(sink, s, text_length(s));
            break;
        }
        case 'c': {
            char c = char(va_arg(args, int));
            sink->put(sink, &c, 1);
            break;
        }
        case 'd': {
            int v = va_arg(args, int);
            unsigned magnitude = v < 0 ? 0u - unsigned(v) : unsigned(v);
            put_number(sink, magnitude, v < 0, width, pad);
            break;
        }
        case 'u':
            put_number(sink, va_arg(args, unsigned), false, width, pad);
            break;
        case '%':
            sink->put(sink, "%", 1);
            break;
        default:  // not a conversion this program uses: written as it stands
            if (!*p) return;
            sink->put(sink, p - 1, 2);
            break;
        }
        run = p + 1;
    }
    if (*run) sink->put(sink, run, text_length(run));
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
