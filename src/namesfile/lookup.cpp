// lookup.cpp: reading the names database as the lookup does: pieces, comments, the first field and the search for an address.
#include "namesfile/namesfile.h"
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

LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name) {
    unsigned line = 1;
    while (unsigned n = namesfile_read_piece(db)) {
        namesfile_entry_line = line;
        if (namesfile_line[n - 1] == '\n') ++line;
        if (namesfile_is_comment(namesfile_line)) continue;
        unsigned length;
        const char* field = namesfile_first_field(namesfile_line, &length);
        if (key.kind == EntryKey::NAME ? length != key.length || !text_find(field, length, key.text, length)
                                       : !namesfile_find_address(namesfile_line, n, key))
            continue;
        if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
        // No first field (white space only, or white space and then a NUL
        // byte before the address): no name here, read on.
        if (name[0]) return LOOKUP_FOUND;
    }
    return db->failed ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
}
