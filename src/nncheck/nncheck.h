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
    NNCHECK_NAME_KEY_SIZE = 16,   // a NetBIOS name (15 characters) and its terminator
};
constexpr uint16_t NNCHECK_NONE = 0xFFFF;  // no slot

// How an entry writes an address: bare, or with the character that joins
// its pairs or its groups of four.
enum NncheckNotation : unsigned { NNCHECK_BARE, NNCHECK_DASHES, NNCHECK_COLONS, NNCHECK_DOTS, NNCHECK_FOUR_DASHES };
// The notation of a text that namesfile_address_digits takes as an address.
NncheckNotation nncheck_notation(const char* address, unsigned length);

// An address as one entry writes it, in 16 bits: the address's slot (below
// 1024) and, from bit 12, the notation; NNCHECK_NONE for no address. The
// tables are what fills the DOS program's 64 KiB: two bytes, not four.
using NncheckWritten = uint16_t;
inline NncheckWritten nncheck_written(uint16_t slot, NncheckNotation notation) {
    return slot == NNCHECK_NONE ? NNCHECK_NONE : NncheckWritten(slot | notation << 12);
}
inline uint16_t nncheck_written_slot(NncheckWritten w) { return w == NNCHECK_NONE ? NNCHECK_NONE : w & 0x3FF; }
inline NncheckNotation nncheck_written_notation(NncheckWritten w) { return NncheckNotation(w >> 12 & 7); }

// What is kept of one hardware address: its 12 digits as 6 bytes, and the
// entries a finding names beside its own.
struct NncheckAddress {
    uint8_t bytes[6];
    uint16_t own_line;    // first entry whose own address it is
    uint16_t own_name;    // that entry's name (a name slot), or NNCHECK_NONE
    uint16_t found_line;  // first line the lookup would find it in; 0 while unknown
    uint16_t found_name;  // that line's name, or NNCHECK_NONE
};
// What is kept of one computer name (at most 15 characters, upper case).
struct NncheckName {
    char text[NNCHECK_NAME_KEY_SIZE];
    uint16_t line;            // first entry that has it
    NncheckWritten address;   // that entry's address as it writes it
};

// The tables start empty. Each find returns a slot or NNCHECK_NONE; each add
// returns the slot of the new or existing record, NNCHECK_NONE when the
// table is full. An address is given as its 12 upper-case digits; a new one
// keeps the line and the notation of the entry that adds it.
void nncheck_tables_clear();
uint16_t nncheck_find_address(const char* digits);
uint16_t nncheck_add_address(const char* digits, uint16_t line, NncheckNotation notation);
uint16_t nncheck_find_name(const char* name, unsigned length);
uint16_t nncheck_add_name(const char* name, unsigned length, uint16_t line, NncheckWritten address);
NncheckAddress& nncheck_address(uint16_t slot);
NncheckName& nncheck_name(uint16_t slot);
// The address of a slot in a notation, upper case: "00-A0-C9-FD-7F-E4".
void nncheck_address_text(uint16_t slot, NncheckNotation notation, HardwareAddress& text);
// How the entry of own_line writes the address of this slot.
NncheckNotation nncheck_own_notation(uint16_t slot);
// The address that is the own address of the entry of this line, as that
// entry writes it; NNCHECK_NONE when there is none. A search of the whole
// table, for the rare finding that needs it.
NncheckWritten nncheck_own_address_of(uint16_t line);

// The first 15 characters of a name longer than that: what Windows keeps.
const char* nncheck_windows_keeps(const char* name);

// Standard output for a screen of 80 columns: a line longer than 79 breaks
// at a blank, and goes on indented by two; a tab is a blank that never
// breaks (between the fields of an entry), and a word longer than a line
// stays whole. Every text ends with its line feed.
#define nncheck_printf(format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), nncheck_printf_packed(MESSAGE(format), ##__VA_ARGS__))
void nncheck_printf_packed(const char* format, ...);
void nncheck_put(const char* text, unsigned length);
void nncheck_wrap_reset();

struct Stream;
// The database opened for reading as the lookup reads it; a file that
// cannot be opened, or read to its end, ends the run with status 255.
Stream* nncheck_open(const char* path);
[[noreturn]] void nncheck_unreadable(const char* path);
// Ends the run with status 255 when the handle opened on path is a device
// (NUL, CON and the like, whatever folder or extension): reading one would
// never end, or find nothing.
void nncheck_refuse_device(int handle, const char* path);

// Checks the database at path, reading it only, and prints one finding per
// problem and a summary on standard output. prefix (upper case, may be
// empty) is the numbering prefix: comments are judged for it, and the
// summary tells the next number. Returns the exit status: 0 nothing found,
// 1 findings, 255 an error (told on standard error).
int nncheck_database(const char* path, const char* prefix);

// What the PC with this address (a valid notation) gets from the database
// at path, read as the boot reads it: "LAB07 (line 12)", or "not listed"
// and, with a prefix, the name the automatic numbering would give it now.
// Returns 0 when listed, 1 when not, 255 on an error.
int nncheck_query(const char* path, const HardwareAddress& address, const char* prefix);

// The boot's numbering scan over the database at path: how many of 1..511
// are used in *used; the name it makes for the lowest free number in name,
// and why the boot would refuse that name (or null) in *fault. False when
// the file could not be read to its end. The flags are left in
// nncheck_numbers, which the check also borrows for one comment at a time.
extern UsedNumbers nncheck_numbers;
bool nncheck_numbering(const char* path, const char* prefix, ComputerName& name, unsigned* used,
                       const char** fault);
