// walk.cpp: the block walk that the lookup and the numbering scan share (see walk.h), and the end of the data.
#include "namesfile/walk.h"

#include "namesfile/search.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

// Without anchors (NAMESFILE_WALK_ANCHORS=0: a program whose segment has no
// room for the search's code) the walk hands over every line, as the plain
// reading reads them, with the same results.
#ifndef NAMESFILE_WALK_ANCHORS
#define NAMESFILE_WALK_ANCHORS 1
#endif

namespace {
enum : unsigned {
    // A read call costs DOS far more than the bytes it moves: the larger the
    // block, the fewer calls.
    WALK_BLOCK = 32768,
    // The anchor is chosen in a sample of this many bytes of a block.
    SAMPLE = 1024,
    NOWHERE = ~0u,
};

// What the choice of anchor weighs, in bytes searched: each byte (once for
// each case of a letter), the search's stops and the places whose lines are
// read and judged, as the search costs them here (search_costs). A few
// choices at most.
enum : unsigned { CHOICES = 3 };

struct Walk {
    int handle;
    WalkReader* reader;
    char* buf;          // the data; the byte before it may be read too
    unsigned room;
    unsigned fill;      // bytes of data in buf
    unsigned first;     // where the first line in buf starts
    unsigned whole;     // where the whole lines in buf end: behind the last line feed (first when none)
    unsigned scan;      // where the search goes on
    int32_t base;       // buf[p] is the file's byte base + p
    // The line feeds before here are counted (count_lines); a line starts
    // here, and nothing before it is looked at again (the line buffer may
    // have been the block, and a piece taken the place of its lines).
    unsigned counted;
    unsigned lines;     // how many
    // Where the line of buf[first] starts in the file: carried to the front
    // without its carriage returns, or the rest of a line too long to carry
    // whole from where one of the reader's pieces starts, it may start
    // before buf.
    int32_t first_line;
    // The end of the data so far: where its last line starts, its last
    // byte; and of the block that ended it, the Ctrl-Z that did (null: the
    // end of the file) and how many bytes were read from there on.
    int32_t last_line;
    char last_byte;
    const char* ctrl_z;
    unsigned behind_data;
    // The anchor, anchor_index of the reader's: its byte in each case (a
    // letter has two), its neighbours, and how many bytes at the end of a
    // stretch the search leaves out, their neighbours standing behind it.
    Anchor anchor;
    char cases[2];
    unsigned char anchor_index, case_count, reach_ahead;
    unsigned next[2];     // for each case: where it stands next, from scan on (NOWHERE: not searched yet)
    unsigned places;      // where the search stopped in this block
    // What the anchor cost in the last block, for a sample's bytes, once a
    // block showed it costs more than it should; the choices made.
    unsigned cost_seen;
    unsigned char choices;
    bool chosen;
    // For each byte, what it is to the reader's text as the raw bytes hold
    // it: the search's table of classes (Anchor::classes).
    unsigned char classes[256];
    // The last two anchors weighed (one of each character of a pair).
    uint32_t keys[2];
    // How often each byte stands in the sample the anchor is chosen in.
    uint16_t counts[256];
};

// Anchor k of the reader's pairs: the pair's first character with the
// second behind it (k even), or the second with the first before it; and
// the character behind the pair (before it, for the last pair, but not
// two places before the anchor). One character is an anchor of its own.
OS_TRANSIENT_CODE void set_anchor(Walk& w, unsigned k) {
    const WalkReader* r = w.reader;
    const char* t = r->text + k / 2 * r->step;
    Anchor& x = w.anchor;
    x.byte = x.partner = t[0];
    x.third = 0;
    x.partner_at = x.third_at = 0;
    x.at = 0;
    w.anchor_index = (unsigned char)k;
    w.reach_ahead = 0;
    if (r->length > 1) {
        const unsigned second = k % 2;
        const bool behind = t + 2 < r->text + r->length;
        x.byte = t[second];
        x.at = (unsigned char)(t + second - r->text);
        x.partner = t[!second];
        x.partner_at = second ? -1 : 1;
        if (behind) x.third = t[2], x.third_at = (signed char)(2 - second);
        else if (!second && t > r->text) x.third = t[-1], x.third_at = -1;
        w.reach_ahead = (unsigned char)((behind ? 2 : 1) - second);
    }
    x.behind = (unsigned char)(r->length - 1 - x.at);
    // A letter is searched in both its cases: in one search where the
    // kernel finds either.
    const char upper = char(x.byte & ~0x20);
    w.case_count = upper >= 'A' && upper <= 'Z' && !search_costs.either_case ? 2 : 1;
    w.cases[0] = w.case_count > 1 ? upper : x.byte;
    w.cases[1] = char(x.byte | 0x20);
}

// Whether c is a separator of a joined notation.
OS_TRANSIENT_CODE bool is_separator(char c) { return c == '-' || c == ':' || c == '.'; }

// What each byte is to the reader's text as the raw bytes hold it: one of
// its characters (a letter in either case) may stand in it, a separator
// between two pairs of an address and a carriage return the reading drops
// are passed over, any other byte stands in no occurrence. Noted once a
// walk. The anchor's text, the same for every anchor of the walk, goes
// with it.
OS_TRANSIENT_CODE void note_stands(Walk& w) {
    const WalkReader* r = w.reader;
    unsigned char* const c = w.classes;
    c[unsigned('\r')] = 2;
    if (r->step == 2) c[unsigned('-')] = c[unsigned(':')] = c[unsigned('.')] = 2;
    // The text is upper case; bit 5 set gives a letter's lower case (and
    // notes a few bytes more than need be, which only costs a closer look).
    for (unsigned j = 0; j < r->length; ++j) c[(unsigned char)r->text[j]] = c[(unsigned char)(r->text[j] | 0x20)] = 1;
    Anchor& x = w.anchor;
    x.text = r->text;
    x.text_end = r->text + r->length;
    x.classes = c;
}

#ifdef SEARCH_TALLY
// A benchmark's build only: the places the walk judged in full
// (text_stands) and those the search held against the text, which the
// walk tells on standard error beside the tally.
uint32_t walk_judged, walk_checks;
#endif

// What searching the n bytes at p for the anchor's case v costs: its stops
// (on DOS, every byte the string instruction stops at, as counted in the
// sample) and its places. A place whose text would reach past the sample's
// ends is one only because the sample ends there: it costs a check.
OS_TRANSIENT_STAGE unsigned search_cost(const char* p, unsigned n, Walk& w, unsigned v) {
    const char* const end = p + n;
    Anchor& x = w.anchor;  // scratch while the anchor is chosen
    x.byte = w.cases[v];
    x.low = p;
    x.high = end;
    x.checks = 0;
    const SearchCosts& costs = search_costs;
    unsigned cost = n;
    if (costs.stops_at_pair) {
        Anchor pair = x;  // the pair alone: its own character is all its text
        pair.third = 0;
        pair.text += pair.at;
        pair.text_end = pair.text + 1;
        pair.at = pair.behind = 0;
        for (const char* q = p; (q = search_anchor(q, unsigned(end - q), pair)); ++q) cost += costs.stop;
    } else {
        cost += w.counts[(unsigned char)x.byte] * costs.stop;
    }
    for (const char* q = p; (q = search_anchor(q, unsigned(end - q), x)); ++q)
        cost += q - p < x.at || end - q <= x.behind ? costs.check : costs.place;
    return cost + x.checks * costs.check;
}

// Takes the reader's anchor that costs least in the middle of the n bytes
// at p; the one taken so far costs at least what it was seen to cost.
OS_TRANSIENT_CODE void choose_anchor(Walk& w, const char* p, unsigned n) {
    if (n > SAMPLE) {
        p += (n - SAMPLE) / 2;
        n = SAMPLE;
    }
    n -= n > 2 ? 2 : n;  // neighbours are read behind each byte
    if (!search_costs.stops_at_pair) {
        for (unsigned c = 0; c < 256; ++c) w.counts[c] = 0;
        for (unsigned i = 0; i < n; ++i) ++w.counts[(unsigned char)p[i]];
    }
    const unsigned taken = w.anchor_index;
    unsigned least = NOWHERE;
    unsigned best = 0;
    for (unsigned k = 0; k < 2u * w.reader->pairs; ++k) {
        set_anchor(w, k);
        // An anchor the same as the one of the pair before it but further
        // into the text (a text of repeated pairs) costs as much or more:
        // the search looks at less of the text at once from it.
        uint32_t key;  // byte, partner, third and the partner's place
        __builtin_memcpy(&key, &w.anchor, sizeof key);
        const bool again = k > 1 && w.keys[k % 2] == key;
        w.keys[k % 2] = key;
        if (again) continue;
        unsigned cost = 0;
        for (unsigned v = 0; v < w.case_count; ++v) cost += search_cost(p, n, w, v);
        if (k == taken && w.cost_seen > cost) cost = w.cost_seen;
        if (cost < least) least = cost, best = k;
    }
    set_anchor(w, best);
    w.cost_seen = 0;
    ++w.choices;
    w.chosen = true;
}

// Where the search looks from: nothing before the end of the line last
// handed over, or the block's first line, which may have started before
// buf.
inline unsigned look_from(const Walk& w) { return w.counted > w.first ? w.counted : w.first; }

// The next place from scan on, before end, where the anchor stands with its
// neighbours: the nearer of its cases, each searched once up to its next
// place. A neighbour behind the last byte (a line feed, or the end of the
// data) is none: the search stops short of the bytes that would need one.
OS_TRANSIENT_CODE const char* next_place(Walk& w, unsigned end) {
    unsigned nearest = end;
    for (unsigned v = 0; v < w.case_count; ++v) {
        unsigned& next = w.next[v];
        if (next == NOWHERE || next < w.scan) {
            Anchor& x = w.anchor;
            x.byte = w.cases[v];
            x.low = w.buf + look_from(w);
            x.high = w.buf + w.fill;  // a text may go on past end, up to the data's
            x.checks = 0;
            const unsigned n = end - w.scan > w.reach_ahead ? end - w.scan - w.reach_ahead : 0;
            const char* h = search_anchor(w.buf + w.scan, n, x);
#ifdef SEARCH_TALLY
            walk_checks += x.checks;
#endif
            next = h ? unsigned(h - w.buf) : end;
        }
        if (next < nearest) nearest = next;
    }
    return nearest < end ? w.buf + nearest : nullptr;
}

// Where the line that holds p starts in the file: behind the line feed
// before it, or that of the block's first bytes.
OS_TRANSIENT_CODE int32_t line_start(const Walk& w, unsigned p) { return p == w.first ? w.first_line : w.base + int32_t(p); }

// The reader's characters beside its i-th one (the anchor's, at h), going
// d (-1: those before it; 1: those behind it, then the digits the reader
// needs), against the raw bytes from h on as the reading reads them
// (carriage returns passed over, letters in either case, a separator
// allowed between two pairs of an address), until q reaches limit. The
// place of the first byte that differs; h when every one stands; limit
// when the bytes run out first.
OS_TRANSIENT_STAGE unsigned differs_at(const Walk& w, unsigned h, unsigned i, int d,
                                                                unsigned limit) {
    const WalkReader* r = w.reader;
    const unsigned last = r->length + r->digits_after;
    unsigned q = h;
    for (unsigned j = i;;) {
        bool separator = r->step == 2 && (j + d) / 2 != j / 2;
        j += d;  // below 0 it wraps past last
        if (j >= last) return h;
        for (;;) {
            q += d;
            if (q == limit) return limit;
            const char c = text_upper(w.buf[q]);
            if (c == '\r') continue;
            if (j < r->length ? c == r->text[j] : unsigned(c - '0') < 10) break;
            if (!separator || !is_separator(c)) return q;
            separator = false;
        }
    }
}

// Whether the reader's whole text stands around the anchor at h, read as
// the reading reads it, with the digits the reader needs behind it: only
// then is the line read and judged. 0 when it does, and where the data's
// bytes end before it can be told; else where the search goes on, behind
// h (the search passed over the places it could tell from its bytes).
// Nothing before look_from is looked at.
OS_TRANSIENT_STAGE unsigned text_stands(const Walk& w, unsigned h) {
    const unsigned i = w.anchor.at, lo = look_from(w), end = w.fill;
    const unsigned back = differs_at(w, h, i, -1, lo - 1);
    if (back != h && !(back == lo - 1 && lo == w.first && w.first_line < w.base + int32_t(lo))) return h + 1;
    const unsigned ahead = differs_at(w, h, i, 1, end);
    return ahead == h || ahead == end ? 0 : h + 1;
}

// The next place from scan on, before end, where the reader's whole text
// stands around the anchor (text_stands); null when none does.
OS_TRANSIENT_CODE const char* next_text(Walk& w, unsigned end) {
    while (w.scan < end) {
        const char* place = next_place(w, end);
        if (!place) return nullptr;
        ++w.places;
#ifdef SEARCH_TALLY
        ++walk_judged;
#endif
        const unsigned again = text_stands(w, unsigned(place - w.buf));
        if (!again) return place;
        w.scan = again;
    }
    return nullptr;
}

// Whether the reader's whole text stands in [from, to), a line's whole
// pieces: those need not be handed over where it does not.
OS_TRANSIENT_CODE bool holds_text(Walk& w, unsigned from, unsigned to) {
    if (!NAMESFILE_WALK_ANCHORS || !w.reader->length) return true;
    if (!w.chosen) choose_anchor(w, w.buf + from, to - from);
    w.scan = from;
    w.next[0] = w.next[1] = NOWHERE;
    return next_text(w, to);
}

// Counts the line feeds before to, when the reader wants its lines counted.
OS_TRANSIENT_CODE void count_lines(Walk& w, unsigned to) {
    if (!w.reader->count_lines) return;
    for (const char* lf; (lf = search_byte(w.buf + w.counted, to - w.counted, '\n'));) {
        ++w.lines;
        w.counted = unsigned(lf - w.buf) + 1;
    }
    w.counted = to;
}

// Hands the reader the pieces of [p, end) as the reading reads them (into
// line_buffer), as being of the line that starts at line_start; true when
// the reader is done.
OS_TRANSIENT_CODE bool hand_over(Walk& w, unsigned p, unsigned end, int32_t line_start) {
    Stream s = stream_over(w.buf, p, end, 0);
    while (unsigned n = stream_read_piece(&s, line_buffer, w.reader->piece_size, true))
        if (w.reader->judge(w.reader, line_buffer, n, line_start, w.reader->count_lines ? w.lines + 1 : 0))
            return true;
    return false;
}

// Searches the whole lines of [scan, end) and hands over each that holds a
// place where the anchor stands; true when the reader is done.
OS_TRANSIENT_CODE bool search_lines(Walk& w, unsigned end) {
    if (NAMESFILE_WALK_ANCHORS && !w.chosen && end > w.scan) choose_anchor(w, w.buf + w.scan, end - w.scan);
    w.next[0] = w.next[1] = NOWHERE;
    while (w.scan < end) {
        unsigned h = w.scan;  // no anchor: every line
        if (NAMESFILE_WALK_ANCHORS && w.reader->length) {
            const char* place = next_text(w, end);
            if (!place) break;
            h = unsigned(place - w.buf);
        }
        unsigned p = h;
        while (p > w.counted && w.buf[p - 1] != '\n') --p;
        count_lines(w, p);
        const char* lf = search_byte(w.buf + h, end - h, '\n');
        const unsigned stop = lf ? unsigned(lf - w.buf) + 1 : end;
        if (hand_over(w, p, stop, line_start(w, p))) return true;
        // Its own line feed is counted here, from where it stood.
        w.counted = w.scan = stop;
        w.lines += lf != nullptr;
    }
    return false;
}

// After a block of n bytes searched: where its places cost more than half
// a search of it, the next block chooses again (a few times at most), the
// anchor taken so far weighed at what it cost here.
OS_TRANSIENT_CODE void weigh_anchor(Walk& w, unsigned n) {
    const unsigned cost = w.places * search_costs.place;
    if (w.choices < CHOICES && cost > n / 2) {
        w.cost_seen = (cost / n + w.case_count) * SAMPLE;
        w.chosen = false;
    }
    w.places = 0;
}

// Goes to the file offset from, where a line starts (or the file does).
OS_TRANSIENT_CODE bool start_at(Walk& w, int32_t from) {
    w.base = w.first_line = w.last_line = from;
    w.last_byte = '\n';  // a line starts where a file starts
    return os_seek(w.handle, from, OS_SEEK_SET) == from;
}

// Reads the next block behind the fill bytes of buf, up to a Ctrl-Z, and
// notes where its whole lines end and what it shows of the data's end.
// Negative when the read failed; positive when the data ended in it (at a
// Ctrl-Z or the end of the file).
OS_TRANSIENT_CODE int read_block(Walk& w) {
    const int got = os_read(w.handle, w.buf + w.fill, w.room - w.fill);
    if (got < 0) return -1;
    if (w.base == 0 && w.fill == 0 && got >= 3 && text_find(w.buf, 3, "\xEF\xBB\xBF", 3)) {
        // A byte order mark is no part of the first line, nor data.
        w.first = w.scan = w.counted = 3;
        w.first_line = w.last_line = 3;
    }
    unsigned n = unsigned(got);
    w.ctrl_z = search_byte(w.buf + w.fill, n, CTRL_Z);
    if (w.ctrl_z) n = unsigned(w.ctrl_z - (w.buf + w.fill));
    w.behind_data = unsigned(got) - n;
    w.fill += n;
    if (n && w.fill > w.first) w.last_byte = w.buf[w.fill - 1];
    // Behind the last line feed the last line starts, and the whole lines end.
    const char* const last_lf = search_byte_back(w.buf + w.first, w.fill - w.first, '\n');
    const unsigned lf = last_lf ? unsigned(last_lf - w.buf) + 1 : w.first;
    if (lf > w.first) w.last_line = w.base + int32_t(lf);
    w.whole = lf;
    return w.ctrl_z || !got;
}

// The end of the data, once a block ended it: where, and the size of the
// file and whether anything but Ctrl-Z stands behind the first one (data
// that is never read). False when a read failed.
OS_TRANSIENT_CODE bool tally_end(Walk& w, NamesfileDataEnd& end) {
    end = NamesfileDataEnd{};
    end.needs_break = w.last_byte != '\n';
    end.at = w.base + int32_t(w.fill);
    end.last_line = w.last_line;
    end.size = end.at + int32_t(w.behind_data);
    const char* p = w.ctrl_z;
    unsigned rest = w.behind_data;
    for (;;) {
        while (rest && *p == CTRL_Z) ++p, --rest;
        if (rest) return end.hidden_data = true;
        const int more = w.ctrl_z ? os_read(w.handle, w.buf, w.room) : 0;
        if (more <= 0) return !more;
        p = w.buf;
        rest = unsigned(more);
        end.size += more;
    }
}

// Moves the last line, cut by the block's end, to the front, where the next
// read follows it, without its carriage returns (what the reading takes
// stays the same); of a line longer than half the block, its whole pieces
// are handed over first. True when the reader is done.
OS_TRANSIENT_CODE bool carry_last_line(Walk& w) {
    unsigned lf = w.whole;
    count_lines(w, lf);
    w.first_line = line_start(w, lf);
    // Where the pieces handed over end is counted: a piece read would take
    // the place of the bytes behind it in the line buffer.
    if (w.fill - lf > w.room / 2) {
        const unsigned piece = w.reader->piece_size - 1;
        unsigned pieces_end = lf + (w.fill - lf) / piece * piece;
        if (search_byte(w.buf + lf, w.fill - lf, '\r')) {  // carriage returns take no place in a piece
            pieces_end = lf;
            for (unsigned q = lf, k = 0; q < w.fill;)
                if (w.buf[q++] != '\r' && ++k == piece) pieces_end = q, k = 0;
        }
        if (holds_text(w, lf, pieces_end) && hand_over(w, lf, pieces_end, w.first_line)) return true;
        lf = pieces_end;
    }
    unsigned keep = 0;
    for (; lf < w.fill; ++lf)
        if (w.buf[lf] != '\r') w.buf[keep++] = w.buf[lf];
    w.base += int32_t(w.fill - keep);
    w.fill = keep;
    w.first = w.scan = w.counted = 0;
    return false;
}

// The walk over the blocks from the line that starts at from, the reader
// searching each; when end is given and the reader reads to the end, the
// end of the data too. False when a read failed.
OS_TRANSIENT_STAGE bool walk_blocks(Walk& w, NamesfileDataEnd* end, int32_t from) {
    if (!start_at(w, from)) return false;
    for (;;) {
        const int ended = read_block(w);
        if (ended < 0) return false;
        if (ended) return search_lines(w, w.fill) || !end || tally_end(w, *end);
        if (search_lines(w, w.whole)) return true;
        weigh_anchor(w, w.whole + 1);
        if (carry_last_line(w)) return true;
    }
}

// The end of the data from the line that starts at from, the blocks read
// and dropped. False when a read failed.
OS_TRANSIENT_STAGE bool tally_blocks(Walk& w, NamesfileDataEnd& end, int32_t from) {
    if (!start_at(w, from)) return false;
    for (;;) {
        const int ended = read_block(w);
        if (ended < 0) return false;
        if (ended) return tally_end(w, end);
        w.base += int32_t(w.fill);
        w.fill = w.first = 0;
    }
}

// The walk's state: one walk at a time, never across an outside command.
OS_TRANSIENT Walk walk;

// A fresh walk over the handle, into the block (got bytes) taken for it.
OS_TRANSIENT_CODE Walk& start_walk(int handle, WalkReader* reader, char* block, unsigned got) {
    walk = Walk{};
    walk.handle = handle;
    walk.reader = reader;
    walk.buf = block;
    walk.room = got;
    if (reader) note_stands(walk);
    return walk;
}

// A block of the platform's of at least need bytes, or the line buffer
// (own false), which holds a lookup piece: the most a reader needs.
OS_TRANSIENT_CODE char* take_block(unsigned need, unsigned* got, bool* own) {
    char* block = os_block_take(WALK_BLOCK, got);
    if (block && *got < need) os_block_give(block), block = nullptr;
    *own = block;
    if (block) return block;
    *got = LINE_BUFFER_SIZE;
    return line_buffer;
}
}  // namespace

