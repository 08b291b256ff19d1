// check.cpp: the checker's passes over the names database, and the findings it prints.
//
// The file is read as the lookup reads it (pieces of at most 2047
// characters, upper-cased, comments passed over): a raw pass for the
// Ctrl-Z, the last line break and a byte order mark, a text pass that fills
// the tables with every entry's addresses and name, then a pass that prints
// the mistakes in the order of the lines and counts the notes, and, when
// notes are to be listed one by one, a pass that prints them. With a
// numbering prefix, the boot's own numbering scan then reads it once more
// for the summary.
//
// A mistake is what changes what a PC gets or what the numbering gives, or
// what the boot refuses; a note is what the lookup reads as meant, but is
// worth writing otherwise. Notes of one kind are summed up in one line
// unless they are asked for one by one.
#include "namesfile/namesfile.h"
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned {
    SCAN_READ = NUMBERING_PIECE_SIZE - 1,  // characters of one numbering read
    NAME_MAX = NNCHECK_NAME_KEY_SIZE - 1,
    FIRST_LINES = 5,  // of a kind of notes summed up in one line
};

// What a finding is: a note of one kind, or a mistake.
enum Kind : unsigned { NOTE_JOINED, NOTE_MARK, NOTE_NO_BREAK, NOTE_WITHDRAWN, NOTE_KINDS, MISTAKE = NOTE_KINDS };
enum Pass { PASS_MISTAKES, PASS_NOTES };

struct NoteTally {
    unsigned count;
    uint16_t first[FIRST_LINES];
};

const char* db_path;
const char* shown_path;  // the path the findings name
const char* numbering_prefix;  // upper case; empty: judge comments by the words in them
Pass pass;
bool each_note;      // every note one by one
unsigned only_line;  // 0, or the one line whose findings are printed
const EntryKey* bearing_key;  // with only_line: the address whose other lines are shown too
unsigned bearing_line;        // the line being read, when it holds that address
unsigned mistakes;
unsigned shown_mistakes;
unsigned entries;
NoteTally notes[NOTE_KINDS];
bool has_mark;       // the file begins with a byte order mark
UsedNumbers& marked = nncheck_numbers;  // one comment's or name's numbers; the summary's scan comes after

// Names of the prefix with three digits or more: the numbers they make the
// numbering count as taken (in names), those that entries are named
// (named), and of those names that count a number no entry has, how many
// and the first.
UsedNumbers in_names;
UsedNumbers named;
unsigned odd_names;
unsigned odd_line;
ComputerName odd_name;

// Work texts kept off the stack, which the DOS program has little of.
NamesfileDataEnd data_end;
NncheckEntry& entry = nncheck_piece_entry;
AddressFault fault_words;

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

NncheckNotation notation(const NncheckEntry& e) {
    return e.is_address ? nncheck_notation(e.address, e.address_length) : NNCHECK_BARE;
}

// Opens one finding's line, "path(line): ", and counts it. What this pass
// does not show (the other kind, another line than the one asked for, a
// note summed up) is counted and muted, text and all, up to the next.
void finding(unsigned line, Kind kind) {
    bool shown = !only_line || line == only_line || line == bearing_line;
    if (kind == MISTAKE) {
        shown = shown && pass == PASS_MISTAKES;
        if (pass == PASS_MISTAKES) ++mistakes;
        shown_mistakes += shown;
    } else {
        NoteTally& tally = notes[kind];
        if (pass == PASS_MISTAKES && tally.count++ < FIRST_LINES) tally.first[tally.count - 1] = uint16_t(line);
        shown = shown && pass == PASS_NOTES && (each_note || only_line || tally.count == 1);
    }
    nncheck_mute(!shown);
    nncheck_printf("%s(%u): ", shown_path, line);
}

// Opens a finding about an entry: "path(line): NAME ADDRESS: ", the fields
// as written from the name to end (the end of the address it is about),
// kept on one line.
void entry_finding(const Piece& p, const NncheckEntry& e, const char* end, Kind kind = MISTAKE) {
    finding(p.line, kind);
    const char* field = e.nameless ? e.address : e.name;
    for (;;) {
        unsigned length;
        field = namesfile_first_field(field, &length);
        nncheck_put(field, length);
        field = field == e.name ? nncheck_past_name(e) : field + length;
        if (field >= end) break;
        nncheck_put("\t", 1);
    }
    nncheck_put(": ", 2);
}

