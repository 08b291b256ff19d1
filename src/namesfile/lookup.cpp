// lookup.cpp: the lookup's reading of the names database: pieces, comments, the first field, and the search for the PC's entry.
#include "namesfile/namesfile.h"
#include "namesfile/walk.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

unsigned namesfile_read_piece(Stream* db) { return stream_read_piece_upper(db, line_buffer); }

bool namesfile_is_comment(const char* piece) { return *text_skip_space(piece) == '#'; }

const char* namesfile_first_field(const char* piece, unsigned* length) {
    const char* start = text_skip_space(piece);
    const char* end = start;
    while (*end && !text_is_space(*end)) ++end;
    *length = unsigned(end - start);
    return start;
}

namespace {
// One piece of a line, read as the lookup reads: whether it names the PC.
// LOOKUP_NOT_LISTED: read on.
LookupStatus judge_piece(unsigned n, const EntryKey& key, ComputerName& name) {
    if (namesfile_is_comment(line_buffer)) return LOOKUP_NOT_LISTED;
    unsigned length;
    const char* field = namesfile_first_field(line_buffer, &length);
    if (key.kind == EntryKey::NAME ? length != key.length || !text_find(field, length, key.text, length)
                                   : !namesfile_find_address(line_buffer, n, key))
        return LOOKUP_NOT_LISTED;
    if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
    // No first field (white space only, or white space and then a NUL byte
    // before the address): no name here, read on.
    if (!length) return LOOKUP_NOT_LISTED;
    // A NUL byte that ends the field inside the piece stands inside the name.
    return field + length < line_buffer + n && !field[length] ? LOOKUP_NAME_HOLDS_NUL : LOOKUP_FOUND;
}

// The pieces from the stream's place on, which starts a line at the file
// offset line_start, to the end of that one line (one_line) or of the data.
// Reading to the end of the data, it counts the lines from line 1.
void read_pieces(Stream* db, const EntryKey& key, ComputerName& name, LookupResult& result, int32_t line_start,
                 bool one_line) {
    unsigned line = one_line ? 0 : 1;
    while (unsigned n = namesfile_read_piece(db)) {
        const bool line_ends = line_buffer[n - 1] == '\n';
        result.status = judge_piece(n, key, name);
        if (result.status != LOOKUP_NOT_LISTED) {
            result.line = line;
            result.start = line_start;
            return;
        }
        if (!line_ends) continue;
        if (one_line) break;
        ++line;
        line_start = stream_tell(db);
    }
    result.status = stream_failed(db) ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
}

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

// The lookup as a reader of the walk: the key, where the nearest digit of
// the pair next to the anchor stands from it in each notation, that digit,
// and the result.
struct AddressReader {
    WalkReader walk;
    const EntryKey* key;
    signed char beside[3];
    char neighbour;
    ComputerName* name;
    LookupResult* result;
};

// The anchor's pair is whole, or a carriage return stands in it
// (os_find_pair). The nearest digit of the next pair stands at one of three
// places; a dropped carriage return between them would stand on one of
// those places too.
bool address_worth_reading(const WalkReader* walk, const char* h, const char* lo, const char* hi) {
    const AddressReader& r = *reinterpret_cast<const AddressReader*>(walk);
    if (h + 2 >= hi || walk_dropped_return(h + 1)) return true;
    if (h[1] == '\r') return false;  // the line ends after the anchor's first digit
    for (int at : r.beside) {
        if (at < lo - h || at + 1 >= hi - h || walk_dropped_return(h + at) || text_upper(h[at]) == r.neighbour)
            return true;
    }
    return false;
}

bool address_read_line(WalkReader* walk, Stream* line, int32_t line_start) {
    AddressReader& r = *reinterpret_cast<AddressReader*>(walk);
    read_pieces(line, *r.key, *r.name, *r.result, line_start, true);
    return r.result->status != LOOKUP_NOT_LISTED;
}
}  // namespace

LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name) {
    LookupResult result = {LOOKUP_NOT_LISTED, 0, -1};
    const int anchor = key.kind == EntryKey::DIGITS ? choose_anchor(key.text) : -1;
    if (anchor < 0) {
        read_pieces(db, key, name, result, stream_tell(db), false);
        return result;
    }
    AddressReader reader = {{{key.text[anchor], key.text[anchor + 1]}, address_worth_reading, address_read_line},
                            &key, {}, 0, &name, &result};
    // The digit of the next pair nearest the anchor's pair: the first one
    // after it, or for the last pair the last one before it.
    const int near = anchor < 10 ? anchor + 2 : 9;
    reader.neighbour = key.text[near];
    // Where digit k stands: bare at k, in pairs at k + k / 2, in groups of
    // four at k + k / 4.
    for (int t = 0; t < 3; ++t)
        reader.beside[t] = (signed char)(near - anchor + (t ? (near >> t) - (anchor >> t) : 0));
    if (!namesfile_walk(db, &reader.walk, nullptr)) result.status = LOOKUP_READ_FAILED;
    return result;
}

unsigned namesfile_line_number(Stream* db, int32_t start) {
    if (!stream_seek(db, 0)) return 0;
    unsigned line = 1;
    while (stream_tell(db) < start) {
        const unsigned n = namesfile_read_piece(db);
        if (!n) return 0;
        line += line_buffer[n - 1] == '\n';
    }
    return line;
}
