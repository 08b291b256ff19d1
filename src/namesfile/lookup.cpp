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

// The pieces from the stream's place on, to the end of one line (lines
// > 0) or of the data (lines 0).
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

// ---- the address searched in the read block itself ----------------------
//
// Copying and upper-casing every byte costs more than the search: the block
// is searched where it was read, for one digit of the address (the anchor),
// and only a line where the address may stand is read again as pieces, by
// the rules above, so every result is the pieces' own. A piece that holds
// the address holds the anchor too (the reading only drops bytes), with the
// other digit of its pair beside it or a carriage return between them.

struct Anchor {
    unsigned digit;  // which of the 12
    char c;
    char partner;    // the other digit of its pair, on its left when digit is odd
};

// A decimal digit, which has no case, from the half of the address that
// tells the PCs of one maker apart (a lab's addresses mostly share the
// first six digits), and not '0' where it can be: the rarer the anchor in
// the file, the fewer lines are read again. False when the address has no
// decimal digit.
bool choose_anchor(const char* digits, Anchor& a) {
    bool found = false;
    unsigned best_score = 0;
    for (unsigned k = 0; k < ADDRESS_DIGITS; ++k) {
        const char c = digits[k];
        if (c < '0' || c > '9') continue;
        const unsigned score = (k >= 6 ? 2 : 0) + (c != '0' ? 1 : 0);
        if (found && score < best_score) continue;
        found = true;
        best_score = score;
        a.digit = k;
        a.c = c;
        a.partner = digits[k ^ 1];
    }
    return found;
}

LookupResult lookup_in_place(Stream* db, const EntryKey& key, const Anchor& a, ComputerName& name) {
    int32_t line_start = 0;      // where the line of the window's first byte starts
    int32_t checked = 0;         // the bytes before this offset are looked at for a Ctrl-Z
    int32_t stop = 0x7FFFFFFF;   // the data ends at the first Ctrl-Z, once one is seen
    for (;;) {
        const char* w;
        const unsigned n = stream_window(db, &w);
        if (!n) {
            if (stream_extend(db)) continue;
            return db->failed ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
        }
        const int32_t base = stream_tell(db);
        if (checked < base + int32_t(n)) {
            const char* from = w + (checked > base ? checked - base : 0);
            if (const char* z = os_find_byte(from, unsigned(w + n - from), CTRL_Z)) stop = base + int32_t(z - w);
            checked = base + int32_t(n);
        }
        const char* const end = stop < base + int32_t(n) ? w + (stop - base) : w + n;
        for (const char* h = w; (h = os_find_byte(h, unsigned(end - h), a.c)); ++h) {
            const char* p = a.digit % 2 ? h - 1 : h + 1;
            if (p >= w && p < end && *p != '\r' && text_upper(*p) != a.partner) continue;
            const char* from = h;
            while (from > w && from[-1] != '\n') --from;
            if (from == w && base != line_start) {
                if (!stream_seek(db, line_start)) return LOOKUP_READ_FAILED;
            } else {
                stream_take(db, unsigned(from - w));
            }
            const LookupResult result = read_pieces(db, key, name, true);
            if (result != LOOKUP_NOT_LISTED) return result;
            line_start = stream_tell(db);
            goto read_on;
        }
        if (end < w + n) return LOOKUP_NOT_LISTED;
        for (const char* lf = w + n; lf > w; --lf)
            if (lf[-1] == '\n') {
                line_start = base + int32_t(lf - w);
                break;
            }
        stream_take(db, n);
    read_on:;
    }
}

}  // namespace

LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name) {
    Anchor a = {0, 0, 0};
    if (key.kind == EntryKey::DIGITS && choose_anchor(key.text, a)) return lookup_in_place(db, key, a, name);
    return read_pieces(db, key, name, false);
}