// The end of what a finding about the entry as a whole shows: the first
// address, or the name.
const char* entry_end(const NncheckEntry& e) {
    return e.address_length ? e.address + e.address_length : e.name + e.name_length;
}

// An earlier entry that a finding names beside its own: " (LAB05
// 00-A0-C9-FD-7F-E4)", with what the tables hold of it.
void other_entry(uint16_t name, NncheckWritten address) {
    const uint16_t slot = nncheck_written_slot(address);
    if (name == NNCHECK_NONE && slot == NNCHECK_NONE) return;
    HardwareAddress text = "";
    if (slot != NNCHECK_NONE) nncheck_address_text(slot, nncheck_written_notation(address), text);
    const char* name_text = name == NNCHECK_NONE ? "" : nncheck_name_text(name);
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

uint16_t add_address(const char* digits, const Piece& p, NncheckNotation written, bool first) {
    const uint16_t slot = nncheck_add_address(digits, uint16_t(p.line), written, first);
    if (slot == NNCHECK_NONE) refuse("holds more than 1023 different hardware addresses: nncheck checks no more.");
    return slot;
}

// Whether the name is one of the numbering's for the prefix: the prefix
// and digits alone; *canonical tells whether they are "%02d" of a number
// the numbering gives (LAB05, LAB100), and *number which.
bool is_numbered_name(const NncheckEntry& e, bool* canonical, unsigned* number) {
    const unsigned prefix_length = text_length(numbering_prefix);
    if (!prefix_length || e.name_length < prefix_length + 2 || e.name_length > NAME_MAX) return false;
    if (text_find(e.name, prefix_length, numbering_prefix, prefix_length) != e.name) return false;
    unsigned value = 0;
    for (unsigned i = prefix_length; i < e.name_length; ++i) {
        const char c = e.name[i];
        if (c < '0' || c > '9') return false;
        if (value < NUMBER_TABLE_SIZE) value = value * 10 + unsigned(c - '0');
    }
    const unsigned digits = e.name_length - prefix_length;
    *canonical = value && value < NUMBER_TABLE_SIZE && (digits == 2 ? value < 100 : digits == 3 && value >= 100);
    *number = value;
    return true;
}

// The numbers a numbered name makes the numbering count as taken, in marked.
void mark_name(const NncheckEntry& e) {
    for (unsigned char& m : marked) m = 0;
    namesfile_mark_used_numbers(numbering_prefix, e.name, e.name_length, marked);
}

// The first text pass: every entry's addresses and name into the tables,
// and what numbered names mark. Not inlined: its frame stays off the
// deeper passes' stack.
__attribute__((noinline)) void collect() {
    nncheck_tables_clear();
    for (unsigned char& n : in_names) n = 0;
    for (unsigned char& n : named) n = 0;
    Reader r = open_reader();
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        if (namesfile_is_comment(line_buffer)) continue;
        nncheck_entry(line_buffer, p.length, entry);
        const NncheckEntry& e = entry;
        if (!e.name_length) continue;
        uint16_t name = nncheck_add_name(e.name, e.name_length, uint16_t(p.line));
        if (name == NNCHECK_NONE && e.name_length < COMPUTER_NAME_SIZE)
            refuse("holds more than 1023 different computer names: nncheck checks no more.");
        // Findings name the entries with names that Windows keeps whole.
        if (e.name_length > NAME_MAX) name = NNCHECK_NONE;
        NncheckAddressField field = {};
        for (bool first = e.is_address; first || nncheck_next_address(e, field); first = false) {
            if (!first && !field.valid) continue;
            const uint16_t slot = first ? add_address(e.digits, p, notation(e), true)
                                        : add_address(field.digits, p, nncheck_notation(field.text, field.length),
                                                      false);
            if (nncheck_address(slot).own_line == p.line && nncheck_own_name(slot) == NNCHECK_NONE)
                nncheck_set_own_name(slot, name);
        }
        bool canonical;
        unsigned number;
        if (is_numbered_name(e, &canonical, &number)) {
            mark_name(e);
            for (unsigned i = 0; i < sizeof marked; ++i) in_names[i] = uint8_t(in_names[i] | marked[i]);
            if (canonical) namesfile_mark_number(named, number);
        }
    }
    end_reader(r);
}

