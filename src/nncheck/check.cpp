// check.cpp: the checker's passes over the names database, and the findings it prints.
//
// The file is read as the lookup reads it (pieces of at most 2047
// characters, upper-cased, comments passed over), three times: a raw pass
// for the Ctrl-Z and the last line break, a first text pass that fills the
// tables with every entry's address and name, and a second that prints the
// findings in the order of the lines. With a numbering prefix, the boot's
// own numbering scan then reads it once more for the summary.
#include "namesfile/namesfile.h"
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/exit.h"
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
UsedNumbers& marked = nncheck_numbers;  // one comment's numbers; the summary's scan comes after

// One lookup piece: the text in line_buffer, its line and where in that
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
    p.ends_line = line_buffer[p.length - 1] == '\n';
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

// The fields of an entry piece as the lookup sees them, and the address
// the entry stands for: the first field after the name that is an address
// in one of the notations, up to a remark ('#').
struct Fields {
    const char* name;
    unsigned name_length;  // 0: a blank piece
    const char* address;
    unsigned address_length;  // 0: nothing but a remark follows the name
    AddressDigits digits;     // with is_address
    bool is_address;
    bool nameless;     // the address stands first: the lookup takes it as the name
    bool inner_words;  // words stand between the name and the address: a blank inside the name
    bool nul_in_name;  // a NUL byte ends the name's field inside the piece
};

// Past the name's field and what a NUL byte joins to it: the boot refuses
// such a name whole, and the address is looked for behind it.
const char* past_name(const Fields& f, const char* end) {
    const char* p = f.name + f.name_length;
    while (f.nul_in_name && p < end && (!*p || !text_is_space(*p))) ++p;
    return p;
}

Fields split(const char* piece, unsigned n) {
    Fields f = {};
    f.name = namesfile_first_field(piece, &f.name_length);
    const char* const end = piece + n;
    f.nul_in_name = f.name_length && f.name + f.name_length < end && !f.name[f.name_length];
    const char* second = nullptr;
    unsigned second_length = 0;
    for (const char* p = past_name(f, end);;) {
        unsigned length;
        const char* field = namesfile_first_field(p, &length);
        if (!length || *field == '#') break;
        if (!second) second = field, second_length = length;
        if (namesfile_address_digits(field, length, f.digits)) {
            f.address = field;
            f.address_length = length;
            f.is_address = true;
            f.inner_words = field != second;
            return f;
        }
        p = field + length;
    }
    if (f.name_length && namesfile_address_digits(f.name, f.name_length, f.digits)) {
        f.address = f.name;
        f.address_length = f.name_length;
        f.is_address = f.nameless = true;
    } else {
        f.address = second;
        f.address_length = second_length;
    }
    return f;
}

NncheckNotation notation(const Fields& f) {
    return f.is_address ? nncheck_notation(f.address, f.address_length) : NNCHECK_BARE;
}

// Opens one finding's line: "path(line): ".
void finding(unsigned line) {
    ++findings;
    nncheck_printf("%s(%u): ", db_path, line);
}

// Opens a finding about an entry: "path(line): NAME ADDRESS: ", the fields
// as written from the name to the address, kept on one line.
void entry_finding(const Piece& p, const Fields& f) {
    finding(p.line);
    const char* end = f.address_length ? f.address + f.address_length : f.name + f.name_length;
    const char* field = f.nameless ? f.address : f.name;
    for (;;) {
        unsigned length;
        field = namesfile_first_field(field, &length);
        nncheck_put(field, length);
        field = field == f.name ? past_name(f, line_buffer + p.length) : field + length;
        if (field >= end) break;
        nncheck_put("\t", 1);
    }
    nncheck_put(": ", 2);
}

// An earlier entry that a finding names beside its own: " (LAB05
// 00-A0-C9-FD-7F-E4)", with what the tables hold of it.
void other_entry(uint16_t name, NncheckWritten address) {
    const uint16_t slot = nncheck_written_slot(address);
    if (name == NNCHECK_NONE && slot == NNCHECK_NONE) return;
    HardwareAddress text = "";
    if (slot != NNCHECK_NONE) nncheck_address_text(slot, nncheck_written_notation(address), text);
    const char* name_text = name == NNCHECK_NONE ? "" : nncheck_name(name).text;
    nncheck_printf(" (%s%s%s)", name_text, name_text[0] && text[0] ? "\t" : "", text);
}

