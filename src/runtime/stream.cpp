// stream.cpp: DOS text-mode streams over the platform's raw handles.
#include "runtime/stream.h"

#include "platform/platform.h"
#include "runtime/text.h"

namespace {
// Blocks live apart from the streams so that the standard streams, which
// start with handles 1 and 2, cost only a few bytes of the program image.
// Standard output is written out before every outside command and no file
// is read or written across one, so the blocks are transient.
char in_byte[1];
OS_TRANSIENT char out_block[STREAM_BLOCK];
OS_TRANSIENT char file_blocks[STREAM_FILES][STREAM_READ_BLOCK];
Stream standard_in = {OS_STDIN, false, false, false, false, 0, 0, in_byte, 0, 0, false};
Stream standard_out = {OS_STDOUT, true, false, false, false, 0, 0, out_block, 0, 0, false};
Stream standard_err = {OS_STDERR, true, false, false, false, 0, 0, nullptr, 0, 0, false};
Stream files[STREAM_FILES];
bool files_ready = false;
bool out_mode_known = false;

Stream* take_file_stream(int handle, bool writing) {
    if (!files_ready) {
        for (unsigned i = 0; i < STREAM_FILES; ++i) {
            files[i].handle = -1;
            files[i].buffer = file_blocks[i];
        }
        files_ready = true;
    }
    for (Stream& f : files) {
        if (f.handle >= 0) continue;
        f.handle = handle;
        f.writing = writing;
        f.buffered = true;
        f.at_end = f.failed = false;
        f.start = f.fill = 0;
        f.offset = 0;
        return &f;
    }
    os_close(handle);
    stream_last_error = OS_ERR_TOO_MANY_FILES;
    return nullptr;
}

Stream* wrap(int handle, bool writing) {
    if (handle < 0) {
        stream_last_error = -handle;
        return nullptr;
    }
    return take_file_stream(handle, writing);
}

void raw_write(Stream* s, const char* bytes, unsigned count) {
    while (count) {
        int n = os_write(s->handle, bytes, count);
        if (n <= 0) {
            s->failed = true;
            return;
        }
        bytes += n;
        count -= unsigned(n);
    }
}

bool flush_buffer(Stream* s) {
    if (s->writing && s->fill) {
        raw_write(s, s->buffer, s->fill);
        s->fill = 0;
    }
    return !s->failed;
}

void put(Stream* s, const char* bytes, unsigned count) {
    if (s == stream_out && !out_mode_known) {
        s->buffered = !os_is_console(OS_STDOUT);
        out_mode_known = true;
    }
    if (!s->buffered) {
        raw_write(s, bytes, count);
        return;
    }
    while (count) {
        unsigned room = STREAM_BLOCK - s->fill;
        unsigned n = count < room ? count : room;
        for (unsigned i = 0; i < n; ++i) s->buffer[s->fill + i] = bytes[i];
        s->fill += n;
        bytes += n;
        count -= n;
        if (s->fill == STREAM_BLOCK) flush_buffer(s);
    }
}

// Refills the read buffer; false at the end. Standard input is read one
// byte at a time so that nothing typed ahead is kept from os_read_key.
bool refill(Stream* s) {
    if (s->at_end) return false;
    unsigned want = (s == stream_in) ? 1u : unsigned(STREAM_READ_BLOCK);
    int n = os_read(s->handle, s->buffer, want);
    s->offset += int32_t(s->fill);  // the block follows the one before it
    s->start = s->fill = 0;
    if (n <= 0) {
        if (n < 0) s->failed = true;
        s->at_end = true;
        return false;
    }
    s->fill = unsigned(n);
    return true;
}

// Enter at a console: a one-byte read gets a carriage return alone in
// DOSBox, a carriage return and then a line feed on a DOS that sends both.
// Either way the carriage return ends the typed line, and a line feed right
// after it is the same Enter, not the start of the next answer. Redirected
// input stays a file: its carriage returns are dropped.
bool enter_ended_line = false;

// The next byte of text, or -1 at the end. Carriage returns never come out,
// but one typed at the console comes out as the line feed.
int next_char(Stream* s) {
    for (;;) {
        if (s->start >= s->fill && !refill(s)) return -1;
        char c = s->buffer[s->start++];
        const bool after_enter = enter_ended_line;
        enter_ended_line = false;
        if (c == '\n' && after_enter) continue;
        if (c == '\r') {
            if (!os_is_console(s->handle)) continue;
            enter_ended_line = true;
            c = '\n';
        }
        if (c == CTRL_Z) {
            s->at_end = true;
            s->start = s->fill = 0;
            return -1;
        }
        return (unsigned char)c;
    }
}

// Whether a byte read needs a look of its own: a line feed ends a piece,
// a carriage return is dropped, a Ctrl-Z ends the file.
inline bool is_text_control(char c) { return c == '\n' || c == '\r' || c == CTRL_Z; }

// Copies the bytes of src up to the first text control byte, at most n,
// upper-cased when asked, and returns how many.
unsigned copy_ordinary(char* dst, const char* src, unsigned n, bool upper) {
    unsigned i = 0;
    for (; i < n && !is_text_control(src[i]); ++i) dst[i] = upper ? text_upper(src[i]) : src[i];
    return i;
}

struct StreamSink {
    FormatSink base;
    Stream* stream;
};

void sink_put(FormatSink* sink, const char* bytes, unsigned count) {
    stream_write(reinterpret_cast<StreamSink*>(sink)->stream, bytes, count);
}
}  // namespace