// Marks, for every address of the tables that the lookup would find in
// this piece, that it finds it here first (unless an earlier line had it).
// The lookup's own search decides, at every place where an address could
// start.
void note_addresses_found(const Piece& p) {
    for (unsigned i = 0; i < p.length; ++i) {
        AddressDigits digits;
        if (!namesfile_address_at(line_buffer + i, p.length - i, digits)) continue;
        const uint16_t slot = nncheck_find_address(digits);
        if (slot == NNCHECK_NONE) continue;
        if (nncheck_address(slot).found_line) continue;
        HardwareAddress address;
        text_copy(address, digits);
        EntryKey key;
        namesfile_address_key(address, key);
        if (!namesfile_find_address(line_buffer, p.length, key)) continue;
        nncheck_set_found_line(slot, uint16_t(p.line));
    }
}

void check_name(const Piece& p, const NncheckEntry& e) {
    if (e.name_length >= COMPUTER_NAME_SIZE) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("the name is longer than %u characters: onbname stops with an error for this PC\n",
                       COMPUTER_NAME_SIZE - 1);
        return;
    }
    ComputerName name;
    text_copy_n(name, e.name, e.name_length);
    if (e.nul_in_name) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("a NUL byte follows %s in the name (%s): onbname refuses it\n", name, namesfile_name_control);
    } else if (const char* fault = namesfile_name_chars_fault(name)) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("the name cannot be a NetBIOS computer name (%s): onbname refuses it\n", fault);
    } else if (namesfile_name_fault(name) == namesfile_name_too_long) {
        entry_finding(p, e, entry_end(e));
        if (namesfile_strict_names()) {
            nncheck_printf("the name cannot be a NetBIOS computer name (%s): onbname refuses it (CHNSTRICT=1)\n",
                           namesfile_name_too_long);
        } else {
            nncheck_printf("the name cannot be a NetBIOS computer name (%s): onbname applies it with a warning, "
                           "and Windows keeps %s\n",
                           namesfile_name_too_long, nncheck_windows_keeps(name));
        }
    }
}

const char* const notation_words[] = {"", "pairs joined by '-'", "pairs joined by ':'", "groups of four joined by '.'",
                                     "groups of four joined by '-'"};

// What the lookup makes of the entry's name: none, a bad one, or the first
// word of a name with a blank in it.
void check_entry_name(const Piece& p, const NncheckEntry& e) {
    if (e.nameless) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("the entry has no name before its address: the lookup takes the address as the name\n");
    } else {
        check_name(p, e);
    }
    if (e.inner_words) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("a blank inside the name: the PC with this address is named ");
        nncheck_put(e.name, e.name_length);
        nncheck_put("\n", 1);
    }
}

// An address that is one, written as onbname writes it or not; or why it
// is none.
void check_written(const Piece& p, const NncheckEntry& e, const char* text, unsigned length, const char* digits,
                   bool valid) {
    if (!valid) {
        namesfile_address_fault(text, length, fault_words, '\t');
        entry_finding(p, e, text + length);
        nncheck_printf("the address %s\n", fault_words);
    } else if (nncheck_notation(text, length) != NNCHECK_BARE && text != e.name) {
        entry_finding(p, e, text + length, NOTE_JOINED);
        nncheck_printf("the address is in %s, which the lookup finds; onbname writes it bare: %s\n",
                       notation_words[nncheck_notation(text, length)], digits);
    }
}

// Whether the entry's first address is one, and written as onbname writes it.
void check_address_text(const Piece& p, const NncheckEntry& e) {
    if (!e.address_length) {
        entry_finding(p, e, entry_end(e));
        // A spreadsheet's line saved as text: the name and the address
        // joined by the list separator.
        for (const char* c = e.name; c < e.name + e.name_length; ++c) {
            AddressDigits digits;
            if ((*c == ',' || *c == ';') && namesfile_address_at(c + 1, unsigned(e.name + e.name_length - c - 1), digits)) {
                nncheck_printf("a comma or semicolon joins name and address: put a tab there\n");
                return;
            }
        }
        nncheck_printf("no hardware address follows the name\n");
    } else if (e.spaced) {
        entry_finding(p, e, entry_end(e));
        nncheck_printf("the address is split by blanks, and the lookup never finds it: written whole it is %s\n",
                       e.digits);
    } else {
        check_written(p, e, e.address, e.address_length, e.digits, e.is_address);
    }
}

