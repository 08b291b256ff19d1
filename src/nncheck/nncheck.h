// nncheck.h: the names database checker: what the lookup and the numbering would get wrong in a database, and what one PC would get.
#pragma once

#include <stdint.h>

#include "namesfile/namesfile.h"
#include "runtime/message.h"

// Limits of the checker's fixed tables; a database past them is refused
// with a message rather than checked in part.
enum : unsigned {
    NNCHECK_TABLE_SLOTS = 1024,   // different addresses, and different names, each
    NNCHECK_LINE_LIMIT = 65535,   // line numbers are kept in 16 bits
    NNCHECK_NAME_KEY_SIZE = 16,   // what Windows keeps of a name (15 characters) and the terminator
    NNCHECK_TABLES_KB = 29,       // the memory the tables take, outside the program's own
};
constexpr uint16_t NNCHECK_NONE = 0xFFFF;  // no slot

// How an entry writes an address: bare, or with the character that joins
// its pairs or its groups of four.
enum NncheckNotation : unsigned { NNCHECK_BARE, NNCHECK_DASHES, NNCHECK_COLONS, NNCHECK_DOTS, NNCHECK_FOUR_DASHES };
// The notation of a text that namesfile_address_digits takes as an address.
NncheckNotation nncheck_notation(const char* address, unsigned length);

// An address as one entry writes it, in 16 bits: the address's slot (below
// 1024) and, from bit 12, the notation; NNCHECK_NONE for no address: two
// bytes, not four.
using NncheckWritten = uint16_t;
inline NncheckWritten nncheck_written(uint16_t slot, NncheckNotation notation) {
    return slot == NNCHECK_NONE ? NNCHECK_NONE : NncheckWritten(slot | notation << 12);
}
inline uint16_t nncheck_written_slot(NncheckWritten w) { return w == NNCHECK_NONE ? NNCHECK_NONE : w & 0x3FF; }
inline NncheckNotation nncheck_written_notation(NncheckWritten w) { return NncheckNotation(w >> 12 & 7); }

// What is kept of one hardware address: its 12 digits as 6 bytes, and the
// entries a finding names beside its own. A slot whose own_line is 0 is
// empty.
struct NncheckAddress {
    uint8_t bytes[6];
    uint16_t own_line;    // first entry that lists it
    uint16_t own;         // that entry's name and how it writes the address: see nncheck_own_name
    uint16_t found_line;  // first line the lookup would find it in; 0 while unknown
};

// The tables' memory, taken once before the first clear: false when the
// system has none to give (the run cannot check). The tables start empty
// with each clear. Each find returns a slot or NNCHECK_NONE; each add
// returns the slot of the new or existing record, NNCHECK_NONE when the
// table is full. An address is given as its 12 upper-case digits; a new one
// keeps the line and the notation of the entry that adds it, and whether it
// is that entry's first address. A name of up to 31 characters is kept by
// its first 15; a new one keeps whether its entry's name is longer.
bool nncheck_tables_take();
void nncheck_tables_clear();
uint16_t nncheck_find_address(const char* digits);
uint16_t nncheck_add_address(const char* digits, uint16_t line, NncheckNotation notation, bool first_of_entry);
uint16_t nncheck_find_name(const char* name, unsigned length);
uint16_t nncheck_add_name(const char* name, unsigned length, uint16_t line);
// A copy of the record of a slot; what the lookup finds is noted apart.
NncheckAddress nncheck_address(uint16_t slot);
void nncheck_set_found_line(uint16_t slot, uint16_t line);
// What is kept of one computer name: its first 15 characters (all that
// Windows keeps), upper case, as a text that lasts until the next call, and
// the first entry that has them.
const char* nncheck_name_text(uint16_t slot);
uint16_t nncheck_name_line(uint16_t slot);
// Whether the first entry with the name of this slot has more than its 15
// characters.
bool nncheck_name_is_long(uint16_t slot);
// The name of the entry of own_line (a name slot, or NNCHECK_NONE), and
// how that entry writes the address.
uint16_t nncheck_own_name(uint16_t slot);
void nncheck_set_own_name(uint16_t slot, uint16_t name);
NncheckNotation nncheck_own_notation(uint16_t slot);
// The address of a slot in a notation, upper case: "00-A0-C9-FD-7F-E4".
void nncheck_address_text(uint16_t slot, NncheckNotation notation, HardwareAddress& text);
// The first address of the entry of this line, as that entry writes it;
// NNCHECK_NONE when there is none. A search of the whole table, for the
// rare finding that needs it.
NncheckWritten nncheck_own_address_of(uint16_t line);

