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

LookupResult namesfile_lookup(Stream* db, const HardwareAddress& address, ComputerName& name) {
    const unsigned address_length = text_length(address);
    while (unsigned n = namesfile_read_piece(db)) {
        if (namesfile_is_comment(namesfile_line)) continue;
        if (!text_find(namesfile_line, n, address, address_length)) continue;
        unsigned length;
        const char* field = namesfile_first_field(namesfile_line, &length);
        if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
        // No first field (white space only, or white space and then a NUL
        // byte before the address): no name here, read on.
        if (name[0]) return LOOKUP_FOUND;
    }
    return db->failed ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
}