// Whether an earlier line takes the entry's PC by this address: one with
// the same address, or one that holds it inside another text.
void check_address_taken(const Piece& p, const NncheckEntry& e, const char* end, uint16_t address) {
    const NncheckAddress a = nncheck_address(address);
    if (a.own_line < p.line) {
        entry_finding(p, e, end);
        nncheck_printf("the address is listed already in line\t%u", a.own_line);
        other_entry(nncheck_own_name(address), nncheck_written(address, nncheck_own_notation(address)));
        nncheck_printf(": only the first line holding it counts\n");
    } else if (a.found_line && a.found_line < p.line) {
        entry_finding(p, e, end);
        nncheck_printf("the lookup finds the address first in line\t%u", a.found_line);
        // That line's name, known by its own first address.
        const NncheckWritten found = nncheck_own_address_of(a.found_line);
        const uint16_t found_name = found == NNCHECK_NONE ? NNCHECK_NONE : nncheck_own_name(nncheck_written_slot(found));
        other_entry(found_name, found);
        nncheck_printf(", inside another address, a name or a remark: ");
        if (found_name != NNCHECK_NONE)
            nncheck_printf("its PC is named %s\n", nncheck_name_text(found_name));
        else
            nncheck_printf("its PC takes the name of line\t%u\n", a.found_line);
    }
}

// Each address of the entry: how it is written, and whether an earlier
// line takes its PC. Whether one of them is listed first by the entry of
// line goes to *lists_line.
void check_addresses(const Piece& p, const NncheckEntry& e, unsigned line, bool* lists_line) {
    *lists_line = false;
    check_address_text(p, e);
    NncheckAddressField field = {};
    for (bool first = e.is_address; first || nncheck_next_address(e, field); first = false) {
        if (!first) check_written(p, e, field.text, field.length, field.digits, field.valid);
        if (!first && !field.valid) continue;
        const uint16_t slot = nncheck_find_address(first ? e.digits : field.digits);
        *lists_line = *lists_line || nncheck_address(slot).own_line == line;
        check_address_taken(p, e, first ? entry_end(e) : field.text + field.length, slot);
    }
}

// An earlier entry, of another PC, that gives the name or what Windows
// keeps of it.
void report_name_taken(const Piece& p, const NncheckEntry& e, uint16_t name) {
    const uint16_t line = nncheck_name_line(name);
    entry_finding(p, e, entry_end(e));
    if (e.name_length > NAME_MAX || nncheck_name_is_long(name)) {
        nncheck_printf("Windows keeps %s of the name, as of the name in line\t%u", nncheck_name_text(name), line);
        other_entry(NNCHECK_NONE, nncheck_own_address_of(line));
        nncheck_printf(": two PCs would share one name\n");
        return;
    }
    nncheck_printf("the name is given already in line\t%u", line);
    other_entry(name, nncheck_own_address_of(line));
    nncheck_printf(", to another address: two PCs would share one name\n");
}

// Of a name of the prefix with three digits or more: whether it makes the
// numbering count a number that no entry is named.
void check_numbered_name(const Piece& p, const NncheckEntry& e) {
    bool canonical;
    unsigned number;
    if (pass != PASS_MISTAKES || !is_numbered_name(e, &canonical, &number) || e.name_length - text_length(numbering_prefix) < 3)
        return;
    mark_name(e);
    bool skips = false;
    for (unsigned i = 0; i < sizeof marked; ++i) skips = skips || (marked[i] & in_names[i] & ~named[i]);
    if (!skips) return;
    if (!odd_names++) {
        odd_line = p.line;
        text_copy_n(odd_name, e.name, e.name_length);
    }
}

// The workgroup and the description the entry gives, held to the boot's
// rules; a query tells the PC's own (as the lookup reads them, in upper
// case).
void check_settings(const Piece& p, const NncheckEntry& e) {
    const char* piece = e.end - p.length;
    for (unsigned i = 0; i < 2; ++i) {
        unsigned length;
        const char* value = namesfile_setting(piece, i, &length);
        if (!value) continue;
        Workgroup group;
        const char* what = i ? "description" : "workgroup";
        const char* fault =
            i ? namesfile_check_description(value, length) : namesfile_take_workgroup(value, length, group);
        if (fault) {
            entry_finding(p, e, entry_end(e));
            nncheck_printf("the %s cannot be used (%s): onbname refuses it\n", what, fault);
        } else if (p.line == only_line && pass == PASS_MISTAKES) {
            nncheck_mute(false);
            nncheck_printf("%s ", what);
            nncheck_put(value, length);
            nncheck_put("\n", 1);
        }
    }
}

