// walk.cpp: the block walk that the lookup and the numbering scan share (see walk.h).
#include "namesfile/walk.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// The walk reads the file itself, in blocks bigger than a stream's (DOS
// charges for each read; the host for each system call), and a line is read
// again through the stream, the block read anew behind it. On DOS the block
// is the line buffer itself, which the pieces then fill; the host has a
// block of its own, so a line wholly in it is read again as pieces straight
// from the block, and the walk goes on behind that line.
#ifdef ONBNAME_READ_BLOCK
enum : unsigned { BLOCK_SIZE = ONBNAME_READ_BLOCK };
char own_block[BLOCK_SIZE];
char* const block = own_block;
constexpr bool BLOCK_OF_ITS_OWN = true;
#else
enum : unsigned { BLOCK_SIZE = LINE_BUFFER_SIZE };
char* const block = line_buffer;
constexpr bool BLOCK_OF_ITS_OWN = false;
#endif

struct Walk {
    Stream* db;
    WalkReader* reader;
    NamesfileDataEnd* end;  // where the data ends, when asked for
    int32_t position;       // where the file stands; -1: unknown
    int32_t base;           // the file offset of the block's first byte
    char last;              // the byte before the block: a line starts there after a line feed
};

// The block of the file from offset on: the bytes read, 0 at the end, -1
// when the read fails.
int read_block(Walk& w, int32_t offset) {
    if (w.position != offset && os_seek(stream_handle(w.db), offset, OS_SEEK_SET) != offset) return -1;
    const int n = os_read(stream_handle(w.db), block, BLOCK_SIZE);
    w.position = n < 0 ? -1 : offset + n;
    return n < 0 ? -1 : n;
}

// Where the line that holds the byte at offset starts, read back from there
// a block at a time (the walk keeps no track of lines as it goes). -1 when
// a read fails.
int32_t line_start_before(Walk& w, int32_t offset) {
    for (int32_t to = offset; to > 0;) {
        const int32_t from = to > int32_t(BLOCK_SIZE) ? to - int32_t(BLOCK_SIZE) : 0;
        if (read_block(w, from) < to - from) return -1;
        for (const char* lf = block + (to - from); lf > block; --lf)
            if (lf[-1] == '\n') return from + int32_t(lf - block);
        to = from;
    }
    return 0;
}

// The first place from scan on, before end, where the reader's pair stands
// and is worth a second look; null when none is.
__attribute__((noinline)) const char* next_hit(const Walk& w, const char* scan, const char* end) {
    const WalkReader& r = *w.reader;
    for (const char* h = scan;; ++h) {
        h = os_find_pair(h, unsigned(end - h), r.pair[0], r.pair[1]);
        if (!h || r.worth_reading(&r, h, block, end)) return h;
    }
}

// What reading a hit's line from the file again left to do.
enum Next { WALK_ON, WALK_DONE, WALK_FAILED };

// The data ended inside a line read again from the file.
Next ended_inside_line(Walk& w) {
    if (!w.end) return WALK_DONE;
    *w.end = namesfile_data_end(stream_handle(w.db));
    return w.end->read_failed ? WALK_FAILED : WALK_DONE;
}

// Reads the line of the hit at h (which starts at from, in the block) again
// from the file, through the stream; on WALK_ON the walk goes on behind it.
Next read_line_from_file(Walk& w, const char* from) {
    int32_t start = w.base + int32_t(from - block);
    if (from == block && w.last != '\n') start = line_start_before(w, w.base);
    if (start < 0 || !stream_seek(w.db, start)) return WALK_FAILED;
    const bool done = w.reader->read_line(w.reader, w.db, start);
    w.position = -1;
    if (done) return WALK_DONE;
    if (stream_failed(w.db)) return WALK_FAILED;
    if (stream_at_end(w.db)) return ended_inside_line(w);
    w.base = stream_tell(w.db);
    w.last = '\n';
    return WALK_ON;
}

// The hits of one block of n bytes: false when the walk is over (*result
// says how), true when it goes on with the block after this one.
bool walk_block(Walk& w, int n, bool* result) {
    // The data ends at the first Ctrl-Z, or with the file.
    const char* z = os_find_byte(block, unsigned(n), CTRL_Z);
    const char* const end = z ? z : block + n;
    for (const char* scan = block; const char* h = next_hit(w, scan, end);) {
        const char* from = h;
        while (from > block && from[-1] != '\n') --from;
        const char* lf = os_find_byte(h, unsigned(end - h), '\n');
        if (BLOCK_OF_ITS_OWN && lf && (from > block || w.last == '\n')) {
            // The whole line is in the block: its pieces come from there.
            Stream line = stream_over(block, unsigned(from - block), unsigned(lf + 1 - block), w.base);
            if (w.reader->read_line(w.reader, &line, w.base + int32_t(from - block))) return *result = true, false;
            scan = lf + 1;
            continue;
        }
        const Next next = read_line_from_file(w, from);
        if (next != WALK_ON) return *result = next == WALK_DONE, false;
        return true;
    }
    if (z || !n) {
        // The data ends in this block: where, and what stands behind it, is
        // read from its start again.
        if (w.end) *w.end = namesfile_data_end_from(stream_handle(w.db), w.base, w.last);
        *result = !w.end || !w.end->read_failed;
        return false;
    }
    w.last = block[n - 1];
    w.base += int32_t(n);
    return true;
}
}  // namespace

bool namesfile_walk(Stream* db, WalkReader* reader, NamesfileDataEnd* end) {
    // An empty file needs no break.
    Walk w = {db, reader, end, -1, 0, '\n'};
    for (;;) {
        const int n = read_block(w, w.base);
        if (n < 0) return false;
        bool result;
        if (!walk_block(w, n, &result)) return result;
    }
}
