// lookup.cpp: reading the names database as the lookup does: pieces, comments, the first field and the search for an address.
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

unsigned namesfile_read_piece(Stream* db) { return stream_read_piece_upper(db, namesfile_line); }

bool namesfile_is_comment(const char* piece) { return *text_skip_space(piece) == '#'; }

const char* namesfile_first_field(const char* piece, unsigned* length) {
    const char* start = text_skip_space(piece);
    const char* end = start;
    while (*end && !text_is_space(*end)) ++end;
    *length = unsigned(end - start);
    return start;
}

unsigned namesfile_entry_line;

namespace {
int32_t entry_offset = -1;  // where the line of the entry the walk found starts; -1: the pieces tell

enum : char { CTRL_Z = 26 };

// One piece of a line, read as the lookup reads: whether it names the PC.
// LOOKUP_NOT_LISTED: read on.
LookupResult judge_piece(unsigned n, const EntryKey& key, ComputerName& name) {
    if (namesfile_is_comment(namesfile_line)) return LOOKUP_NOT_LISTED;
    unsigned length;
    const char* field = namesfile_first_field(namesfile_line, &length);
    if (key.kind == EntryKey::NAME ? length != key.length || !text_find(field, length, key.text, length)
                                   : !namesfile_find_address(namesfile_line, n, key))
        return LOOKUP_NOT_LISTED;
    if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
    // No first field (white space only, or white space and then a NUL byte
    // before the address): no name here, read on.
    return name[0] ? LOOKUP_FOUND : LOOKUP_NOT_LISTED;
}

// The pieces from the stream's place on, to the end of one line (one_line)
// or of the data.
LookupResult read_pieces(Stream* db, const EntryKey& key, ComputerName& name, bool one_line) {
    unsigned line = 1;
    while (unsigned n = namesfile_read_piece(db)) {
        namesfile_entry_line = line;
        const bool line_ends = namesfile_line[n - 1] == '\n';
        const LookupResult result = judge_piece(n, key, name);
        if (result != LOOKUP_NOT_LISTED) return result;
        if (!line_ends) continue;
        if (one_line) break;
        ++line;
    }
    return db->failed ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
}

// ---- the block searched where it was read --------------------------------
//
// Copying and upper-casing every byte costs more than the search itself, so
// the lookup and the numbering scan search each block of the file where it
// was read, for one pair of bytes: two digits of the address (the anchor),
// or the prefix's first two letters. Only a line where that pair stands
// with the right neighbours is read again as pieces, by the rules of its
// reader, so every result is the pieces' own: a piece that holds the
// address or a numbered name holds that pair too (the reading only drops
// carriage returns and stops at a Ctrl-Z), and where a carriage return
// stands among the neighbours the line is read again all the same.

// The anchor is a pair of the address (its digits 2j and 2j + 1), which
// stand side by side in every notation. Its first digit is searched byte
// for byte, so it is a decimal digit, which has no case; the pair is taken
// from the half of the address that tells the PCs of one maker apart (a
// lab's addresses mostly share the first six digits), and not "00" nor
// starting with '0' or '1' where it can be: the rarer the anchor in the
// file, the fewer places are looked at. The first digit's index; none when
// no pair starts with a decimal digit (the pieces are read then).
int choose_anchor(const char* digits) {
    int anchor = -1;
    unsigned best = 0;
    for (unsigned k = 0; k < ADDRESS_DIGITS; k += 2) {
        const char c = digits[k];
        if (c < '0' || c > '9') continue;
        const unsigned score = 1 + (k >= 6 ? 4 : 0) + (c > '1' ? 2 : 0) + (digits[k + 1] != '0' ? 1 : 0);
        if (score >= best) anchor = int(k), best = score;
    }
    return anchor;
}

struct Walk {
    bool numbering;
    char look_for[2];     // the pair searched
    // The lookup: the key, where the next pair's digit stands, the name found.
    const EntryKey* key;
    signed char beside[3];  // where the nearest digit of the pair next to the anchor stands from it, in each notation
    char neighbour;         // that digit
    ComputerName* name;
    LookupResult result;
    // The numbering scan: the prefix, its length, the numbers in use, and
    // where the data ends (only when asked for).
    const char* prefix;
    unsigned prefix_length;
    UsedNumbers* used;
    NamesfileDataEnd* end;
};

// A carriage return that the reading drops and that lets the text around
// it join: one not followed by a line feed (p + 1 is in the block).
bool dropped_return(const char* p) { return p[0] == '\r' && p[1] != '\n'; }

// Whether the bytes beside a hit at h, in [h, hi) of the block, may belong
// to what the walk looks for (or cannot tell: a carriage return, the
// block's edge).
bool worth_reading(const Walk& walk, const char* h, const char* lo, const char* hi) {
    if (!walk.numbering) {
        // The anchor's pair is whole, or a carriage return stands in it
        // (os_find_pair). The nearest digit of the next pair stands at one
        // of three places; a dropped carriage return between them would
        // stand on one of those places too.
        if (h + 2 >= hi || dropped_return(h + 1)) return true;
        if (h[1] == '\r') return false;  // the line ends after the anchor's first digit
        for (int at : walk.beside) {
            if (at < lo - h || at + 1 >= hi - h || dropped_return(h + at) || text_upper(h[at]) == walk.neighbour)
                return true;
        }
        return false;
    }
    for (unsigned i = 1; i < walk.prefix_length + 2; ++i) {
        if (h + i >= hi || h[i] == '\r') return true;
        const char c = text_upper(h[i]);
        if (i < walk.prefix_length ? c != text_upper(walk.prefix[i]) : c < '0' || c > '9') return false;
    }
    return true;
}

// The numbering scan's pieces from the stream's place on, to the end of one
// line (one_line) or of the data.
void scan_pieces(Stream* db, const char* prefix, UsedNumbers& used, bool one_line) {
    while (unsigned n = stream_read_piece(db, namesfile_line, NUMBERING_PIECE_SIZE)) {
        scan_used_numbers(prefix, namesfile_line, n, used);
        if (one_line && namesfile_line[n - 1] == '\n') break;
    }
}

// Reads the line at the stream's place again as its reader's pieces; true
// when the walk is done.
bool read_again(Walk& walk, Stream* db) {
    if (walk.numbering) {
        scan_pieces(db, walk.prefix, *walk.used, true);
        return false;
    }
    walk.result = read_pieces(db, *walk.key, *walk.name, true);
    return walk.result != LOOKUP_NOT_LISTED;
}

// The walk reads the file itself, in blocks bigger than a stream's (DOS
// charges for each read; the host for each system call), and a line is read
// again through the stream, the block read anew behind it. On DOS the block
// is the line buffer itself, which the pieces then fill; the host has a
// block of its own, so a line wholly in it is read again as pieces straight
// from the block, and the walk goes on behind that line.
#ifdef ONBNAME_READ_BLOCK
enum : unsigned { WALK_BLOCK = ONBNAME_READ_BLOCK };
char walk_block[WALK_BLOCK];
constexpr bool BLOCK_OF_ITS_OWN = true;
#else
enum : unsigned { WALK_BLOCK = LOOKUP_PIECE_SIZE };
char (&walk_block)[WALK_BLOCK] = namesfile_line;
constexpr bool BLOCK_OF_ITS_OWN = false;
#endif

// The block of the file from offset on: the bytes read, 0 at the end, -1
// when the read fails. *position is where the file stands (-1: unknown).
int read_block(int handle, int32_t offset, int32_t* position) {
    if (*position != offset && os_seek(handle, offset, OS_SEEK_SET) != offset) return -1;
    const int n = os_read(handle, walk_block, WALK_BLOCK);
    *position = n < 0 ? -1 : offset + n;
    return n < 0 ? -1 : n;
}

// Where the line that holds the byte at offset starts, read back from there
// a block at a time (the walk keeps no track of lines as it goes). -1 when
// a read fails.
int32_t line_start_before(int handle, int32_t offset, int32_t* position) {
    for (int32_t to = offset; to > 0;) {
        const int32_t from = to > int32_t(WALK_BLOCK) ? to - int32_t(WALK_BLOCK) : 0;
        if (read_block(handle, from, position) < to - from) return -1;
        for (const char* lf = walk_block + (to - from); lf > walk_block; --lf)
            if (lf[-1] == '\n') return from + int32_t(lf - walk_block);
        to = from;
    }
    return 0;
}

// Walks the data from the file's start to its end or to what ends the walk.
// False when a read failed.
bool walk_in_place(Stream* db, Walk& walk) {
    const int handle = db->handle;
    int32_t position = -1;    // where the file stands
    int32_t base = 0;         // the file offset of the block's first byte
    bool line_starts = true;  // a line starts there
    char last = '\n';         // the byte before the block; an empty file needs no break
    for (;;) {
        const int got = read_block(handle, base, &position);
        if (got < 0) return false;
        const char* const w = walk_block;
        const unsigned n = unsigned(got);
        // The data ends at the first Ctrl-Z, or with the file.
        const char* z = os_find_byte(w, n, CTRL_Z);
        const char* const end = z ? z : w + n;
        const char* scan = w;  // where the search goes on
    search:
        // The anchor's pair, or the prefix's first two letters: each place
        // worth a second look judged at once.
        const char* h = scan;
        for (;; ++h) {
            h = os_find_pair(h, unsigned(end - h), walk.look_for[0], walk.look_for[1]);
            if (!h || worth_reading(walk, h, w, end)) break;
        }
        if (h) {
            const char* from = h;
            while (from > w && from[-1] != '\n') --from;
            const char* lf = os_find_byte(h, unsigned(end - h), '\n');
            entry_offset = base + int32_t(from - w);
            if (BLOCK_OF_ITS_OWN && lf && (from > w || line_starts)) {
                // The whole line is in the block: its pieces come from there.
                Stream line = {-1, false, true, false, false, unsigned(from - w), unsigned(lf + 1 - w),
                               walk_block, base};
                if (read_again(walk, &line)) return true;
                scan = lf + 1;
                goto search;
            }
            int32_t start = entry_offset;
            if (from == w && !line_starts) start = entry_offset = line_start_before(handle, base, &position);
            if (start < 0 || !stream_seek(db, start)) return false;
            const bool done = read_again(walk, db);
            position = -1;
            if (done) return true;
            if (db->failed) return false;
            if (db->at_end) {
                // The data ended inside the line read again.
                if (walk.end) *walk.end = namesfile_data_end(handle);
                return !walk.end || !walk.end->read_failed;
            }
            base = stream_tell(db);
            line_starts = true;
            last = '\n';
            continue;
        }
        if (z || !n) {
            if (!walk.end) return true;
            NamesfileDataEnd& data = *walk.end;
            data.at = base + int32_t(end - w);
            data.needs_break = (end > w ? end[-1] : last) != '\n';
            // Any other byte behind the first Ctrl-Z is data no reader sees.
            for (int32_t at = base, m = got, k = int32_t(end - w);; k = 0) {
                for (; k < m; ++k)
                    if (walk_block[k] != CTRL_Z) return data.hidden_data = true;
                if (!m) {
                    data.size = at;
                    return true;
                }
                at += m;
                m = read_block(handle, at, &position);
                if (m < 0) return !(data.read_failed = true);
            }
        }
        last = w[n - 1];
        line_starts = last == '\n';
        base += int32_t(n);
    }
}

}  // namespace

LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name) {
    entry_offset = -1;
    const int anchor = key.kind == EntryKey::DIGITS ? choose_anchor(key.text) : -1;
    if (anchor < 0) return read_pieces(db, key, name, false);
    Walk walk = {};
    walk.look_for[0] = key.text[anchor];
    walk.look_for[1] = key.text[anchor + 1];
    walk.key = &key;
    // The digit of the next pair nearest the anchor's pair: the first one
    // after it, or for the last pair the last one before it.
    const int near = anchor < 10 ? anchor + 2 : 9;
    walk.neighbour = key.text[near];
    for (int t = 0; t < 3; ++t) {
        // Where digit k stands: bare at k, in pairs at k + k / 2, in groups of four at k + k / 4.
        auto at = [t](int k) { return k + (t == 1 ? k / 2 : t == 2 ? k / 4 : 0); };
        walk.beside[t] = (signed char)(at(near) - at(anchor));
    }
    walk.name = &name;
    walk.result = LOOKUP_NOT_LISTED;
    if (!walk_in_place(db, walk)) return LOOKUP_READ_FAILED;
    return walk.result;
}

bool namesfile_scan_numbers(Stream* db, const char* prefix, UsedNumbers& used, NamesfileDataEnd* end) {
    for (unsigned char& u : used) u = 0;
    if (end) *end = NamesfileDataEnd{false, false, false, -1, 0};
    if (!prefix[1]) {
        // A one-letter prefix gives no pair to search: every piece is read.
        scan_pieces(db, prefix, used, false);
        if (end && !db->failed) *end = namesfile_data_end(db->handle);
        return !db->failed && !(end && end->read_failed);
    }
    Walk walk = {};
    walk.numbering = true;
    walk.look_for[0] = prefix[0];
    walk.look_for[1] = prefix[1];
    walk.prefix = prefix;
    walk.prefix_length = text_length(prefix);
    walk.used = &used;
    walk.end = end;
    return walk_in_place(db, walk);
}

unsigned namesfile_found_line(Stream* db) {
    if (entry_offset < 0) return namesfile_entry_line;
    unsigned line = 1;
    int32_t position = -1;
    for (int32_t at = 0; at < entry_offset;) {
        const int n = read_block(db->handle, at, &position);
        if (n <= 0) return 0;
        const char* const end = walk_block + (at + n > entry_offset ? entry_offset - at : n);
        for (const char* p = walk_block; (p = os_find_byte(p, unsigned(end - p), '\n')); ++p) ++line;
        at += n;
    }
    return line;
}