[[noreturn]] void refuse(const char* what) {
    stream_printf(stream_err, "%s %s\n", db_path, what);
    program_exit(255);
}

Reader open_reader() { return {nncheck_open(db_path), 1, 0, 0}; }

void check_line_limit(const Piece& p) {
    if (p.line > NNCHECK_LINE_LIMIT) refuse("has more than 65535 lines: nncheck checks no more.");
}

void end_reader(Reader& r) {
    if (r.db->failed) nncheck_unreadable(db_path);
    stream_close(r.db);
}

// The first text pass: every entry's own address and name into the tables.
void collect() {
    nncheck_tables_clear();
    Reader r = open_reader();
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        if (namesfile_is_comment(line_buffer)) continue;
        const Fields f = split(line_buffer, p.length);
        if (!f.name_length) continue;
        uint16_t address = NNCHECK_NONE;
        if (f.is_address) {
            address = nncheck_add_address(f.digits, uint16_t(p.line), notation(f));
            if (address == NNCHECK_NONE)
                refuse("holds more than 1023 different hardware addresses: nncheck checks no more.");
        }
        uint16_t name = NNCHECK_NONE;
        if (f.name_length <= NAME_MAX) {
            name = nncheck_add_name(f.name, f.name_length, uint16_t(p.line), nncheck_written(address, notation(f)));
            if (name == NNCHECK_NONE) refuse("holds more than 1023 different computer names: nncheck checks no more.");
        }
        if (address == NNCHECK_NONE) continue;
        NncheckAddress& a = nncheck_address(address);
        if (a.own_line == p.line && a.own_name == NNCHECK_NONE) a.own_name = name;
    }
    end_reader(r);
}

// Marks, for every address of the tables that the lookup would find in
// this piece, that it finds it here first (unless an earlier line had it).
// The lookup's own search decides, at every place where an address could
// start.
void note_addresses_found(const Piece& p, const Fields& f) {
    for (unsigned i = 0; i < p.length; ++i) {
        AddressDigits digits;
        if (!namesfile_address_at(line_buffer + i, p.length - i, digits)) continue;
        const uint16_t slot = nncheck_find_address(digits);
        if (slot == NNCHECK_NONE) continue;
        NncheckAddress& a = nncheck_address(slot);
        if (a.found_line) continue;
        HardwareAddress address;
        text_copy(address, digits);
        EntryKey key;
        namesfile_address_key(address, key);
        if (!namesfile_find_address(line_buffer, p.length, key)) continue;
        a.found_line = uint16_t(p.line);
        a.found_name = nncheck_find_name(f.name, f.name_length);
    }
}

void check_name(const Piece& p, const Fields& f) {
    if (f.name_length >= COMPUTER_NAME_SIZE) {
        entry_finding(p, f);
        nncheck_printf("the name is longer than %u characters: onbname stops with an error for this PC\n",
                       COMPUTER_NAME_SIZE - 1);
        return;
    }
    ComputerName name;
    text_copy_n(name, f.name, f.name_length);
    if (f.nul_in_name) {
        entry_finding(p, f);
        nncheck_printf("a NUL byte follows %s in the name (%s): onbname refuses it\n", name, namesfile_name_control);
    } else if (const char* fault = namesfile_name_chars_fault(name)) {
        entry_finding(p, f);
        nncheck_printf("the name cannot be a NetBIOS computer name (%s): onbname refuses it\n", fault);
    } else if (namesfile_name_fault(name) == namesfile_name_too_long) {
        entry_finding(p, f);
        nncheck_printf("the name cannot be a NetBIOS computer name (%s): onbname applies it with a warning, and "
                       "Windows keeps %s\n",
                       namesfile_name_too_long, nncheck_windows_keeps(name));
    }
}

