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
// The packed words in the order of their codes, one after another, and how
// many words there are of each length: the words of one length follow
// those of the lengths below it.
struct Words {
    char bytes[message_table.size];
    unsigned char of_length[message_table.longest + 1];
};
constexpr Words words_by_code() {
    Words w{};
    unsigned at = 0;
    for (unsigned code = MESSAGE_FIRST_CODE; code < MESSAGE_FIRST_CODE + message_table.count; ++code)
        for (unsigned k = 0; k < message_table.count; ++k) {
            if (message_table.code[k] != code) continue;
            for (unsigned i = 0; i < message_table.length[k]; ++i)
                w.bytes[at++] = message_table.bytes[message_table.start[k] + i];
            ++w.of_length[message_table.length[k]];
        }
    return w;
}
constexpr Words words = words_by_code();

// Writes the text at p up to its end or its first '%', each code as the
// word it stands for, and within that word the words its own codes stand
// for (a word holds no '%'). at and end hold where each text being written
// goes on and where it ends (the text itself: at its NUL or '%'). Returns
// where the text stopped.
const char* put_text(FormatSink* sink, const char* p) {
    const char* at[message_table.depth + 1];
    const char* end[message_table.depth + 1];
    unsigned depth = 0;
    const char* w = p;
    const char* stop = nullptr;
    for (;;) {
        const char* run = w;
        while (w != stop && *w && *w != '%' && !message_is_code(*w)) ++w;
        if (w > run) sink->put(sink, run, unsigned(w - run));
        if (w != stop && message_is_code(*w)) {
            at[depth] = w + 1;
            end[depth++] = stop;
            unsigned k = static_cast<unsigned char>(*w) - MESSAGE_FIRST_CODE;
            unsigned length = 1;
            w = words.bytes;
            for (; k >= words.of_length[length]; ++length) {
                k -= words.of_length[length];
                w += words.of_length[length] * length;
            }
            w += k * length;
            stop = w + length;
        } else if (depth) {
            w = at[--depth];
            stop = end[depth];
        } else {
            return w;
        }
    }
}
}  // namespace

void format_to(FormatSink* sink, const char* format, va_list args) {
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
