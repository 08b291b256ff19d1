// check.cpp: the checker's passes over the names database, and the findings it prints.
//
// The file is read as the lookup reads it (pieces of at most 2047
// characters, upper-cased, comments passed over), three times: a raw pass
// for the Ctrl-Z and the last line break, a first text pass that fills the
// tables with every entry's address and name, and a second that prints the
// findings in the order of the lines.
#include "namesfile/namesfile.h"
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned {
    SCAN_READ = NUMBERING_PIECE_SIZE - 1,  // characters of one numbering read
    NAME_MAX = NNCHECK_NAME_KEY_SIZE - 1,
};

const char* db_path;
const char* numbering_prefix;  // upper case; empty: judge comments by the words in them
unsigned findings;
unsigned entries;
UsedNumbers marked;

// One lookup piece: the text in namesfile_line, its line and where in that
// line it starts.
struct Piece {
    unsigned length;
    unsigned line;
    unsigned offset;
    bool ends_line;   // it ends with the line's line feed
    unsigned pieces;  // pieces of its line up to this one
};

// Reads the pieces in order and numbers their lines from 1.
struct Reader {
    Stream* db;
    unsigned line;    // the line the next piece belongs to
    unsigned offset;  // characters of that line already read
    unsigned pieces;  // pieces of that line already read
};

bool next_piece(Reader& r, Piece& p) {
    p.length = namesfile_read_piece(r.db);
    if (p.length == 0) return false;
    p.line = r.line;
    p.offset = r.offset;
    p.ends_line = namesfile_line[p.length - 1] == '\n';
    p.pieces = ++r.pieces;
    if (p.ends_line) {
        ++r.line;
        r.offset = 0;
        r.pieces = 0;
    } else {
        r.offset += p.length;
    }
    return true;
}

// The lines read: the last counts when it has no line break.
unsigned lines_read(const Reader& r) { return r.offset ? r.line : r.line - 1; }

// The fields of an entry piece, as the lookup sees them.
struct Fields {
    const char* name;
    unsigned name_length;  // 0: a blank piece
    const char* address;
    unsigned address_length;  // 0: nothing follows the name
    bool nameless;            // an address alone: the lookup takes it as the name
};

Fields split(const char* piece) {
    Fields f;
    f.name = namesfile_first_field(piece, &f.name_length);
    f.address = namesfile_first_field(f.name + f.name_length, &f.address_length);
    f.nameless = false;
    if (!f.address_length && f.name_length == NNCHECK_ADDRESS_LENGTH && nncheck_is_address(f.name)) {
        f.address = f.name;
        f.address_length = f.name_length;
        f.nameless = true;
    }
    return f;
}

bool is_address_field(const Fields& f) {
    return f.address_length == NNCHECK_ADDRESS_LENGTH && nncheck_is_address(f.address);
}

void put(const char* text, unsigned length) { stream_write(stream_out, text, length); }

// Opens one finding's line: "path(line): ".
void finding(unsigned line) {
    ++findings;
    stream_printf(stream_out, "%s(%u): ", db_path, line);
}

[[noreturn]] void refuse(const char* what) {
    stream_printf(stream_err, "%s %s\n", db_path, what);
    program_exit(255);
}

Reader open_reader() {
    Reader r = {stream_open_read(db_path), 1, 0, 0};
    if (!r.db) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", db_path);
        program_exit(255);
    }
    return r;
}

void check_line_limit(const Piece& p) {
    if (p.line > NNCHECK_LINE_LIMIT) refuse("has more than 65535 lines: nncheck checks no more.");
}

void end_reader(Reader& r) {
    if (r.db->failed) {
        stream_printf(stream_err, "Error while reading %s\n", db_path);
        program_exit(255);
    }
    stream_close(r.db);
}

// The first text pass: every entry's own address and name into the tables.
void collect() {
    nncheck_tables_clear();
    Reader r = open_reader();
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        if (namesfile_is_comment(namesfile_line)) continue;
        const Fields f = split(namesfile_line);
        if (!f.name_length) continue;
        uint16_t address = NNCHECK_NONE;
        if (is_address_field(f)) {
            address = nncheck_add_address(f.address, uint16_t(p.line));
            if (address == NNCHECK_NONE)
                refuse("holds more than 1023 different hardware addresses: nncheck checks no more.");
        }
        if (f.name_length <= NAME_MAX &&
            nncheck_add_name(f.name, f.name_length, uint16_t(p.line), address) == NNCHECK_NONE)
            refuse("holds more than 1023 different computer names: nncheck checks no more.");
    }
    end_reader(r);
}

