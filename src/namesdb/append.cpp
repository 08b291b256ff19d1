// append.cpp: a line put at the end of a file that other PCs append to as well, under the guard or without it.
#include "namesdb/append.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

OS_TRANSIENT char entry_line[LOG_WIDTH + 1];

// Ends the line in entry_line: blanks up to width (when it is wider), and
// its own carriage return and line feed. Returns the count of its bytes.
unsigned end_line(unsigned width) {
    unsigned n = text_length(entry_line);
    while (n + 2 < width) entry_line[n++] = ' ';
    entry_line[n++] = '\r';
    entry_line[n++] = '\n';
    return n;
}

// The entry's bytes in entry_line: a line break first when the data does
// not end in one, "name<TAB><TAB>address", then end_line.
unsigned form_entry(bool line_break, const char* name, const char* address, unsigned width) {
    text_format(entry_line, "%s%s\t\t%s", line_break ? "\r\n" : "", name, address);  // always fits
    return end_line(width);
}

// Guarded, no other PC writes: the n bytes of entry_line go in one write
// where the data ended, in place of trailing Ctrl-Z characters, and a write
// that fails half-way is cut back off, as a half line would run into the
// next PC's. True when the line is in the file whole.
bool write_line_guarded(int handle, const NamesfileDataEnd& end, unsigned n) {
    if (end.at < end.size && (os_seek(handle, end.at, OS_SEEK_SET) != end.at || os_truncate_here(handle) < 0))
        return false;
    const int32_t at = os_seek(handle, 0, OS_SEEK_END);
    if (at >= 0 && os_write(handle, entry_line, n) == int(n)) return true;
    if (at >= 0 && os_seek(handle, at, OS_SEEK_SET) == at) os_truncate_here(handle);
    return false;
}

// Reads back the count bytes at at: whether they are still ours (what was
// written there, entry_line unless told), another PC's write covered them,
// or the check cannot be made.
Check read_back(int handle, int32_t at, int count, const char* ours) {
    if (os_seek(handle, at, OS_SEEK_SET) != at || os_read(handle, line_buffer, unsigned(count)) != count)
        return UNCHECKED;
    for (int i = 0; i < count; ++i)
        if (line_buffer[i] != ours[i]) return NOT_OURS;
    return OURS;
}

// Writes count bytes of entry_line at at, in place.
bool write_at(int handle, int32_t at, unsigned count) {
    return os_seek(handle, at, OS_SEEK_SET) == at && os_write(handle, entry_line, count) == int(count);
}

// Blanks the count bytes written at at, a line break kept: a blank line
// counts for nothing, and another PC's line behind it stays.
void blank_at(int handle, int32_t at, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (entry_line[i] != '\r' && entry_line[i] != '\n') entry_line[i] = ' ';
    write_at(handle, at, count);
}

// The wait before an unguarded line is read back: about half a second,
// differing a little from PC to PC (by the address), so that PCs that met
// once do not meet again and again.
unsigned settle;
void settle_by(const char* address) {
    unsigned sum = ENTRY_SETTLE_TICKS;
    for (const char* p = address; *p; ++p) sum += unsigned(*p);
    settle = ENTRY_SETTLE_TICKS + sum % ENTRY_SETTLE_TICKS;
}

namespace {
// The last bytes of every unguarded line, an entry or a log line: 6 of its
// blanks (the longest line has 16) and the line break. No end inside a line
// still landing follows these, but for one 2 bytes into a line with a line
// break first, behind data that ends in 6 blanks and no line break.
enum : unsigned { LINE_TAIL = 8 };

// The line in entry_line without the line break before it, as wide as
// before: it goes at an end that follows a line break already.
void drop_line_break(unsigned n) {
    if (entry_line[0] != '\r') return;
    for (unsigned i = 0; i + 4 < n; ++i) entry_line[i] = entry_line[i + 2];
    entry_line[n - 4] = entry_line[n - 3] = ' ';
}
}  // namespace

// Unguarded, another PC may find the same end of the file and write at the
// same moment. So the line goes at the end of the file as it is when it is
// written (the end the data had when it was read is long gone), and is read
// back once every PC that found that same end has written too: a line
// another PC's covered is written again at the new end. Unguarded lines of
// one file all take one width, at an end the others' writes of that size
// made: two writes fall on the same bytes or apart, so a line is covered
// whole or not at all, and no half line or joined lines come of it.
//
// That holds only at an end where a whole line ends. A server takes a write
// into its cache a page at a time and may tell the file's size in between:
// an end found while another PC's line lands can fall inside that line, and
// a line written there would join that PC's first bytes and stand off the
// others' by as much. So the line goes at once only behind what it ends in
// itself, as every unguarded line does (blanks and the line break);
// behind anything else (the data's own last line, or a line still landing)
// once that end still stands a tick later. Behind another PC's line, the
// line break written before the line when the data's last line had none is
// left out.
//
// Nothing is cut unguarded, as a line another PC added behind ours would go
// with it: a write that a full disk cut short is blanked instead, when no
// other PC's covered it. Writes the n bytes of entry_line so; *at gets
// where they stand, or -1 when the read-back could not be made.
Added write_line_unguarded(int handle, unsigned n, int32_t* at) {
    *at = -1;
    for (unsigned tries = 0; tries < ENTRY_TRIES; ++tries) {
        const int32_t end = os_seek(handle, 0, OS_SEEK_END);
        // What the end follows: the end of an unguarded line, or else (a
        // file shorter than that has none: the seek before its start, or
        // the read there, fails).
        if (read_back(handle, end - LINE_TAIL, LINE_TAIL, entry_line + n - LINE_TAIL) == OURS) {
            drop_line_break(n);
        } else {
            // The handle goes back to the end, where a read that failed may not have left it.
            os_sleep_ticks(1);
            if (os_seek(handle, 0, OS_SEEK_END) != end) continue;
        }
        const int wrote = end < 0 ? -1 : os_write(handle, entry_line, n);
        if (wrote < 0) return WRITE_FAILED;
        os_sleep_ticks(settle);
        // A check that cannot be made leaves what was written as it is.
        const Check check = read_back(handle, end, wrote);
        if (check == NOT_OURS) continue;
        if (wrote != int(n)) {
            if (check == OURS) blank_at(handle, end, unsigned(wrote));
            return WRITE_FAILED;
        }
        if (check == OURS) *at = end;
        return ADDED;
    }
    return COVERED;
}