Stream* const stream_in = &standard_in;
Stream* const stream_out = &standard_out;
Stream* const stream_err = &standard_err;
int stream_last_error = 0;

Stream stream_over(char* block, unsigned start, unsigned end, int32_t offset) {
    // Nothing is read behind the block: its end is the end.
    return Stream{-1, false, true, true, false, start, end, block, offset, 0, false};
}

Stream* stream_open_read(const char* path) { return wrap(os_open_read(path), false); }

Stream* stream_create(const char* path) { return wrap(os_create(path), true); }

Stream* stream_open_append(const char* path) {
    int handle = os_open_write(path);
    if (handle >= 0) {
        int32_t end = os_seek(handle, 0, OS_SEEK_END);
        if (end < 0) {
            os_close(handle);
            handle = int(end);
        }
    }
    return wrap(handle, true);
}

// Ordinary bytes are copied from the block in runs, with the stream's
// place held in locals: the text read is the same as next_char's.
unsigned stream_read_piece(Stream* s, char* buffer, unsigned cap, bool upper) {
    unsigned n = 0;
    while (n + 1 < cap) {
        if (s->start >= s->fill && !refill(s)) break;
        const char* from = s->buffer + s->start;
        unsigned run = s->fill - s->start;
        if (run > cap - 1 - n) run = cap - 1 - n;
        const unsigned i = copy_ordinary(buffer + n, from, run, upper);
        n += i;
        s->start += i;
        if (i == run) continue;
        s->start++;
        const char c = from[i];
        if (c == '\r') {
            // The usual line end, a carriage return and a line feed, in one step.
            if (s->start < s->fill && s->buffer[s->start] == '\n') {
                s->start++;
                buffer[n++] = '\n';
                break;
            }
            continue;
        }
        if (c == CTRL_Z) {
            s->at_end = true;
            s->start = s->fill = 0;
            break;
        }
        buffer[n++] = c;  // the line feed ends the piece
        break;
    }
    buffer[n] = 0;
    return n;
}

bool stream_seek(Stream* s, int32_t offset) {
    s->start = s->fill = 0;
    s->offset = offset;
    s->at_end = false;
    return os_seek(s->handle, offset, OS_SEEK_SET) == offset;
}

// A console that hands the typed line over byte by byte (DOSBox does) gives
// a Backspace as the byte 08h, which it has echoed as a step back: the
// last character typed is taken back here, and blanked on the screen (a
// line that has once run past the buffer stays too long). DOS's own line
// input has edited the line before any byte comes, and in a file 08h is a
// character as any other.
LineResult stream_read_line(Stream* s, char* buffer, unsigned cap) {
    unsigned n = 0;
    int c = next_char(s);
    LineResult result = c < 0 ? LINE_END : LINE_OK;
    for (; c >= 0 && c != '\n'; c = next_char(s)) {
        if (c == BACKSPACE && os_is_console(s->handle)) {
            if (n) {
                --n;
                stream_write(stream_err, " \b", 2);
            }
        } else if (n + 1 < cap) {
            buffer[n++] = char(c);
        } else {
            result = LINE_TOO_LONG;
        }
    }
    if (s == stream_in && os_break_seen()) result = LINE_BREAK;
    // The Enter that ended a typed line has taken the screen to a new line
    // (the programs read lines only from standard input).
    stream_out->column = stream_err->column = 0;
    buffer[result == LINE_OK ? n : 0] = 0;
    return result;
}

void stream_write(Stream* s, const char* bytes, unsigned count) {
    if (!s || s->handle < 0) return;
    unsigned run = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (bytes[i] != '\n') continue;
        put(s, bytes + run, i - run);
        put(s, "\r\n", 2);
        run = i + 1;
        s->column = 0;
    }
    put(s, bytes + run, count - run);
    s->column += count - run;
}

void stream_print(Stream* s, const char* text) { stream_write(s, text, text_length(text)); }

void stream_vprintf(Stream* s, const char* format, va_list args) {
    StreamSink sink = {{sink_put}, s};
    if (s->fitted) {
        format_wrapped(&sink.base, s->column, format, args);
    } else {
        format_to(&sink.base, format, args);
    }
}

void stream_printf_packed(Stream* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(s, format, args);
    va_end(args);
}

bool stream_close(Stream* s) {
    if (!s || s->handle < 0 || s == stream_in || s == stream_out || s == stream_err) return true;
    bool ok = flush_buffer(s);
    // DOS may write a file's last sectors and its directory entry only now.
    if (os_close(s->handle) < 0) ok = false;
    s->handle = -1;
    return ok;
}

void stream_flush_all() {
    flush_buffer(stream_out);
    if (!files_ready) return;
    for (Stream& f : files)
        if (f.handle >= 0) flush_buffer(&f);
}

void stream_close_files() {
    if (!files_ready) return;
    for (Stream& f : files) stream_close(&f);
}