// The first 15 characters of a name longer than that: what Windows keeps.
const char* nncheck_windows_keeps(const char* name);

// ---- an entry's fields (fields.cpp) ---------------------------------------

// The fields of an entry piece as the lookup sees them, and the address
// the entry stands for: the first field after the name that is an address
// in one of the notations, up to a remark ('#').
struct NncheckEntry {
    const char* name;
    unsigned name_length;     // 0: a blank piece
    const char* address;      // the first address, or the field that stands where it should
    unsigned address_length;  // 0: nothing but a remark follows the name
    AddressDigits digits;     // with is_address or spaced
    bool is_address;
    bool nameless;     // the address stands first: the lookup takes it as the name
    bool inner_words;  // words stand between the name and the address: a blank inside the name
    bool nul_in_name;  // a NUL byte ends the name's field inside the piece
    bool spaced;       // no address, but the fields from address on hold its 12 digits apart by blanks
    const char* end;   // the end of the piece
};
// The entry of the piece being judged, by the check and then by the copy.
extern NncheckEntry nncheck_piece_entry;
// The entry of the n bytes of a piece (a NUL byte right behind them).
void nncheck_entry(const char* piece, unsigned n, NncheckEntry& e);
// Whether the n bytes of a line (its line end included or not) are an
// entry a PC withdrew: blanks alone, as many as such an entry leaves.
bool nncheck_is_withdrawn(const char* text, unsigned n);
// Past the name's field and what a NUL byte joins to it: the boot refuses
// such a name whole, and the address is looked for behind it.
const char* nncheck_past_name(const NncheckEntry& e);
// An address field of an entry: its place, and its digits when it is one.
struct NncheckAddressField {
    const char* text;
    unsigned length;
    AddressDigits digits;
    bool valid;  // an address in a notation; else a try at one (hexadecimal digits, separators, look-alikes)
};
// The entry's address fields one after the other: the first (when it is
// one), then each further field before a remark that is an address or a
// try at one (other words are a remark without '#'). Start with
// field.text null; false when there are no more.
bool nncheck_next_address(const NncheckEntry& e, NncheckAddressField& field);

// ---- output (screen.cpp) ----------------------------------------------------

// Standard output for a screen of 80 columns: a line longer than 79 breaks
// at a blank, and goes on indented by two; a tab is a blank that never
// breaks (between the fields of an entry), and a word longer than a line
// stays whole. Every text ends with its line feed. While muted, nothing
// is written.
#define nncheck_printf(format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), nncheck_printf_packed(MESSAGE(format), ##__VA_ARGS__))
void nncheck_printf_packed(const char* format, ...);
void nncheck_put(const char* text, unsigned length);
void nncheck_wrap_reset();
void nncheck_mute(bool muted);

struct Stream;
// The database opened for reading as the lookup reads it, a byte order mark
// at its start passed over; a file that cannot be opened, or a device,
// ends the run with status 255.
Stream* nncheck_open(const char* path);
[[noreturn]] void nncheck_unreadable(const char* path);
// Whether the file at the handle (at its start) is UTF-16 text, which the
// lookup cannot read; when it is, says so on standard output.
bool nncheck_tell_utf16(int handle, const char* path);
// Ends the run with status 255 when the handle opened on path is a device
// (NUL, CON and the like, whatever folder or extension): reading one would
// never end, or find nothing.
void nncheck_refuse_device(int handle, const char* path);
// Whether the file at the handle's place (its start) begins with a UTF-8
// byte order mark; the handle is left after it when it does, else where it
// was. False also when the read fails (the reader then finds that).
bool nncheck_skip_byte_order_mark(int handle);

// ---- the check (check.cpp) ------------------------------------------------

// How a check reports: every note one by one (verbose), and the normalised
// copy to write (copy_to, or null).
struct NncheckOptions {
    bool verbose;
    const char* copy_to;
    const char* shown_as;  // the path the findings name, or null for the one checked
};

