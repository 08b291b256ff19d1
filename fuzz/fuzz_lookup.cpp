// fuzz_lookup.cpp: the lookup over a names database, held against a plain reading of the file format.
//
// The input's first line is the hardware address (1 to 15 characters); the
// rest is the database. The first piece (2047 characters) that is not a
// comment and holds the upper-cased address gives its first field, upper-
// cased; a field of more than 31 characters is refused, an empty one (white
// space, then a NUL byte) names nobody.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!line_end) return 0;
    std::string wanted(reinterpret_cast<const char*>(data), size_t(line_end - data));
    if (wanted.empty() || wanted.size() >= sizeof(HardwareAddress) || wanted.find('\0') != std::string::npos)
        return 0;
    for (char& c : wanted) c = model_upper(c);
    const uint8_t* db_bytes = line_end + 1;
    const size_t db_size = size - size_t(db_bytes - data);

    Stream* db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    ComputerName name = {};
    HardwareAddress address = {};
    memcpy(address, wanted.data(), wanted.size());
    const LookupResult result = namesfile_lookup(db, address, name);
    stream_close(db);

    LookupResult expected = LOOKUP_NOT_LISTED;
    std::string expected_name;
    for (std::string piece : text_pieces(text_mode(db_bytes, db_size), LOOKUP_PIECE_SIZE)) {
        for (char& c : piece) c = model_upper(c);
        const std::string text = c_text(piece);
        const size_t first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos && text[first] == '#') continue;
        if (piece.find(wanted) == std::string::npos) continue;
        size_t end = first == std::string::npos ? text.size() : first;
        while (end < text.size() && !model_space(text[end])) ++end;
        const std::string field = first == std::string::npos ? "" : text.substr(first, end - first);
        if (field.size() >= sizeof name) {
            expected = LOOKUP_NAME_TOO_LONG;
            break;
        }
        if (field.empty()) continue;
        expected = LOOKUP_FOUND;
        expected_name = field;
        break;
    }
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(expected_name == name);
    return 0;
}
