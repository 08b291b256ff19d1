// csv.cpp: a names database made from a spreadsheet's CSV export, one entry a row, checked as a database before it is kept.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned { MAX_FIELDS = 32 };

// What a header field holds to name each column (upper case), in the order
// of NncheckColumns: the first field that holds one of a column's words is
// that column.
const char* const column_words[NNCHECK_COLUMNS][2] = {
    {"NAME", nullptr}, {"ADDRESS", "MAC"}, {"WORKGROUP", nullptr}, {"DESCRIPTION", "COMMENT"}};

const char* fields[MAX_FIELDS];  // the row's fields, unquoted in place in line_buffer
unsigned field_count;
char entry_text[160];  // the row as an entry, its line break included

// The separator: the first ',' or ';' of the header outside quotes.
char separator_of(const char* header) {
    bool quoted = false;
    for (const char* p = header; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        if (!quoted && (*p == ',' || *p == ';')) return *p;
    }
    return ',';
}

// Splits the row in line_buffer into fields, unquoting each in place: a
// field in double quotes may hold the separator, and "" inside it is one
// quote; blanks around a field go. False when a quoted field does not end
// within the row.
bool split_row(char separator) {
    field_count = 0;
    char* r = line_buffer;
    char* w = line_buffer;
    for (;;) {
        while (*r == ' ' || *r == '\t') ++r;
        char* start = w;
        if (*r == '"') {
            for (++r;; ++r) {
                if (!*r) return false;
                if (*r == '"' && r[1] != '"') break;
                if (*r == '"') ++r;
                *w++ = *r;
            }
            ++r;
        }
        while (*r && *r != separator) *w++ = *r++;
        while (w > start && (w[-1] == ' ' || w[-1] == '\t')) --w;
        const bool last = !*r;
        *w++ = 0;
        ++r;
        if (field_count < MAX_FIELDS) fields[field_count++] = start;
        if (last) return true;
    }
}

// The row's field of a column ("" when the row has none).
const char* field_of(const NncheckColumns& columns, unsigned column) {
    const unsigned at = columns.at[column];
    return at && at <= field_count ? fields[at - 1] : "";
}

// The row's line without its line break; false at the end of the data.
bool read_row(Stream* csv) {
    const unsigned n = stream_read_piece(csv, line_buffer);
    if (!n) return false;
    line_buffer[n - (line_buffer[n - 1] == '\n')] = 0;
    return true;
}

// Why a row cannot become an entry, or null; the entry then in entry_text
// (an empty line for a row of empty fields).
const char* form_entry(const NncheckColumns& columns) {
    const char* name = field_of(columns, NNCHECK_NAME);
    const char* address = field_of(columns, NNCHECK_ADDRESS);
    const char* group = field_of(columns, NNCHECK_WORKGROUP);
    const char* remark = field_of(columns, NNCHECK_DESCRIPTION);
    if (!name[0] && !address[0] && !group[0] && !remark[0]) {
        text_copy(entry_text, "\n");
        return nullptr;
    }
    if (!name[0]) return "the row has no name";
    if (!address[0]) return "the row has no hardware address";
    // A name that begins with '#' would make the line a comment, and a
    // workgroup with a blank would end at it: neither could be read back.
    if (name[0] == '#') return namesfile_name_chars_fault(name);
    Workgroup checked;
    if (const char* fault = group[0] ? namesfile_take_workgroup(group, text_length(group), checked) : nullptr)
        return fault;
    AddressDigits digits;
    if (namesfile_address_digits(address, text_length(address), digits)) address = digits;  // written bare
    if (!text_format(entry_text, "%s\t\t%s%s%s%s%s\n", name, address, group[0] ? " WORKGROUP=" : "", group,
                     remark[0] ? " DESCRIPTION=" : "", remark))
        return "the row is too long for an entry";
    return nullptr;
}

// The columns the header names, where the command line gave none.
bool find_columns(NncheckColumns& columns) {
    for (unsigned column = 0; column < NNCHECK_COLUMNS; ++column) {
        for (unsigned i = field_count; i-- > 0;) {
            char word[64];
            if (!text_copy_n(word, fields[i], text_length(fields[i]) < 63 ? text_length(fields[i]) : 63)) continue;
            text_upcase(word, text_length(word));
            for (const char* key : column_words[column])
                if (key && text_find(word, key)) columns.at[column] = uint8_t(i + 1);
        }
    }
    return columns.at[NNCHECK_NAME] && columns.at[NNCHECK_ADDRESS];
}

}  // namespace

void nncheck_csv_refused(const char* out, int status) {
    os_delete(out);
    stream_printf(stream_err, "Nothing was written to %s.\n", out);
    program_exit(status);
}

__attribute__((noinline)) void nncheck_from_csv(const char* path, const char* out, NncheckColumns columns) {
    Stream* csv = nncheck_open(path);
    if (!read_row(csv)) {
        stream_printf(stream_err, "%s holds no header line.\n", path);
        program_exit(255);
    }
    const char separator = separator_of(line_buffer);
    if (!split_row(separator) || (!columns.at[NNCHECK_NAME] && !find_columns(columns))) {
        stream_printf(stream_err,
                      "%s(1): the header names no column of the name (NAME) or of the address (ADDRESS, MAC): "
                      "give them with /C:name,address[,workgroup[,description]].\n",
                      path);
        program_exit(255);
    }
    Stream* db = stream_create(out);
    if (!db) {
        stream_printf(stream_err, "Can't open %s (write mode)\n", out);
        program_exit(255);
    }
    // The header's line stays, as a comment: line N of the file is row N.
    stream_print(db, "# row 1: the header\n");
    for (unsigned row = 2; read_row(csv); ++row) {
        const char* fault = split_row(separator) ? form_entry(columns) : "a quoted field does not end in the row";
        if (fault) {
            nncheck_printf("%s(%u): %s\n", path, row, fault);
            stream_close(db);
            nncheck_csv_refused(out, 1);
        }
        stream_print(db, entry_text);
    }
    const bool read = !stream_failed(csv);
    stream_close(csv);
    const bool written = stream_close(db);
    if (!read || !written) {
        stream_printf(stream_err, "Error while %s %s\n", read ? "writing to" : "reading", read ? out : path);
        nncheck_csv_refused(out, 255);
    }
}