// Marks, for every address of the tables that occurs in this piece, that
// the lookup finds it here first (unless an earlier line had it).
void note_addresses_found(const Piece& p, const Fields& f) {
    unsigned run = 0;  // hexadecimal digits in a row up to here
    for (unsigned i = 0; i < p.length; ++i) {
        const char c = namesfile_line[i];
        run = ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) ? run + 1 : 0;
        if (run < NNCHECK_ADDRESS_LENGTH) continue;
        const uint16_t slot = nncheck_find_address(namesfile_line + i + 1 - NNCHECK_ADDRESS_LENGTH);
        if (slot == NNCHECK_NONE) continue;
        NncheckAddress& a = nncheck_address(slot);
        if (a.found_line) continue;
        a.found_line = uint16_t(p.line);
        a.found_name = nncheck_find_name(f.name, f.name_length);
    }
}

void check_name(const Piece& p, const Fields& f) {
    if (text_has_redirection(f.name, f.name_length)) {
        finding(p.line);
        put("the name ", 9);
        put(f.name, f.name_length);
        stream_print(stream_out, " holds <, > or |: onbname refuses it, as the batch file would take it as a "
                                 "redirection\n");
        return;
    }
    const char* fault = namesfile_name_too_long;
    char name[NNCHECK_NAME_KEY_SIZE];
    if (text_copy_n(name, f.name, f.name_length)) fault = namesfile_name_fault(name);
    if (!fault) return;
    finding(p.line);
    put("the name ", 9);
    put(f.name, f.name_length);
    stream_printf(stream_out, " cannot be a NetBIOS computer name (%s)\n", fault);
}

void check_entry(const Piece& p, const Fields& f) {
    if (f.nameless) {
        finding(p.line);
        put("the entry has no name: the lookup takes its address ", 52);
        put(f.address, f.address_length);
        stream_print(stream_out, " as the name\n");
    } else {
        check_name(p, f);
    }
    uint16_t address = NNCHECK_NONE;
    if (!f.address_length) {
        finding(p.line);
        put("no hardware address follows the name ", 37);
        put(f.name, f.name_length);
        stream_print(stream_out, "\n");
    } else if (!is_address_field(f)) {
        finding(p.line);
        put("the address ", 12);
        put(f.address, f.address_length);
        stream_print(stream_out, " is not 12 hexadecimal digits: no address the network client reports matches it\n");
    } else {
        address = nncheck_find_address(f.address);
    }
    if (address != NNCHECK_NONE) {
        const NncheckAddress& a = nncheck_address(address);
        if (a.own_line < p.line) {
            finding(p.line);
            put("the address ", 12);
            put(f.address, f.address_length);
            stream_printf(stream_out, " is listed already in line %u: only the first line holding it counts\n",
                          a.own_line);
        } else if (a.found_line && a.found_line < p.line) {
            finding(p.line);
            put("the address ", 12);
            put(f.address, f.address_length);
            stream_printf(stream_out, " is found first in line %u (inside another address, a name or a remark): ",
                          a.found_line);
            if (a.found_name != NNCHECK_NONE)
                stream_printf(stream_out, "its PC would be named %s\n", nncheck_name(a.found_name).text);
            else
                stream_printf(stream_out, "its PC would take the name of line %u\n", a.found_line);
        }
    }
    const uint16_t name = nncheck_find_name(f.name, f.name_length);
    if (name == NNCHECK_NONE) return;
    const NncheckName& n = nncheck_name(name);
    if (n.line < p.line && (n.address != address || address == NNCHECK_NONE)) {
        finding(p.line);
        stream_printf(stream_out, "the name %s is given already in line %u, to another address: two PCs would "
                                  "share one name\n", n.text, n.line);
    }
}

// The numbering scan reads each line in pieces of 127 characters from the
// line's start and passes over a piece only when its very first character
// is '#', a line feed or a carriage return. So inside a comment (as the
// lookup takes it) it still counts the numbers after leading white space,
// and those in every later piece of a long comment. Its pieces are taken
// here inside the lookup piece, from the line's start; one that a lookup
// piece boundary cuts (a line over 2047 characters) is taken in two parts.
bool is_numbered_word(const char* word, unsigned length) {
    unsigned digits = 0;
    while (digits < length && word[length - 1 - digits] >= '0' && word[length - 1 - digits] <= '9') ++digits;
    if (digits != 2 && digits != 3) return false;
    for (unsigned i = 0; i + digits < length; ++i)
        if (word[i] >= 'A' && word[i] <= 'Z') return true;
    return false;
}

// A character of a word in a comment: the characters names are mostly made
// of, so that "(LAB05)," gives the word LAB05.
bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 128;
}

