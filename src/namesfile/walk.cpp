// walk.cpp: the block walk that the lookup and the numbering scan share (see walk.h), and the end of the data.
#include "namesfile/walk.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned {
    // DOS charges about 1,200 instructions a read call and a tenth a byte:
    // one 32 KiB block reads a 20,000-line file in 16 calls.
    WALK_BLOCK = 32768,
    // The anchor is chosen in a sample of this many bytes of the first block.
    SAMPLE = 1024,
    NOWHERE = ~0u,
};

// What the choice of anchor weighs, in instructions of DOS's search: a byte
// searched (once for each case of a letter), a stop where the anchor's
// character stands, and a second look where its partner stands beside it.
enum : unsigned { STOP_COST = 8, LOOK_COST = 60 };

struct Walk {
    int handle;
    WalkReader* reader;
    char* buf;          // the data; the byte before it may be read too
    unsigned room;
    unsigned fill;      // bytes of data in buf
    unsigned first;     // where the first line in buf starts
    unsigned scan;      // where the search goes on
    int32_t base;       // buf[p] is the file's byte base + p
    unsigned counted;   // the line feeds before here are counted (count_lines)
    unsigned lines;     // how many
    // Where the line of buf[first] starts in the file: carried to the front
    // without its carriage returns, or the rest of a line too long to carry
    // whole from where one of the reader's pieces starts, it may start
    // before buf.
    int32_t first_line;
    // The anchor: the byte searched (each of its cases), its partner b at
    // d (-1, 0 for a text of one character, or 1), and the text's j-th
    // character, where the pair starts.
    bool chosen;
    char cases[2];
    unsigned ncases;
    char b;
    int d;
    unsigned j;
    unsigned next[2];   // for each case: where it stands next, from scan on (NOWHERE: not searched yet)
};

// Anchor k of the reader's pairs: the pair's first character with the
// second behind it (k even), or the second with the first before it.
void set_anchor(Walk& w, unsigned k) {
    const WalkReader* r = w.reader;
    const unsigned j = k / 2 * r->step;
    const int d = r->length < 2 ? 0 : k % 2 ? -1 : 1;
    const char a = r->text[j + (d < 0)];
    w.b = r->text[j + (d > 0)];
    w.d = d;
    w.j = j;
    // A letter is searched in both its cases.
    const char upper = char(a & ~0x20);
    w.ncases = upper >= 'A' && upper <= 'Z' ? 2 : 1;
    w.cases[0] = w.ncases > 1 ? upper : a;
    w.cases[1] = char(a | 0x20);
}

// What searching the n bytes at p for the byte c with its partner costs.
__attribute__((noinline)) unsigned long search_cost(const char* p, unsigned n, char c, const Walk& w) {
    unsigned long cost = n;
    for (const char* const end = p + n; (p = os_find_byte(p, unsigned(end - p), c)); ++p)
        cost += p[w.d] == '\r' || char(p[w.d] | 0x20) == char(w.b | 0x20) ? STOP_COST + LOOK_COST : STOP_COST;
    return cost;
}

// Takes the reader's anchor that costs least in the middle of the n bytes
// at p.
void choose_anchor(Walk& w, const char* p, unsigned n) {
    if (n > SAMPLE) {
        p += (n - SAMPLE) / 2;
        n = SAMPLE;
    }
    --n;  // a partner is read behind each byte
    unsigned long least = ~0ul;
    unsigned best = 0;
    for (unsigned k = 0; k < 2u * w.reader->pairs; ++k) {
        set_anchor(w, k);
        unsigned long cost = 0;
        for (unsigned v = 0; v < w.ncases; ++v) cost += search_cost(p, n, w.cases[v], w);
        if (cost < least) least = cost, best = k;
    }
    set_anchor(w, best);
    w.chosen = true;
}

// The second look of a reader without one of its own: its text stands
// around the pair, and its decimal digits behind. A carriage return before
// the pair would stand among the j bytes before it.
bool text_stands(const WalkReader* r, unsigned j, const char* pair, const char* lo, const char* hi) {
    const char* p = pair - j;
    for (unsigned i = 0; i < unsigned(r->length + r->digits); ++i, ++p) {
        if (p < lo || p >= hi || *p == '\r') return true;
        const char c = text_upper(*p);
        if (i < r->length ? c != text_upper(r->text[i]) : c < '0' || c > '9') return false;
    }
    return true;
}

