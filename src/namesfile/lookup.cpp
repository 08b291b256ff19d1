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
LookupStatus judge_piece(const char* piece, unsigned n, const EntryKey& key, ComputerName& name) {
    if (namesfile_is_comment(piece)) return LOOKUP_NOT_LISTED;
    unsigned length;
    const char* field = namesfile_first_field(piece, &length);
    if (key.kind == EntryKey::NAME ? length != key.length || !text_find(field, length, key.text, length)
                                   : !namesfile_find_address(piece, n, key))
        return LOOKUP_NOT_LISTED;
    // A NUL byte where the name would start hides the name, and the PC
    // would be added again under another.
    if (!length) return field < piece + n ? LOOKUP_LINE_STARTS_NUL : LOOKUP_NOT_LISTED;
    if (length >= 3 && text_find(field, 3, "\xEF\xBB\xBF", 3)) return LOOKUP_LINE_STARTS_MARK;
    if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
    // A NUL byte that ends the field inside the piece stands inside the name.
    return field + length < piece + n && !field[length] ? LOOKUP_NAME_HOLDS_NUL : LOOKUP_FOUND;
}

// The lookup as a reader of the walk: the key, and what it found.
struct AddressReader {
    WalkReader walk;
    const EntryKey* key;
    ComputerName* name;
    LookupResult* result;
};

// The piece that decides stays in line_buffer, where the walk reads it.
OS_TRANSIENT_CODE bool lookup_judge(WalkReader* walk, char* piece, unsigned n, int32_t line_start, unsigned line) {
    AddressReader& r = *reinterpret_cast<AddressReader*>(walk);
    const LookupStatus status = judge_piece(piece, n, *r.key, *r.name);
    if (status == LOOKUP_NOT_LISTED) return false;
    *r.result = LookupResult{status, line, line_start};
    return true;
}
}  // namespace

LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name, int32_t from) {
    LookupResult result = {LOOKUP_NOT_LISTED, 0, -1};
    // An address's pairs of digits 0 and 1, 2 and 3, ... stand side by side
    // in every notation; a name's characters all do. A name is looked up
    // for the operator to read of it, with its line.
    const bool digits = key.kind == EntryKey::DIGITS;
    const unsigned char pairs = digits ? ADDRESS_DIGITS / 2 : walk_text_pairs(key.length);
    AddressReader reader = {{key.text, (unsigned char)key.length, (unsigned char)(digits ? 2 : 1), pairs,
                             key.kind == EntryKey::NAME, 0, LOOKUP_PIECE_SIZE, lookup_judge},
                            &key, &name, &result};
    if (!namesfile_walk(db, &reader.walk, nullptr, from)) result.status = LOOKUP_READ_FAILED;
    return result;
}

int namesfile_is_utf16(int handle) {
    unsigned char h[4] = {};
    if (os_read(handle, h, 4) < 0) return -1;
    os_seek(handle, 0, OS_SEEK_SET);
    // FF FE or FE FF; else text of one byte a character in either order.
    const unsigned wide = (h[0] | h[2]) ? 1 : 0;
    return ((h[0] ^ h[1]) == 1 && (h[0] & h[1]) == 0xFE) ||
           (!h[wide] && !h[wide + 2] && h[1 - wide] && h[3 - wide]);
}

// The line feeds that end before start: a byte order mark before the first
// line (which start may stand behind) is read with that line.
unsigned namesfile_line_number(Stream* db, int32_t start) {
    if (!stream_seek(db, 0)) return 0;
    unsigned line = 1;
    while (stream_tell(db) < start) {
        const unsigned n = namesfile_read_piece(db);
        if (!n) return 0;
        line += line_buffer[n - 1] == '\n' && stream_tell(db) <= start;
    }
    return line;
}