// Without a prefix: the words of a scanned piece that look like numbered
// names (a letter, and two or three digits at the end). Prints them, apart
// by blanks, when first is given (true before the first word of a line);
// returns how many there are.
unsigned numbered_words(const char* text, unsigned length, bool* first) {
    unsigned count = 0;
    unsigned i = 0;
    while (i < length) {
        while (i < length && !is_word_char(text[i])) ++i;
        const unsigned start = i;
        while (i < length && is_word_char(text[i])) ++i;
        if (i > start && is_numbered_word(text + start, i - start)) {
            ++count;
            if (first) {
                if (!*first) put(" ", 1);
                *first = false;
                put(text + start, i - start);
            }
        }
    }
    return count;
}

// Calls each(start, length) for every numbering piece (or part of one) in
// this lookup piece.
template <typename Each>
void each_scan_piece(const Piece& p, Each each) {
    unsigned start = 0;
    unsigned next = SCAN_READ - p.offset % SCAN_READ;  // where the next one begins
    while (start < p.length) {
        const unsigned end = next < p.length ? next : p.length;
        each(start, end - start);
        start = end;
        next += SCAN_READ;
    }
}

void check_comment(const Piece& p) {
    const char* kind = text_is_space(namesfile_line[0]) ? "a comment with white space before its '#'"
                                                      : "a comment longer than a numbering read (127 characters)";
    if (numbering_prefix[0]) {
        for (bool& m : marked) m = false;
        each_scan_piece(p, [&](unsigned start, unsigned length) {
            scan_used_numbers(numbering_prefix, namesfile_line + start, length, marked);
        });
        bool any = false;
        for (bool m : marked) any = any || m;
        if (!any) return;
        finding(p.line);
        stream_printf(stream_out, "%s: the numbering still counts", kind);
        for (unsigned n = 1; n < NUMBER_TABLE_SIZE; ++n)
            if (marked[n]) stream_printf(stream_out, " %s%02d", numbering_prefix, n);
        stream_printf(stream_out, " in it as taken (CHNPREFIX=%s)\n", numbering_prefix);
        return;
    }
    unsigned words = 0;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(namesfile_line + start, length))
            words += numbered_words(namesfile_line + start, length, nullptr);
    });
    if (!words) return;
    finding(p.line);
    stream_printf(stream_out, "%s: the numbering still counts numbered names in it as taken (", kind);
    bool first = true;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(namesfile_line + start, length)) numbered_words(namesfile_line + start, length, &first);
    });
    stream_print(stream_out, "; set CHNPREFIX to check one prefix)\n");
}

void report_long_line(unsigned line, unsigned pieces) {
    finding(line);
    stream_printf(stream_out, "the line is longer than a lookup read (2047 characters): it is read in %u pieces, "
                              "each taken as a line of its own\n", pieces);
}

// The second text pass: every finding, line by line.
Reader report() {
    Reader r = open_reader();
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        if (namesfile_is_comment(namesfile_line)) {
            check_comment(p);
        } else {
            const Fields f = split(namesfile_line);
            if (f.name_length) {
                ++entries;
                note_addresses_found(p, f);
                check_entry(p, f);
            }
        }
        if (p.ends_line && p.pieces > 1) report_long_line(p.line, p.pieces);
    }
    if (r.offset && r.pieces > 1) report_long_line(r.line, r.pieces);  // the last line, without a break
    return r;
}
}  // namespace

int nncheck_database(const char* path, const char* prefix) {
    db_path = path;
    numbering_prefix = prefix;
    findings = entries = 0;

    const int handle = os_open_read(path);
    if (handle < 0) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", path);
        return 255;
    }
    const NamesfileDataEnd end = namesfile_data_end(handle);
    os_close(handle);
    if (end.read_failed) {
        stream_printf(stream_err, "Error while reading %s\n", path);
        return 255;
    }

    collect();
    Reader r = report();
    // The reader stopped where the data ends: the line of the Ctrl-Z, or the last line.
    if (end.hidden_data) {
        finding(r.line);
        stream_print(stream_out, "a Ctrl-Z ends the data here, before more text: nothing behind it is read, and "
                                 "onbname adds no PC to this file\n");
    } else if (end.needs_break) {
        finding(r.line);
        stream_print(stream_out, "the last line has no line break: a line appended without one would join it\n");
    }
    const unsigned lines = lines_read(r);
    end_reader(r);
    stream_printf(stream_out, "%s: %u line%s, %u entr%s, ", path, lines, lines == 1 ? "" : "s", entries,
                  entries == 1 ? "y" : "ies");
    if (findings)
        stream_printf(stream_out, "%u finding%s\n", findings, findings == 1 ? "" : "s");
    else
        stream_print(stream_out, "no findings\n");
    return findings ? 1 : 0;
}
