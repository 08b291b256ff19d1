// fuzz_numbering.cpp: the one-pass numbering scan, held against its plain definition (511 candidates searched).
//
// The input's first line is CHNPREFIX (1 to 15 characters); the rest is the
// database, read in the scan's pieces of 127 characters, after a byte order
// mark at its start. After each piece the table of used numbers must equal
// the one the plain search gives, and so must the lowest free number and
// the name made from it. The scan the program runs, which searches the
// blocks it reads (of a size the input draws) in place and judges only the
// lines that may hold a name, must give the same table, and the end of the
// data it finds in the same pass must be a plain pass's. So must a scan of
// the file as a first part of it was, followed by the scan of what came
// behind from where that part's last line starts: another PC's lines.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "tests/support/plain_numbering.h"

namespace {
void check_end(const NamesfileDataEnd& end, const ModelDataEnd& model, size_t size) {
    FUZZ_CHECK(!end.read_failed && end.hidden_data == model.hidden_data);
    if (end.hidden_data) return;
    FUZZ_CHECK(end.at == int32_t(model.at) && end.size == int32_t(size) && end.needs_break == model.needs_break);
    FUZZ_CHECK(end.last_line == int32_t(model.last_line));
}
}  // namespace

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
    fuzz_walk_block(data, size, {65536, 32768, 4096, 2049, 512, 200, 130, 129, 0});

    Stream* db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    static UsedNumbers used;
    memset(used, 0, sizeof used);
    static PlainNumbering plain;  // its candidates made again only for another prefix
    FUZZ_CHECK(plain.start(prefix));
    static char piece[NUMBERING_PIECE_SIZE];
    size_t text_size = db_size, mark;
    const uint8_t* text_bytes = names_data(db_bytes, &text_size, &mark);
    for (const std::string& p : text_pieces(text_mode(text_bytes, text_size), NUMBERING_PIECE_SIZE)) {
        memcpy(piece, p.data(), p.size());
        namesfile_mark_used_numbers(prefix, piece, unsigned(p.size()), used);
        plain.scan(piece, unsigned(p.size()));
        FUZZ_CHECK(first_difference(plain, used) == -1);
    }

    static UsedNumbers in_place;
    NamesfileDataEnd end;
    FUZZ_CHECK(namesfile_scan_numbers(db, prefix, in_place, &end));
    FUZZ_CHECK(first_difference(plain, in_place) == -1);
    check_end(end, model_data_end(db_bytes, db_size), db_size);
    stream_close(db);

    // The file as its first part was, then with the rest behind it: the
    // scan of the rest from where that part's last line starts marks what
    // the whole file's scan marks.
    const size_t part = db_size ? size_t(data[0] * 31 + size) % (db_size + 1) : 0;
    db = stream_open_read(fuzz_file(db_bytes, part));
    FUZZ_CHECK(db);
    FUZZ_CHECK(namesfile_scan_numbers(db, prefix, in_place, &end));
    stream_close(db);
    db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    FUZZ_CHECK(namesfile_scan_numbers_from(db, prefix, in_place, &end, end.last_line));
    FUZZ_CHECK(first_difference(plain, in_place) == -1);
    check_end(end, model_data_end(db_bytes, db_size), db_size);
    stream_close(db);

    const unsigned lowest = namesfile_lowest_free_number(used);
    FUZZ_CHECK(lowest == plain.lowest_free());
    ComputerName name;
    FUZZ_CHECK(namesfile_numbered_name(name, prefix, lowest));
    FUZZ_CHECK(is_numbered_name(name, prefix, lowest));
    return 0;
}