// The entry's findings: its name, each address, a name an earlier entry
// gives another PC (an entry that lists an address of that one is the same
// PC's), a numbered name that makes the numbering skip numbers.
void check_entry(const Piece& p, const NncheckEntry& e) {
    check_entry_name(p, e);
    check_settings(p, e);
    const uint16_t name = nncheck_find_name(e.name, e.name_length);
    const unsigned name_line = name == NNCHECK_NONE ? 0 : nncheck_name_line(name);
    bool same_pc;
    check_addresses(p, e, name_line, &same_pc);
    if (name != NNCHECK_NONE && name_line < p.line && !same_pc) report_name_taken(p, e, name);
    check_numbered_name(p, e);
}

// The numbers of a table after a lead: " LAB05", " LAB01 to LAB12" for a
// run of three or more.
void print_numbers(const UsedNumbers& numbers) {
    for (unsigned n = 1; n <= NUMBER_LAST; ++n) {
        if (!namesfile_number_used(numbers, n)) continue;
        unsigned last = n;
        while (last + 1 <= NUMBER_LAST && namesfile_number_used(numbers, last + 1)) ++last;
        nncheck_printf(" %s%02u", numbering_prefix, n);
        if (last >= n + 2) {
            nncheck_printf(" to %s%02u", numbering_prefix, last);
            n = last;
        }
    }
}

// After the lines: numbered names that make the numbering skip numbers.
void report_numbered_names() {
    if (!odd_names) return;
    finding(odd_line, MISTAKE);
    for (unsigned i = 0; i < sizeof marked; ++i) marked[i] = uint8_t(in_names[i] & ~named[i]);
    if (odd_names == 1)
        nncheck_printf("%s, a name with three digits or more: the numbering counts", odd_name);
    else
        nncheck_printf("%s and %u more names with three digits or more: the numbering counts", odd_name,
                       odd_names - 1);
    print_numbers(marked);
    nncheck_printf(" in %s as taken, which no entry has (CHNPREFIX=%s)\n", odd_names == 1 ? "it" : "them",
                   numbering_prefix);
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
        finding(p.line, MISTAKE);
        nncheck_printf("%s: the numbering still counts", kind);
        print_numbers(marked);
        nncheck_printf(" in it as taken (CHNPREFIX=%s)\n", numbering_prefix);
        return;
    }
    unsigned words = 0;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(line_buffer + start, length))
            words += numbered_words(line_buffer + start, length, nullptr);
    });
    if (!words) return;
    finding(p.line, MISTAKE);
    nncheck_printf("%s: the numbering still counts numbered names in it as taken (", kind);
    bool first = true;
    each_scan_piece(p, [&](unsigned start, unsigned length) {
        if (!namesfile_scan_skips(line_buffer + start, length)) numbered_words(line_buffer + start, length, &first);
    });
    nncheck_printf("; set CHNPREFIX to check one prefix)\n");
}

void report_long_line(unsigned line, unsigned pieces) {
    finding(line, MISTAKE);
    nncheck_printf("the line is longer than a lookup read (2047 characters): it is read in %u pieces, "
                   "each taken as a line of its own\n", pieces);
}

// What the lookup cannot read as an entry at a line's start: a NUL byte
// before the name (a file partly overwritten with NULs), and a byte order
// mark (two files joined). True when the line is no entry to check.
bool check_line_start(const Piece& p) {
    const char* start = text_skip_space(line_buffer);
    const char* end = line_buffer + p.length;
    if (start == end || p.offset) return false;
    const bool nul = !*start;
    if (!nul && !(end - start >= 3 && text_find(start, 3, "\xEF\xBB\xBF", 3))) return false;
    finding(p.line, MISTAKE);
    nncheck_printf("the line begins with %s: onbname refuses it\n", nul ? "a NUL byte" : "a byte order mark");
    return nul;
}

