// fuzz_nncheck.cpp: the names database checker over any database, with any numbering prefix.
//
// The input's first line is the prefix (at most 15 characters, upper-cased
// as the checker's caller does); the rest is the database. The checker must
// read any file to its end and answer 0 (nothing found) or 1 (findings).
// Inputs stay far below its table limits, so it never refuses one.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "nncheck/nncheck.h"
#include "runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!line_end) return 0;
    const size_t prefix_length = size_t(line_end - data);
    if (prefix_length > 15 || memchr(data, 0, prefix_length)) return 0;
    char prefix[16] = {};
    memcpy(prefix, data, prefix_length);
    text_upcase(prefix, text_length(prefix));
    const uint8_t* db = line_end + 1;
    const int status = nncheck_database(fuzz_file(db, size - size_t(db - data)), prefix);
    FUZZ_CHECK(status == 0 || status == 1);
    return 0;
}
