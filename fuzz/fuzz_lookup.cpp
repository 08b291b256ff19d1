// fuzz_lookup.cpp: the lookup over a names database, held against a plain reading of the file format.
//
// The input's first line is the hardware address (1 to 17 characters), or
// '=' and a name (the lookup of who has a name); the rest is the database,
// which the walk reads in blocks of a size the input draws. The first piece
// (2047 characters) that is not a comment and holds the address gives its
// first field, upper-cased; a field of more than 31 characters is refused,
// an empty one (white space, then a NUL byte) names nobody, and one that a
// NUL byte ends is a name holding it. An address in one of the notations
// (12 digits bare, six pairs joined by '-' or ':', three groups of four
// joined by '.' or '-') is held by a piece with its bare digits anywhere or
// a joined notation of them standing alone; any other text is no address,
// and the lookup takes none. A name is held by a piece whose first field it
// is. A byte order mark at the start of the file is no part of the first
// line. The lookup tells the line of the entry it took.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
bool separator(char c) { return c == '-' || c == ':' || c == '.'; }

// Whether the upper-cased piece holds the address (its 12 digits) as the
// lookup must see it: the bare digits anywhere, a joined notation standing
// alone.
bool holds(const std::string& piece, const std::string& digits) {
    if (piece.find(digits) != std::string::npos) return true;
    for (const std::string& form : model_joined_forms(digits)) {
        for (size_t at = piece.find(form); at != std::string::npos; at = piece.find(form, at + 1)) {
            const size_t after = at + form.size();
            const bool alone_before = at == 0 || !(model_hex(piece[at - 1]) || separator(piece[at - 1]));
            const bool alone_after = after == piece.size() || !(model_hex(piece[after]) || separator(piece[after]));
            if (alone_before && alone_after) return true;
        }
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!line_end) return 0;
    std::string wanted(reinterpret_cast<const char*>(data), size_t(line_end - data));
    const bool by_name = !wanted.empty() && wanted[0] == '=';
    if (by_name) wanted.erase(0, 1);
    if (wanted.empty() || wanted.size() >= sizeof(HardwareAddress) || wanted.find('\0') != std::string::npos)
        return 0;
    const uint8_t* db_bytes = line_end + 1;
    const size_t db_size = size - size_t(db_bytes - data);
    fuzz_walk_block(data, size, {65536, 32768, 4096, 3000, 2100, 2050, 2049, 0});

    Stream* db = stream_open_read(fuzz_file(db_bytes, db_size));
    FUZZ_CHECK(db);
    ComputerName name = {};
    HardwareAddress address = {};
    memcpy(address, wanted.data(), wanted.size());
    EntryKey key;
    const std::string digits = by_name ? "" : model_address_digits(wanted);
    // The lookup takes an address in a notation, and nothing else.
    if (by_name ? !namesfile_name_key(address, key) : !namesfile_address_key(address, key)) {
        FUZZ_CHECK(by_name || digits.empty());
        stream_close(db);
        return 0;
    }
    FUZZ_CHECK(by_name || !digits.empty());
    const LookupResult result = namesfile_lookup(db, key, name);
    // A name's line is counted as the file is read; an address's is counted
    // afterwards from where its line starts.
    FUZZ_CHECK(by_name || result.status == LOOKUP_NOT_LISTED || result.line == 0);
    // The piece that decided stays in the line buffer.
    const bool piece_kept = result.status != LOOKUP_FOUND || text_find(line_buffer, name);
    const unsigned found_line = result.status == LOOKUP_NOT_LISTED ? 0 : namesfile_entry_line(db, result);
    stream_close(db);
    std::string upper_name;
    for (char c : wanted) upper_name += model_upper(c);
    size_t text_size = db_size, mark;
    const uint8_t* text_bytes = names_data(db_bytes, &text_size, &mark);

    LookupStatus expected = LOOKUP_NOT_LISTED;
    std::string expected_name;
    unsigned line = 0;  // of the piece, from 1
    unsigned next_line = 1;
    for (std::string piece : text_pieces(text_mode(text_bytes, text_size), LOOKUP_PIECE_SIZE)) {
        line = next_line;
        if (piece.back() == '\n') ++next_line;
        for (char& c : piece) c = model_upper(c);
        const std::string text = c_text(piece);
        const size_t first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos && text[first] == '#') continue;
        size_t end = first == std::string::npos ? text.size() : first;
        while (end < text.size() && !model_space(text[end])) ++end;
        const std::string field = first == std::string::npos ? "" : text.substr(first, end - first);
        if (by_name ? field != upper_name : !holds(piece, digits)) continue;
        // A NUL byte where the name would start, or a name that a byte
        // order mark begins: the line is refused.
        if (field.empty()) {
            if (text.size() == piece.size()) continue;
            expected = LOOKUP_LINE_STARTS_NUL;
            break;
        }
        if (field.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            expected = LOOKUP_LINE_STARTS_MARK;
            break;
        }
        if (field.size() >= sizeof name) {
            expected = LOOKUP_NAME_TOO_LONG;
            break;
        }
        // A NUL byte right behind the field stands inside the name.
        expected = end == text.size() && text.size() < piece.size() ? LOOKUP_NAME_HOLDS_NUL : LOOKUP_FOUND;
        expected_name = field;
        break;
    }
    FUZZ_CHECK(result.status == expected);
    if (expected == LOOKUP_FOUND || expected == LOOKUP_NAME_HOLDS_NUL) FUZZ_CHECK(expected_name == name);
    // The line of the entry that names the PC, or that is refused.
    if (expected != LOOKUP_NOT_LISTED) FUZZ_CHECK(found_line == line);
    FUZZ_CHECK(piece_kept);
    return 0;
}