// Where the data of the file ends, read raw before the text passes, and
// whether a byte order mark starts it; an error is told on standard error
// and gives false. Out of line, so its frame is not added to the reports'
// on the deepest call path.
__attribute__((noinline)) bool read_data_end(const char* path, NamesfileDataEnd& end) {
    const int handle = os_open_read(path);
    if (handle < 0) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", path);
        return false;
    }
    nncheck_refuse_device(handle, path);
    if (nncheck_tell_utf16(handle, path)) program_exit(1);
    has_mark = nncheck_skip_byte_order_mark(handle);
    end = namesfile_data_end(handle);
    os_close(handle);
    if (end.read_failed) stream_printf(stream_err, "Error while reading %s\n", path);
    return !end.read_failed;
}

// The findings of the end of the data, on the line where the reader stopped:
// the line of the Ctrl-Z, or the last line.
void check_data_end(const Reader& r, const NamesfileDataEnd& end) {
    if (end.hidden_data) {
        finding(r.line, MISTAKE);
        nncheck_printf("a Ctrl-Z ends the data here, before more text: nothing behind it is read, and "
                       "onbname adds no PC to this file\n");
        return;
    }
    if (end.needs_break) {
        finding(r.line, NOTE_NO_BREAK);
        nncheck_printf("the last line has no line break: a line appended without one would join it\n");
    }
    if (end.at < end.size) {
        finding(r.line, MISTAKE);
        nncheck_printf("the data ends in a Ctrl-Z: a PC that cannot lock the file (DOS without SHARE, a server "
                       "without locking) cannot add itself to it\n");
    }
}

// Whether the n bytes of text hold word (upper case), in any case.
bool holds_word(const char* text, unsigned n, const char* word) {
    const unsigned length = text_length(word);
    for (unsigned i = 0; i + length <= n; ++i) {
        unsigned j = 0;
        while (j < length && text_upper(text[i + j]) == word[j]) ++j;
        if (j == length) return true;
    }
    return false;
}

// A spreadsheet's header line saved with its rows ("Computer Name,MAC
// Address", its fields between commas, semicolons or tabs): no hardware
// address, and the words of a name column and of an address column.
bool is_header(const char* text, unsigned n, const NncheckEntry& e) {
    bool separated = false;
    for (unsigned i = 0; i < n; ++i) separated |= text[i] == ',' || text[i] == ';' || text[i] == '\t';
    return separated && !e.is_address && !e.spaced && holds_word(text, n, "NAME") &&
           (holds_word(text, n, "ADDRESS") || holds_word(text, n, "MAC"));
}

// One pass over the lines: every finding of its kind, line by line, then
// those of the file as a whole. Returns the reader, at the end.
Reader report(const NamesfileDataEnd& end) {
    Reader r = open_reader();
    if (has_mark) {
        finding(1, NOTE_MARK);
        nncheck_printf("the file begins with a byte order mark, which the lookup and the numbering pass over\n");
    }
    Piece p;
    while (next_piece(r, p)) {
        check_line_limit(p);
        const bool comment = namesfile_is_comment(line_buffer);
        bearing_line = bearing_key && !comment && namesfile_find_address(line_buffer, p.length, *bearing_key) ? p.line : 0;
        if (comment) {
            check_comment(p);
        } else if (!check_line_start(p)) {
            nncheck_entry(line_buffer, p.length, entry);
            if (nncheck_is_withdrawn(line_buffer, p.length)) {
                finding(p.line, NOTE_WITHDRAWN);
                nncheck_printf("an entry that a PC withdrew (blanks alone), which every reader passes over "
                               "(/F:file drops it)\n");
            }
            if (entry.name_length && is_header(line_buffer, p.length, entry)) {
                finding(p.line, MISTAKE);
                nncheck_printf("a spreadsheet's header line, which names no PC: delete it\n");
            } else if (entry.name_length) {
                entries += pass == PASS_MISTAKES;
                note_addresses_found(p);
                check_entry(p, entry);
            }
        }
        if (p.ends_line && p.pieces > 1) report_long_line(p.line, p.pieces);
    }
    bearing_line = 0;
    if (r.offset && r.pieces > 1) report_long_line(r.line, r.pieces);  // the last line, without a break
    report_numbered_names();
    check_data_end(r, end);
    nncheck_mute(false);
    return r;
}