// The next place from scan on, before end, where the anchor stands with its
// partner: the nearer of its cases, each searched once up to its next place.
// A partner behind the last byte (a line feed, or the end of the data) is
// no partner: the search stops before that byte.
const char* next_place(Walk& w, unsigned end) {
    unsigned nearest = end;
    for (unsigned v = 0; v < w.ncases; ++v) {
        unsigned& next = w.next[v];
        if (next == NOWHERE || next < w.scan) {
            const char* h = os_find_pair(w.buf + w.scan, end - w.scan - (w.d > 0), w.cases[v], w.b, w.d);
            next = h ? unsigned(h - w.buf) : end;
        }
        if (next < nearest) nearest = next;
    }
    return nearest < end ? w.buf + nearest : nullptr;
}

// Counts the line feeds before to, when the reader wants its lines counted.
void count_lines(Walk& w, unsigned to) {
    if (!w.reader->count_lines) return;
    for (const char* lf; (lf = os_find_byte(w.buf + w.counted, to - w.counted, '\n'));) {
        ++w.lines;
        w.counted = unsigned(lf - w.buf) + 1;
    }
    w.counted = to;
}

// Hands the reader the pieces of [p, end) as the reading reads them (into
// line_buffer), as being of the line that starts at line_start. With
// partial set, a last piece that end cuts short is kept back. Returns where
// the pieces not handed over start (end, when all were); NOWHERE when the
// reader is done.
unsigned hand_over(Walk& w, unsigned p, unsigned end, int32_t line_start, bool partial) {
    Stream s = stream_over(w.buf, p, end, 0);
    for (;;) {
        const unsigned at = unsigned(stream_tell(&s));
        const unsigned n = stream_read_piece(&s, line_buffer, w.reader->piece_size, true);
        if (!n || (partial && n < w.reader->piece_size - 1)) return at;
        if (w.reader->judge(w.reader, line_buffer, n, line_start, w.reader->count_lines ? w.lines + 1 : 0))
            return NOWHERE;
    }
}

// Where the line that holds p starts in the file: behind the line feed
// before it, or that of the block's first bytes.
int32_t line_start(const Walk& w, unsigned p) { return p == w.first ? w.first_line : w.base + int32_t(p); }

// Searches the whole lines of [scan, end) and hands over each that holds a
// place where the anchor stands and the second look passes; true when the
// reader is done.
bool search(Walk& w, unsigned end) {
    const WalkReader* r = w.reader;
    if (!w.chosen && end > w.scan) choose_anchor(w, w.buf + w.scan, end - w.scan);
    w.next[0] = w.next[1] = NOWHERE;
    while (w.scan < end) {
        unsigned h = w.scan;  // no anchor: every line
        if (r->length) {
            const char* place = next_place(w, end);
            if (!place) break;
            h = unsigned(place - w.buf);
            const char* pair = w.d < 0 ? place - 1 : place;
            const char* lo = w.buf + w.first;
            if (place[w.d] != '\r' && !(r->worth_judging ? r->worth_judging(r, w.j, pair, lo, w.buf + end)
                                                         : text_stands(r, w.j, pair, lo, w.buf + end))) {
                w.scan = h + 1;
                continue;
            }
        }
        unsigned p = h;
        while (p > w.first && w.buf[p - 1] != '\n') --p;
        count_lines(w, p);
        const char* lf = os_find_byte(w.buf + h, end - h, '\n');
        const unsigned stop = lf ? unsigned(lf - w.buf) + 1 : end;
        if (hand_over(w, p, stop, line_start(w, p), false) == NOWHERE) return true;
        // Its own line feed is counted here: the line buffer may have held
        // the line, and the piece taken its place.
        w.counted = w.scan = stop;
        w.lines += lf != nullptr;
    }
    return false;
}