OS_TRANSIENT_STAGE bool namesfile_walk(Stream* db, WalkReader* reader, NamesfileDataEnd* end, int32_t from) {
    unsigned got;
    bool own;
    // The byte before the data may be read, and a carried rest of a piece
    // leaves room to read. The search reads a few bytes behind the data: a
    // block of the platform's (on DOS it may end at the segment's last
    // byte) keeps them out of the data.
    char* const block = take_block(reader->piece_size + SEARCH_REACH, &got, &own);
    const unsigned room = got - 1 - (own ? unsigned(SEARCH_REACH) : 0u);
    const bool read = walk_blocks(start_walk(stream_handle(db), reader, block + 1, room), end, from);
    if (own) os_block_give(block);
#ifdef SEARCH_TALLY
    search_tell_tally();
    search_tell("judged", walk_judged);
    search_tell("checks", walk_checks);
#endif
    return read;
}

OS_TRANSIENT_STAGE NamesfileDataEnd namesfile_data_end(int handle, int32_t from) {
    unsigned got;
    bool own;
    char* const block = take_block(64, &got, &own);
    NamesfileDataEnd end = {};
    if (!tally_blocks(start_walk(handle, nullptr, block, got), end, from)) end.read_failed = true;
    if (own) os_block_give(block);
    return end;
}
