// fuzz_numbering.cpp: the one-pass numbering scan, held against its plain definition (511 candidates searched).
//
// The input's first line is CHNPREFIX (1 to 15 characters); the rest is the
// database, read in the scan's pieces of 127 characters. After each piece
// the table of used numbers must equal the one the plain search gives, and
// so must the lowest free number and the name made from it.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "tests/support/plain_numbering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!line_end) return 0;
    const size_t prefix_length = size_t(line_end - data);
    if (prefix_length < 1 || prefix_length > 15 || memchr(data, 0, prefix_length)) return 0;
    char prefix[16] = {};
    memcpy(prefix, data, prefix_length);
    text_upcase(prefix, text_length(prefix));
    const uint8_t* db_bytes = line_end + 1;
    const size_t db_size = size - size_t(db_bytes - data);

    Stream* db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    static UsedNumbers used;
    memset(used, 0, sizeof used);
    static PlainNumbering plain;  // its candidates made again only for another prefix
    FUZZ_CHECK(plain.start(prefix));
    static char piece[NUMBERING_PIECE_SIZE];
    while (unsigned n = stream_read_piece(db, piece)) {
        scan_used_numbers(prefix, piece, n, used);
        plain.scan(piece, n);
        FUZZ_CHECK(first_difference(plain, used) == -1);
    }
    stream_close(db);
    const unsigned lowest = lowest_free_number(used);
    FUZZ_CHECK(lowest == plain.lowest_free());
    ComputerName name;
    FUZZ_CHECK(form_numbered_name(name, prefix, lowest));
    FUZZ_CHECK(is_numbered_name(name, prefix, lowest));
    return 0;
}