const char* const notation_words[] = {"", "pairs joined by '-'", "pairs joined by ':'", "groups of four joined by '.'",
                                     "groups of four joined by '-'"};

// What the lookup makes of the entry's name: none, a bad one, or the first
// word of a name with a blank in it.
void check_entry_name(const Piece& p, const Fields& f) {
    if (f.nameless) {
        entry_finding(p, f);
        nncheck_printf("the entry has no name before its address: the lookup takes the address as the name\n");
    } else {
        check_name(p, f);
    }
    if (f.inner_words) {
        entry_finding(p, f);
        nncheck_printf("a blank inside the name: the PC with this address is named ");
        nncheck_put(f.name, f.name_length);
        nncheck_put("\n", 1);
    }
}

// Whether the entry's address is one, and written as onbname writes it.
void check_address_text(const Piece& p, const Fields& f) {
    AddressFault reason;
    if (!f.address_length) {
        entry_finding(p, f);
        nncheck_printf("no hardware address follows the name\n");
    } else if (namesfile_address_fault(f.address, f.address_length, reason, '\t')) {
        entry_finding(p, f);
        nncheck_printf("the address %s\n", reason);
    } else if (notation(f) != NNCHECK_BARE && !f.nameless) {
        entry_finding(p, f);
        nncheck_printf("the address is in %s, which the lookup finds; onbname writes it bare: %s\n",
                       notation_words[notation(f)], f.digits);
    }
}

// Whether an earlier line takes the entry's PC: one with the same address,
// or one that holds it inside another text.
void check_address_taken(const Piece& p, const Fields& f, uint16_t address) {
    if (address == NNCHECK_NONE) return;
    const NncheckAddress& a = nncheck_address(address);
    if (a.own_line < p.line) {
        entry_finding(p, f);
        nncheck_printf("the address is listed already in line\t%u", a.own_line);
        other_entry(a.own_name, nncheck_written(address, nncheck_own_notation(address)));
        nncheck_printf(": only the first line holding it counts\n");
    } else if (a.found_line && a.found_line < p.line) {
        entry_finding(p, f);
        nncheck_printf("the lookup finds the address first in line\t%u", a.found_line);
        other_entry(a.found_name, nncheck_own_address_of(a.found_line));
        nncheck_printf(", inside another address, a name or a remark: ");
        if (a.found_name != NNCHECK_NONE)
            nncheck_printf("its PC is named %s\n", nncheck_name(a.found_name).text);
        else
            nncheck_printf("its PC takes the name of line\t%u\n", a.found_line);
    }
}

// Whether an earlier entry gives the same name to another address.
void check_name_taken(const Piece& p, const Fields& f, uint16_t address) {
    const uint16_t name = nncheck_find_name(f.name, f.name_length);
    if (name == NNCHECK_NONE) return;
    const NncheckName& n = nncheck_name(name);
    if (n.line < p.line && (nncheck_written_slot(n.address) != address || address == NNCHECK_NONE)) {
        entry_finding(p, f);
        nncheck_printf("the name is given already in line\t%u", n.line);
        other_entry(name, n.address);
        nncheck_printf(", to another address: two PCs would share one name\n");
    }
}

