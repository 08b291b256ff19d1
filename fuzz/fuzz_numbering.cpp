// fuzz_numbering.cpp: the one-pass numbering scan, held against its plain definition (511 candidates searched).
//
// The input's first line is CHNPREFIX (1 to 15 characters); the rest is the
// database, read in the scan's pieces of 127 characters. After each piece
// the table of used numbers must equal the one the plain search gives, and
// so must the lowest free number and the name made from it.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// The definition itself: for each number from 1 to 511, does the candidate
// prefix+"%02d" occur in the upper-cased piece? A piece whose very first
// character is '#', a line feed or a carriage return counts for nothing.
// Not instrumented: the model is not what is being explored, and 511
// searches a piece would otherwise slow the target tenfold.
__attribute__((no_sanitize("address", "undefined", "coverage")))
void plain_scan(const std::vector<std::string>& candidates, const char* piece, unsigned n, UsedNumbers& used) {
    if (n == 0 || piece[0] == '#' || piece[0] == '\n' || piece[0] == '\r') return;
    char upper[NUMBERING_PIECE_SIZE];
    for (unsigned i = 0; i < n; ++i) upper[i] = model_upper(piece[i]);
    for (unsigned k = 1; k < NUMBER_TABLE_SIZE; ++k) {
        const char* c = candidates[k].data();
        const unsigned m = unsigned(candidates[k].size());
        for (unsigned at = 0; !used[k] && at + m <= n; ++at) {
            unsigned i = 0;
            while (i < m && upper[at + i] == c[i]) ++i;
            if (i == m) used[k] = true;
        }
    }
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

    Stream* db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    static UsedNumbers used, plain;
    memset(used, 0, sizeof used);
    memset(plain, 0, sizeof plain);
    static std::string candidates_of;
    static std::vector<std::string> candidates(NUMBER_TABLE_SIZE);
    for (unsigned k = 1; candidates_of != prefix && k < NUMBER_TABLE_SIZE; ++k) {
        char candidate[32];
        snprintf(candidate, sizeof candidate, "%s%02u", prefix, k);
        candidates[k] = candidate;
    }
    candidates_of = prefix;
    static char piece[NUMBERING_PIECE_SIZE];
    while (unsigned n = stream_read_piece(db, piece)) {
        scan_used_numbers(prefix, piece, n, used);
        plain_scan(candidates, piece, n, plain);
        FUZZ_CHECK(memcmp(used, plain, sizeof used) == 0);
    }
    stream_close(db);
    FUZZ_CHECK(!used[0]);
    unsigned plain_lowest = 1;
    while (plain_lowest < NUMBER_TABLE_SIZE && plain[plain_lowest]) ++plain_lowest;
    const unsigned lowest = lowest_free_number(used);
    FUZZ_CHECK(lowest == plain_lowest);
    ComputerName name;
    FUZZ_CHECK(text_format(name, "%s%02d", prefix, int(lowest)));
    char expected[64];
    snprintf(expected, sizeof expected, "%s%02u", prefix, lowest);
    FUZZ_CHECK(strcmp(name, expected) == 0);
    return 0;
}
