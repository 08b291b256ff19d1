// numbering.cpp: which numbers the database lines already use, the lowest free one, and the scan that finds them.
#include "namesfile/namesfile.h"
#include "namesfile/walk.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
unsigned digit(char c) { return unsigned(c - '0'); }
}  // namespace

bool namesfile_scan_skips(const char* piece, unsigned length) {
    return length == 0 || piece[0] == '#' || piece[0] == '\n' || piece[0] == '\r';
}

// The names are prefix+"%02d": two digits with a leading zero for 1 to 9, two
// for 10 to 99, three without a leading zero for 100 to 512. So behind each
// occurrence of the prefix, the two digits there name one number (00 none),
// and a third digit after a non-zero first one names a second: LAB100 marks
// 10 and 100, LAB005 nothing. Occurrences may overlap (prefix AA in AAA01).
void namesfile_mark_used_numbers(const char* prefix, const char* piece, unsigned length, UsedNumbers& used) {
    if (namesfile_scan_skips(piece, length)) return;
    const unsigned prefix_length = text_length(prefix);
    for (unsigned at = 0; at + prefix_length + 2 <= length; ++at) {
        unsigned i = 0;
        while (i < prefix_length && text_upper(piece[at + i]) == text_upper(prefix[i])) ++i;
        if (i < prefix_length) continue;
        const char* digits = piece + at + prefix_length;
        if (!is_digit(digits[0]) || !is_digit(digits[1])) continue;
        const unsigned two = digit(digits[0]) * 10 + digit(digits[1]);
        if (two != 0) namesfile_mark_number(used, two);
        if (at + prefix_length + 3 <= length && is_digit(digits[2]) && digits[0] != '0') {
            const unsigned three = two * 10 + digit(digits[2]);
            if (three <= NUMBER_LAST) namesfile_mark_number(used, three);
        }
    }
}

unsigned namesfile_lowest_free_number(const UsedNumbers& used) {
    unsigned n = 1;
    while (n < NUMBER_TABLE_SIZE && namesfile_number_used(used, n)) ++n;
    return n;
}

bool namesfile_numbered_name(ComputerName& name, const char* prefix, unsigned number) {
    return text_format(name, "%s%02d", prefix, number);
}

namespace {
// The numbering scan as a reader of the walk (whose text is the prefix):
// the numbers in use.
struct NumberReader {
    WalkReader walk;
    UsedNumbers* used;
};

OS_TRANSIENT_CODE bool number_judge(WalkReader* walk, char* piece, unsigned n, int32_t, unsigned) {
    NumberReader& r = *reinterpret_cast<NumberReader*>(walk);
    namesfile_mark_used_numbers(r.walk.text, piece, n, *r.used);
    return false;
}
}  // namespace

bool namesfile_scan_numbers_from(Stream* db, const char* prefix, UsedNumbers& used, NamesfileDataEnd* end,
                                 int32_t from) {
    const unsigned length = text_length(prefix);
    NumberReader reader = {{prefix, (unsigned char)length, 1, walk_text_pairs(length), false, 2, NUMBERING_PIECE_SIZE,
                            number_judge},
                           &used};
    return namesfile_walk(db, &reader.walk, end, from);
}

bool namesfile_scan_numbers(Stream* db, const char* prefix, UsedNumbers& used, NamesfileDataEnd* end) {
    for (unsigned char& u : used) u = 0;
    return namesfile_scan_numbers_from(db, prefix, used, end, 0);
}