// The notes of a kind summed up in one line, with its first lines: only
// addresses in a joined notation come often.
void sum_up_notes() {
    const NoteTally& joined = notes[NOTE_JOINED];
    if (each_note || joined.count < 2) return;
    nncheck_printf("%s(", shown_path);
    for (unsigned i = 0; i < FIRST_LINES && i < joined.count; ++i) nncheck_printf("%s%u", i ? "," : "", joined.first[i]);
    nncheck_printf("%s): %u addresses are in a joined notation, which the lookup finds; onbname writes them bare "
                   "(/V lists each, /F:file writes a copy with them bare)\n",
                   joined.count > FIRST_LINES ? ",..." : "", joined.count);
}

// The summary line: lines, entries, mistakes and notes and, with a prefix,
// the numbering as a PC added now would get it.
void print_summary(const char* path, const char* prefix, unsigned lines) {
    nncheck_printf("%s: %u line%s, %u entr%s, ", path, lines, lines == 1 ? "" : "s", entries,
                   entries == 1 ? "y" : "ies");
    unsigned note_count = 0;
    for (const NoteTally& tally : notes) note_count += tally.count;
    if (mistakes || note_count)
        nncheck_printf("%u mistake%s, %u note%s", mistakes, mistakes == 1 ? "" : "s", note_count,
                       note_count == 1 ? "" : "s");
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

// Whether a notes pass has any note to print one by one.
bool notes_to_list() {
    for (const NoteTally& tally : notes)
        if (tally.count && (each_note || only_line || tally.count == 1)) return true;
    return false;
}

// The check's passes: the tables, the mistakes (with the notes counted),
// and the notes to print one by one. Returns the lines read; false (the
// error told) when the file could not be read.
bool run_passes(const char* path, const char* prefix, unsigned* lines) {
    db_path = path;
    if (!shown_path) shown_path = path;
    numbering_prefix = prefix;
    mistakes = shown_mistakes = entries = odd_names = 0;
    for (NoteTally& tally : notes) tally.count = 0;
    nncheck_wrap_reset();
    if (!read_data_end(path, data_end)) return false;
    collect();
    pass = PASS_MISTAKES;
    Reader r = report(data_end);
    *lines = lines_read(r);
    end_reader(r);
    if (notes_to_list()) {
        pass = PASS_NOTES;
        Reader again = report(data_end);
        end_reader(again);
    }
    return true;
}

// The normalised copy, and one line on what it changed.
int write_copy(const char* path, const char* out, int status) {
    NncheckCopied copied = {};
    if (!nncheck_copy(path, out, numbering_prefix, copied)) return 255;
    nncheck_printf("%s written: %u address%s rewritten", out, copied.made_bare, copied.made_bare == 1 ? "" : "es");
    if (copied.kept_joined)
        nncheck_printf(", %u left joined (bare, the numbering would count numbers of CHNPREFIX in them)",
                       copied.kept_joined);
    nncheck_printf(", %u line%s without %s trailing blanks", copied.blanks_cut, copied.blanks_cut == 1 ? "" : "s",
                   copied.blanks_cut == 1 ? "its" : "their");
    if (copied.withdrawn) nncheck_printf(", %u withdrawn entr%s dropped", copied.withdrawn, copied.withdrawn == 1 ? "y" : "ies");
    if (copied.mark_dropped) nncheck_printf(", the byte order mark dropped");
    nncheck_printf("\n");
    return status;
}
}  // namespace

NncheckEntry nncheck_piece_entry;

int nncheck_database(const char* path, const char* prefix, const NncheckOptions& options) {
    each_note = options.verbose;
    only_line = 0;
    bearing_key = nullptr;
    shown_path = options.shown_as;
    unsigned lines;
    if (!run_passes(path, prefix, &lines)) return 255;
    sum_up_notes();
    print_summary(shown_path, prefix, lines);
    const int status = mistakes ? 1 : 0;
    return options.copy_to ? write_copy(path, options.copy_to, status) : status;
}

unsigned nncheck_entry_findings(const char* path, const char* prefix, unsigned line, const EntryKey* key) {
    each_note = false;
    only_line = line;
    bearing_key = key;
    unsigned lines;
    if (!run_passes(path, prefix, &lines)) program_exit(255);
    return shown_mistakes;
}
