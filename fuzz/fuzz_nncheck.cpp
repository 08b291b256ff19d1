// fuzz_nncheck.cpp: the names database checker over any database, with any numbering prefix, and the copy it writes.
//
// The input's first line is the prefix (at most 15 characters, upper-cased
// as the checker's caller does); the rest is the database. The checker must
// read any file to its end and answer 0 (no mistake) or 1 (mistakes).
// Inputs stay far below its table limits, so it never refuses one. With
// /F:, each note listed (/V), it writes a copy that differs from the file
// only where the notes say: a byte order mark dropped, separators of
// addresses and blanks at the ends of lines gone, addresses in upper case,
// nothing added; and the
// boot's numbering scan counts the same numbers in both, for a prefix that
// can begin a computer name (the boot numbers no PC with any other). The
// scan passes over one mark at the start of a file: a copy that begins
// with one (the file began with two) is read otherwise.
#include <string.h>

#include "fuzz/fuzz_support.h"
#include "namesfile/namesfile.h"
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// The bytes without the characters that the copy may drop, letters in
// upper case (the copy writes addresses so).
std::string kept(const std::string& bytes) {
    std::string out;
    for (char c : bytes)
        if (c != ' ' && c != '-' && c != ':' && c != '.') out += c >= 'a' && c <= 'z' ? char(c - 32) : c;
    return out;
}

// The numbers the boot's numbering scan counts in the file.
std::string numbers(const char* path, const char* prefix) {
    Stream* db = stream_open_read(path);
    FUZZ_CHECK(db != nullptr);
    UsedNumbers used;
    FUZZ_CHECK(namesfile_scan_numbers(db, prefix, used));
    stream_close(db);
    return std::string(reinterpret_cast<const char*>(used), sizeof used);
}

std::string read_all(const char* path) {
    std::string bytes;
    FILE* f = fopen(path, "rb");
    FUZZ_CHECK(f != nullptr);
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    fclose(f);
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* line_end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!line_end) return 0;
    const size_t prefix_length = size_t(line_end - data);
    if (prefix_length > 15 || memchr(data, 0, prefix_length)) return 0;
    char prefix[16] = {};
    memcpy(prefix, data, prefix_length);
    text_upcase(prefix, text_length(prefix));
    const uint8_t* db = line_end + 1;
    const size_t db_size = size - size_t(db - data);
    const char* path = fuzz_file(db, db_size);
    FUZZ_CHECK(nncheck_tables_take());  // as the program's entry takes them; once, later calls keep them
    // A UTF-16 file is told as that alone, and ends the run.
    const int handle = os_open_read(path);
    const int utf16 = namesfile_is_utf16(handle);
    os_close(handle);
    if (utf16) return 0;
    const int status = nncheck_database(path, prefix);
    FUZZ_CHECK(status == 0 || status == 1);

    static const std::string copy = std::string(path) + ".copy";
    unlink(copy.c_str());
    FUZZ_CHECK(nncheck_database(path, prefix, {true, copy.c_str(), nullptr}) == status);
    const std::string copied = read_all(copy.c_str());
    std::string file(reinterpret_cast<const char*>(db), db_size);
    static const std::string mark = "\xEF\xBB\xBF";
    if (file.compare(0, 3, mark) == 0) file.erase(0, 3);
    if (prefix[0] && !namesfile_name_chars_fault(prefix) && copied.compare(0, 3, mark) != 0)
        FUZZ_CHECK(numbers(copy.c_str(), prefix) == numbers(path, prefix));
    unlink(copy.c_str());
    FUZZ_CHECK(copied.size() <= file.size());
    FUZZ_CHECK(kept(copied) == kept(file));
    return 0;
}
