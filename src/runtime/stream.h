// stream.h: DOS text-mode streams over raw handles, the same bytes on both targets.
//
// Reading drops every carriage return and ends the file at a Ctrl-Z; writing
// turns a line feed into carriage return and line feed. Standard error is
// unbuffered; standard output is unbuffered on a console and buffered in
// 512-byte blocks when redirected; files are buffered. Standard input is
// read a byte at a time, so line reads and single keys can share it.
#pragma once

#include <stdint.h>

#include "runtime/format.h"
#include "runtime/message.h"

enum : unsigned { STREAM_BLOCK = 512, STREAM_FILES = 2 };

// How many bytes one read of a file asks for. DOS reads 512-byte blocks,
// where every byte of memory counts; the host build asks for more at a
// time (ONBNAME_READ_BLOCK), as the system call, not the copy, is its cost.
#ifdef ONBNAME_READ_BLOCK
enum : unsigned { STREAM_READ_BLOCK = ONBNAME_READ_BLOCK };
#else
enum : unsigned { STREAM_READ_BLOCK = STREAM_BLOCK };
#endif
static_assert(unsigned(STREAM_READ_BLOCK) >= unsigned(STREAM_BLOCK), "a stream's buffer holds one write block");

struct Stream {
    int handle;        // -1 while closed
    bool writing;
    bool buffered;
    bool at_end;       // reading: the end of the file or a Ctrl-Z was met; nothing more is read into the buffer
    bool failed;       // a read failed, or a write failed or was short
    unsigned start;    // reading: next byte in buffer
    unsigned fill;     // bytes in buffer
    char* buffer;      // STREAM_BLOCK bytes (a file's: STREAM_READ_BLOCK); standard input has one, standard error none
    int32_t offset;    // reading a file: the file offset of buffer[0]
    unsigned column;   // writing: the bytes written since the last line feed
    bool fitted;       // messages formatted to the stream are broken to fit the screen
};

extern Stream* const stream_in;
extern Stream* const stream_out;
extern Stream* const stream_err;

// The error code (positive, DOS numbering) of the last open that failed.
extern int stream_last_error;

// A stream that reads the bytes [start, end) of a block that holds the file
// from offset on, as a file stream would read them there; it never reads
// the file, so its end is the block's.
Stream stream_over(char* block, unsigned start, unsigned end, int32_t offset);

// What a reader asks of a stream after reading.
inline bool stream_failed(const Stream* s) { return s->failed; }
// The raw handle under a file stream, for readers that read blocks themselves.
inline int stream_handle(const Stream* s) { return s->handle; }

// Null when the file cannot be opened, or when every file stream is in use.
Stream* stream_open_read(const char* path);
Stream* stream_create(const char* path);
// Opens an existing file for writing at its end.
Stream* stream_open_append(const char* path);

// Reads one piece: at most cap-1 characters, up to and including a line
// feed; carriage returns are dropped. Returns its length; 0 at the end.
// With upper set, a..z come out as A..Z, as the names database readers
// want every piece.
unsigned stream_read_piece(Stream* s, char* buffer, unsigned cap, bool upper = false);
template <unsigned N>
unsigned stream_read_piece(Stream* s, char (&buffer)[N]) {
    return stream_read_piece(s, buffer, N);
}
template <unsigned N>
unsigned stream_read_piece_upper(Stream* s, char (&buffer)[N]) {
    return stream_read_piece(s, buffer, N, true);
}

// Reads one typed line: the characters up to the first line feed, which is
// not stored; the end of the input also ends it. At a console a carriage
// return (Enter) ends it too, and a line feed right after that Enter is
// not the next line's. The whole line is always consumed. On standard
// input a break (os_break_seen) ends the wait: LINE_BREAK, and the buffer
// is empty whatever was typed before it.
enum LineResult { LINE_OK, LINE_TOO_LONG, LINE_END, LINE_BREAK };
LineResult stream_read_line(Stream* s, char* buffer, unsigned cap);
template <unsigned N>
LineResult stream_read_line(Stream* s, char (&buffer)[N]) {
    return stream_read_line(s, buffer, N);
}

// The file offset of the next byte not taken, and a move of the stream
// there (what is read ahead is dropped; false when the system refuses).
inline int32_t stream_tell(const Stream* s) { return s->offset + int32_t(s->start); }
bool stream_seek(Stream* s, int32_t offset);

void stream_write(Stream* s, const char* bytes, unsigned count);
void stream_print(Stream* s, const char* text);
// The format is a literal, packed at compile time (runtime/message.h) and
// checked against the arguments. On a stream marked fitted (a program sets
// it on its standard streams) a message is broken between words to fit the
// screen (format_wrapped), from the column the stream has reached; a format
// that begins with FORMAT_VERBATIM goes out as it stands.
#define stream_printf(stream, format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), stream_printf_packed((stream), MESSAGE(format), ##__VA_ARGS__))
void stream_printf_packed(Stream* s, const char* format, ...);
// format: packed or plain.
void stream_vprintf(Stream* s, const char* format, va_list args);

// Writes out what is buffered and closes the file. Closing a closed stream
// does nothing. False when some write failed or was short since the stream
// was opened, or the close failed.
bool stream_close(Stream* s);
// Flushes standard output and every open file: before any outside command.
void stream_flush_all();
// Closes every file stream; the standard streams stay.
void stream_close_files();
