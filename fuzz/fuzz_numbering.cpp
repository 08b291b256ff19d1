// fuzz_numbering.cpp: the one-pass numbering scan, held against its plain definition (511 candidates searched).
//
// The input's first line is CHNPREFIX (1 to 15 characters); the rest is the
// database, read in the scan's pieces of 127 characters. After each piece
// the table of used numbers must equal the one the plain search gives, and
// so must the lowest free number and the name made from it. The scan the
// program runs, which searches the read blocks in place and reads again as
// pieces only the lines that may hold a name, must give the same table, and
// the end of the data it finds in the same pass must be the plain pass's.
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
        namesfile_mark_used_numbers(prefix, piece, n, used);
        plain.scan(piece, n);
        FUZZ_CHECK(first_difference(plain, used) == -1);
    }
    stream_close(db);

    static UsedNumbers in_place;
    db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    NamesfileDataEnd end;
    FUZZ_CHECK(namesfile_scan_numbers(db, prefix, in_place, &end));
    FUZZ_CHECK(first_difference(plain, in_place) == -1);
    const NamesfileDataEnd plain_end = namesfile_data_end(stream_handle(db));
    stream_close(db);
    FUZZ_CHECK(end.read_failed == plain_end.read_failed && end.hidden_data == plain_end.hidden_data);
    if (!end.hidden_data)
        FUZZ_CHECK(end.at == plain_end.at && end.size == plain_end.size && end.needs_break == plain_end.needs_break);

    const unsigned lowest = namesfile_lowest_free_number(used);
    FUZZ_CHECK(lowest == plain.lowest_free());
    ComputerName name;
    FUZZ_CHECK(namesfile_numbered_name(name, prefix, lowest));
    FUZZ_CHECK(is_numbered_name(name, prefix, lowest));
    return 0;
}