// Checks the database at path, reading it only, and prints on standard
// output the mistakes one by one, then the notes (one line a kind, or
// each), then a summary. prefix (upper case, may be empty) is the
// numbering prefix: comments and numbered names are judged for it, and the
// summary tells the next number. Returns the exit status: 0 no mistake
// (notes alone included), 1 mistakes, 255 an error (told on standard
// error). A UTF-16 file is told as that alone, and ends the run with
// status 1.
int nncheck_database(const char* path, const char* prefix, const NncheckOptions& options = {false, nullptr, nullptr});

// The findings of the one entry of this line, and of every other line the
// lookup would find the key in, each printed in full: mistakes, then
// notes. Returns the mistakes printed.
unsigned nncheck_entry_findings(const char* path, const char* prefix, unsigned line, const EntryKey* key);

// What the PC with this address (a valid notation) gets from the database
// at path, read as the boot reads it: "LAB07 (line 12)", or the sentence
// the boot refuses the line with, and the findings of that entry and of
// every other line that holds the address; or "not listed" and, with a
// prefix, the name the automatic numbering would give it now. Returns 0
// when the PC gets its name and no mistake bears on it, 1 otherwise, 255
// on an error.
int nncheck_query(const char* path, const HardwareAddress& address, const char* prefix);

// The boot's numbering scan over the database at path: how many of 1..511
// are used in *used; the name it makes for the lowest free number in name,
// and why the boot would refuse that name (or null) in *fault. False when
// the file could not be read to its end. The flags are left in
// nncheck_numbers, which the check also borrows for one entry at a time.
extern UsedNumbers nncheck_numbers;
bool nncheck_numbering(const char* path, const char* prefix, ComputerName& name, unsigned* used,
                       const char** fault);

// ---- a names database from a CSV export (csv.cpp) ----------------------------

// The columns of a spreadsheet's rows that give each field of an entry,
// from 1; 0 for none.
enum : unsigned { NNCHECK_NAME, NNCHECK_ADDRESS, NNCHECK_WORKGROUP, NNCHECK_DESCRIPTION, NNCHECK_COLUMNS };
struct NncheckColumns {
    uint8_t at[NNCHECK_COLUMNS];
};
// Writes the names database out, which must not exist, from the CSV export
// at path: its first line the header (',' or ';' between fields, the first
// of them there telling which; fields in double quotes may hold it), every
// further row an entry, line N of out standing for row N. The columns are
// those given, or those the header names (a field holding NAME; ADDRESS or
// MAC; WORKGROUP; DESCRIPTION or COMMENT). A row that cannot become an
// entry ends the run with its finding (status 1), and an error with 255,
// out removed either way. The caller then checks out as a database, its
// findings told by row (shown_as), and on a mistake removes it through
// nncheck_csv_refused.
void nncheck_from_csv(const char* path, const char* out, NncheckColumns columns);
// Removes out, says that nothing was written, and ends with status.
[[noreturn]] void nncheck_csv_refused(const char* out, int status);

// ---- the normalised copy (copy.cpp) -----------------------------------------

// What the copy changed.
struct NncheckCopied {
    unsigned made_bare;    // addresses written anew: bare and upper case
    unsigned kept_joined;  // addresses left joined: bare, the numbering would count a number in them
    unsigned blanks_cut;   // lines whose trailing blanks went
    unsigned withdrawn;    // lines of an entry a PC withdrew, gone whole
    bool mark_dropped;     // the byte order mark
};
// Writes the copy of the database at path to out, which must not exist:
// the entries' own addresses bare, the byte order mark dropped, the blanks
// that end an entry as an unguarded add writes it (and a line of blanks
// alone) dropped, a withdrawn entry's line gone whole; every other byte, and all after a Ctrl-Z, as it was.
// What the lookup and the numbering read stays the same: only lines that
// one numbering read takes whole are changed, and with a numbering prefix
// an address in which the numbering would count one of its numbers, bare
// or as written, stays as it is. False (out removed, the error told on standard error) when it could
// not be written whole.
bool nncheck_copy(const char* path, const char* out, const char* prefix, NncheckCopied& copied);