void check_entry(const Piece& p, const Fields& f) {
    check_entry_name(p, f);
    check_address_text(p, f);
    const uint16_t address = f.is_address ? nncheck_find_address(f.digits) : NNCHECK_NONE;
    check_address_taken(p, f, address);
    check_name_taken(p, f, address);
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
                if (!*first) nncheck_put(" ", 1);
                *first = false;
                nncheck_put(text + start, i - start);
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
    const char* kind = text_is_space(line_buffer[0]) ? "a comment with white space before its '#'"
                                                      : "a comment longer than a numbering read (127 characters)";
    if (numbering_prefix[0]) {
        for (unsigned char& m : marked) m = 0;
        each_scan_piece(p, [&](unsigned start, unsigned length) {
            namesfile_mark_used_numbers(numbering_prefix, line_buffer + start, length, marked);
        });
        bool any = false;
        for (unsigned char m : marked) any = any || m;
        if (!any) return;
        finding(p.line);
        nncheck_printf("%s: the numbering still counts", kind);
        for (unsigned n = 1; n < NUMBER_TABLE_SIZE; ++n)
            if (namesfile_number_used(marked, n)) nncheck_printf(" %s%02d", numbering_prefix, n);
        nncheck_printf(" in it as taken (CHNPREFIX=%s)\n", numbering_prefix);
        return;
    }
    unsigned words = 0;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(line_buffer + start, length))
            words += numbered_words(line_buffer + start, length, nullptr);
    });
    if (!words) return;
    finding(p.line);
    nncheck_printf("%s: the numbering still counts numbered names in it as taken (", kind);
    bool first = true;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(line_buffer + start, length)) numbered_words(line_buffer + start, length, &first);
    });
    nncheck_printf("; set CHNPREFIX to check one prefix)\n");
}

void report_long_line(unsigned line, unsigned pieces) {
    finding(line);
    nncheck_printf("the line is longer than a lookup read (2047 characters): it is read in %u pieces, "
                   "each taken as a line of its own\n", pieces);
}

// The second text pass: every finding, line by line.
Reader report() {
    Reader r = open_reader();
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        if (namesfile_is_comment(line_buffer)) {
            check_comment(p);
        } else {
            const Fields f = split(line_buffer, p.length);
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

// Where the data of the file ends, read raw before the text passes; an
// error is told on standard error and gives false.
bool read_data_end(const char* path, NamesfileDataEnd& end) {
    const int handle = os_open_read(path);
    if (handle < 0) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", path);
        return false;
    }
    nncheck_refuse_device(handle, path);
    end = namesfile_data_end(handle);
    os_close(handle);
    if (end.read_failed) stream_printf(stream_err, "Error while reading %s\n", path);
    return !end.read_failed;
}

// The findings of the end of the data, on the line where the reader stopped:
// the line of the Ctrl-Z, or the last line.
void check_data_end(const Reader& r, const NamesfileDataEnd& end) {
    if (end.hidden_data) {
        finding(r.line);
        nncheck_printf("a Ctrl-Z ends the data here, before more text: nothing behind it is read, and "
                       "onbname adds no PC to this file\n");
        return;
    }
    if (end.needs_break) {
        finding(r.line);
        nncheck_printf("the last line has no line break: a line appended without one would join it\n");
    }
    if (end.at < end.size) {
        finding(r.line);
        nncheck_printf("the data ends in a Ctrl-Z: a PC that cannot lock the file (DOS without SHARE, a server "
                       "without locking) cannot add itself to it\n");
    }
}

// The summary line: lines, entries, findings and, with a prefix, the
// numbering as a PC added now would get it.
void print_summary(const char* path, const char* prefix, unsigned lines) {
    nncheck_printf("%s: %u line%s, %u entr%s, ", path, lines, lines == 1 ? "" : "s", entries,
                   entries == 1 ? "y" : "ies");
    if (findings)
        nncheck_printf("%u finding%s", findings, findings == 1 ? "" : "s");
    else
        nncheck_printf("no findings");
    if (prefix[0]) {
        ComputerName next;
        unsigned used;
        const char* fault;
        if (!nncheck_numbering(path, prefix, next, &used, &fault)) nncheck_unreadable(path);
        nncheck_printf("; numbering: %s next", next);
        if (fault) nncheck_printf(", which onbname refuses (%s)", fault);
        nncheck_printf(", %u\tof\t511\tused", used);
    }
    nncheck_printf("\n");
}
}  // namespace

int nncheck_database(const char* path, const char* prefix) {
    db_path = path;
    numbering_prefix = prefix;
    findings = entries = 0;
    nncheck_wrap_reset();
    NamesfileDataEnd end;
    if (!read_data_end(path, end)) return 255;
    collect();
    Reader r = report();
    check_data_end(r, end);
    const unsigned lines = lines_read(r);
    end_reader(r);
    print_summary(path, prefix, lines);
    return findings ? 1 : 0;
}