// The walk over the blocks from the line that starts at from; without a
// reader only the end of the data is found. False when a read failed.
bool walk_blocks(Walk& w, NamesfileDataEnd* end, int32_t from) {
    if (os_seek(w.handle, from, OS_SEEK_SET) != from) return false;
    int32_t last_line = from;
    char last = '\n';  // the last byte of the data: a line starts where a file starts
    w.base = w.first_line = from;
    for (;;) {
        const int got = os_read(w.handle, w.buf + w.fill, w.room - w.fill);
        if (got < 0) return false;
        if (w.base == 0 && w.fill == 0 && got >= 3 && text_find(w.buf, 3, "\xEF\xBB\xBF", 3)) {
            // A byte order mark is no part of the first line, nor data.
            w.first = w.scan = w.counted = 3;
            w.first_line = last_line = 3;
        }
        unsigned n = unsigned(got);
        const char* z = os_find_byte(w.buf + w.fill, n, CTRL_Z);
        if (z) n = unsigned(z - (w.buf + w.fill));
        w.fill += n;
        if (n && w.fill > w.first) last = w.buf[w.fill - 1];
        // Behind the last line feed the last line starts, and the whole
        // lines end.
        unsigned lf = w.fill;
        while (lf > w.first && w.buf[lf - 1] != '\n') --lf;
        if (lf > w.first) last_line = w.base + int32_t(lf);
        if (z || !got) {
            if (w.reader && search(w, w.fill)) return true;
            if (!end) return true;
            *end = NamesfileDataEnd{false, false, last != '\n', w.base + int32_t(w.fill), 0, last_line};
            // The size, and whether anything but Ctrl-Z stands behind the
            // first one: data that is never read.
            const char* p = z;
            unsigned rest = unsigned(got) - n;
            end->size = end->at + int32_t(rest);
            for (;;) {
                while (rest && *p == CTRL_Z) ++p, --rest;
                if (rest) return end->hidden_data = true;
                const int more = z ? os_read(w.handle, w.buf, w.room) : 0;
                if (more <= 0) return !more;
                p = w.buf;
                rest = unsigned(more);
                end->size += more;
            }
        }
        // The last line, cut by the block's end, goes to the front: the
        // next read follows it.
        unsigned keep = 0;
        if (w.reader) {
            if (search(w, lf)) return true;
            count_lines(w, lf);
            w.first_line = line_start(w, lf);
            // A line longer than half the block: its whole pieces now, the
            // rest carried.
            if (w.fill - lf > w.room / 2 && (lf = hand_over(w, lf, w.fill, w.first_line, true)) == NOWHERE)
                return true;
            // The carriage returns go: what the reading takes stays the same.
            for (; lf < w.fill; ++lf)
                if (w.buf[lf] != '\r') w.buf[keep++] = w.buf[lf];
        }
        w.base += int32_t(w.fill - keep);
        w.fill = keep;
        w.first = w.scan = w.counted = 0;
    }
}

// A block of the platform's of at least need bytes, or the line buffer
// (own false), which holds a lookup piece: the most a reader needs.
char* take_block(unsigned need, unsigned* got, bool* own) {
    char* block = os_block_take(WALK_BLOCK, got);
    if (block && *got < need) os_block_give(block), block = nullptr;
    *own = block;
    if (block) return block;
    *got = LINE_BUFFER_SIZE;
    return line_buffer;
}
}  // namespace

bool namesfile_walk(Stream* db, WalkReader* reader, NamesfileDataEnd* end, int32_t from) {
    unsigned got;
    bool own;
    // The byte before the data may be read, and a carried rest of a piece
    // leaves room to read.
    char* const block = take_block(reader->piece_size, &got, &own);
    Walk w = {};
    w.handle = stream_handle(db);
    w.reader = reader;
    w.buf = block + 1;
    w.room = got - 1;
    const bool read = walk_blocks(w, end, from);
    if (own) os_block_give(block);
    return read;
}

NamesfileDataEnd namesfile_data_end(int handle, int32_t from) {
    unsigned got;
    bool own;
    char* const block = take_block(64, &got, &own);
    Walk w = {};
    w.handle = handle;
    w.buf = block;
    w.room = got;
    NamesfileDataEnd end = {};
    if (!walk_blocks(w, &end, from)) end.read_failed = true;
    if (own) os_block_give(block);
    return end;
}
