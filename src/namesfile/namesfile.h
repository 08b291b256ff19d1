// namesfile.h: the names database's format and its readers: pieces, comments, the first field, the lookup's search, the numbering scan, the name check and the end of the data.
//
// The file is DOS text, one PC a line, read in text mode (carriage returns
// dropped, a Ctrl-Z ends it). A line whose first character other than white
// space is '#' is a comment; any other non-blank line is an entry whose first
// field is the computer name and which stands for the PC whose hardware
// address occurs anywhere in it. Nothing here talks to the operator or ends
// the run: the stages (namesdb) and the checker (nncheck) decide that.
#pragma once

#include <stdint.h>

#include "state/state.h"

struct Stream;

// ---- hardware addresses ------------------------------------------------

// An address is 12 hexadecimal digits, in either case, written bare
// (00A0C9B92152), in six pairs joined by '-' or ':' (00-A0-C9-B9-21-52), or
// in three groups of four joined by '.' or '-' (00A0.C9B9.2152,
// 00A0-C9B9-2152). The boot takes a hardware address only in one of these
// notations, and the checker holds entries to the same rule.
enum : unsigned { ADDRESS_DIGITS = 12 };
using AddressDigits = char[ADDRESS_DIGITS + 1];

// The characters an address takes at p (12, 14 or 17), within room, with
// its digits in digits, case kept; 0 when p starts no address.
unsigned namesfile_address_at(const char* p, unsigned room, AddressDigits& digits);
// Whether text (its first length bytes) is an address in one of the
// notations, with its digits in digits.
bool namesfile_address_digits(const char* text, unsigned length, AddressDigits& digits);

// Why a text is no hardware address in any notation, as words that follow
// "it" or "the address": "has 11 hexadecimal digits, not 12", the letter
// that stands for a digit (O for 0, I or l for 1) and where, a character
// that is none, separators mixed or in none of the notations. glue is the
// character between words that must stay together ("position 6"): a blank,
// or for a wrapped screen a tab. False (reason empty) when it is an address.
using AddressFault = char[64];
bool namesfile_address_fault(const char* text, unsigned length, AddressFault& reason, char glue = ' ');

// What the lookup searches a line for: an address in any notation (the bare
// digits anywhere, inside a longer text too; a joined notation only as a
// whole, no hexadecimal digit or separator right before or after it), or,
// to find who has a name, the first field. Upper case, as every line is
// read.
struct EntryKey {
    enum Kind : unsigned char { DIGITS, NAME };
    HardwareAddress text;  // the 12 digits, or the name
    unsigned length;
    Kind kind;
};
// False when the address is none in the notations.
bool namesfile_address_key(const HardwareAddress& address, EntryKey& key);
// False when the name is longer than a NetBIOS name.
bool namesfile_name_key(const char* name, EntryKey& key);
// The first place in the n bytes of an upper-cased piece where an address
// key matches, or null.
const char* namesfile_find_address(const char* piece, unsigned n, const EntryKey& key);

// ---- the lookup's reading ----------------------------------------------

enum : unsigned { LOOKUP_PIECE_SIZE = 2048 };  // one lookup read: 2047 characters and the terminator

// The readers read through the run's line buffer.
static_assert(unsigned(LOOKUP_PIECE_SIZE) == unsigned(LINE_BUFFER_SIZE), "a lookup piece fills the line buffer");

// Reads one lookup piece into line_buffer, upper-cased (a..z): at most
// 2047 characters, up to and including a line feed. Returns its length; 0
// at the end of the data.
unsigned namesfile_read_piece(Stream* db);

// Of one piece: whether the lookup passes it over as a comment.
bool namesfile_is_comment(const char* piece);
// The first field of a piece: its start, and its length in *length.
const char* namesfile_first_field(const char* piece, unsigned* length);

// What the lookup found: the first piece that is not a comment and matches
// the key names the PC with its first field, which goes into name; the
// piece itself stays in line_buffer. A first field that a NUL byte ends is
// a name with a control character in it (name holds what comes before).
// A read that fails before a match leaves the PC neither found nor known to
// be unlisted. Both are searched for by the walk where each block was read;
// the lines are counted for a name, whose line the operator is told.
// A piece that holds the key but begins with a NUL byte (a file partly
// overwritten with NULs), or whose name begins with a byte order mark (two
// files joined), is a line the lookup cannot read as it was meant: refused.
enum LookupStatus {
    LOOKUP_FOUND,
    LOOKUP_NOT_LISTED,
    LOOKUP_NAME_TOO_LONG,
    LOOKUP_NAME_HOLDS_NUL,
    LOOKUP_READ_FAILED,
    LOOKUP_LINE_STARTS_NUL,
    LOOKUP_LINE_STARTS_MARK,
};
struct LookupResult {
    LookupStatus status;
    unsigned line;  // the entry's line from 1, when the lines were counted; else 0
    int32_t start;  // the file offset where the entry's line starts
};
// From from on (0, or where a line starts), the lines counted from there.
LookupResult namesfile_lookup(Stream* db, const EntryKey& key, ComputerName& name, int32_t from = 0);
// The number, from 1, of the line of db that starts at start, counted by
// reading the file up to there. 0 when a read fails.
unsigned namesfile_line_number(Stream* db, int32_t start);
// The entry's line of a result that found or refused one: counted, or
// counted now from where it starts. 0 when a read fails.
inline unsigned namesfile_entry_line(Stream* db, const LookupResult& result) {
    return result.line ? result.line : namesfile_line_number(db, result.start);
}

// Whether the file at the handle's start is UTF-16 text: a UTF-16 byte
// order mark (FF FE or FE FF), or a first line whose first two characters
// each have a NUL byte beside them, on the same side. The lookup cannot
// read such a file. The handle is left at the file's start. 1 when it is,
// 0 when not, -1 when the read failed.
int namesfile_is_utf16(int handle);

// ---- an entry's workgroup and description ---------------------------------

// An entry may give its PC a workgroup and a description in fields behind
// its name and its addresses, before any remark: WORKGROUP=ROOM5 (a
// workgroup follows a computer name's rules), and last, as it runs to the
// end of the line, DESCRIPTION=text with blanks (at most 48 printable
// characters; the blanks that end the line are no part of it). The keys are
// read in either case, as every line is upper-cased. A line without them
// reads as it always has.
extern const char namesfile_workgroup_key[];    // "WORKGROUP="
extern const char namesfile_description_key[];  // "DESCRIPTION="
enum : unsigned { SETTING_WORKGROUP, SETTING_DESCRIPTION };
// The value of the setting of that kind in an upper-cased piece, and its
// length in *length; null when the piece gives none.
const char* namesfile_setting(const char* piece, unsigned kind, unsigned* length);
// The workgroup's value into out; why it cannot be one (a computer name's
// rules), or null.
const char* namesfile_take_workgroup(const char* value, unsigned length, Workgroup& out);
// Why a description's value cannot be one, or null; and the same with the
// value copied into out when it can.
const char* namesfile_check_description(const char* value, unsigned length);
const char* namesfile_take_description(const char* value, unsigned length, Description& out);
extern const char namesfile_description_fault[];
// The settings of the piece that a lookup found, in line_buffer (which
// they may overwrite, to read the description as written), into group and
// remark. Returns why one cannot be used, with what it is ("workgroup",
// "description") in *what, or null. A read that fails gives "" and *what
// null.
const char* namesfile_read_settings(Stream* db, const LookupResult& found, Workgroup& group, Description& remark,
                                    const char** what);

// ---- the end of the data ---------------------------------------------------

// Where the data of the file ends. Reading stops at a Ctrl-Z, so an entry
// must stand before any Ctrl-Z, and on a line of its own. A byte order mark
// at the start of the file is no data: a file that holds only one needs no
// line break before an entry.
struct NamesfileDataEnd {
    bool read_failed;
    bool hidden_data;   // a Ctrl-Z stands before other data: nothing behind it is ever read
    bool needs_break;   // the data does not end with a line feed (not set with hidden_data)
    int32_t at;         // the end of the data: the first Ctrl-Z, or the end of the file
    int32_t size;       // the size of the file (not set with hidden_data)
    int32_t last_line;  // where the last line of the data starts (at, after a final line feed)
};
// One raw pass over the file through this handle, in large blocks, from
// the start or from where a line starts.
NamesfileDataEnd namesfile_data_end(int handle, int32_t from = 0);

// ---- an entry added without the lock ------------------------------------

// A PC that cannot lock the file writes its entry in one width: a line
// break before it when needed, the longest name, two tabs, the longest
// address, its own carriage return and line feed, blanks filling the rest.
// One it withdraws is left as blanks alone, its line breaks kept: a line
// that every reader passes over, at least NAMESFILE_WITHDRAWN_BLANKS long.
enum : unsigned {
    NAMESFILE_UNGUARDED_WIDTH = 2 + COMPUTER_NAME_SIZE - 1 + 2 + HARDWARE_ADDRESS_SIZE - 1 + 2,
    NAMESFILE_WITHDRAWN_BLANKS = NAMESFILE_UNGUARDED_WIDTH - 4,
};

// ---- the numbering scan --------------------------------------------------

// The automatic numbering: the prefix and the lowest number from 1 to 511
// that no database line uses yet, "%s%02d" (LAB07, LAB100); 512 when all
// are, and none when a line uses 512 too: a prefix gives each name once.
enum : unsigned {
    NUMBERING_PIECE_SIZE = 128,  // one scan read: 127 characters and the terminator
    NUMBER_TABLE_SIZE = 512,     // numbers 0..511 searched for the lowest free one; 0 is never marked
    NUMBER_LAST = 512,           // marked too, as it is given only once
};
// One bit a number, 0 to 512, in bytes of eight.
using UsedNumbers = unsigned char[NUMBER_TABLE_SIZE / 8 + 1];
inline bool namesfile_number_used(const UsedNumbers& used, unsigned n) { return used[n / 8] >> (n % 8) & 1; }
inline void namesfile_mark_number(UsedNumbers& used, unsigned n) { used[n / 8] |= (unsigned char)(1u << (n % 8)); }

// Whether the scan passes over a piece: an empty one, or one whose very
// first character is '#', a line feed or a carriage return.
bool namesfile_scan_skips(const char* piece, unsigned length);
// Marks the numbers that one piece of a database line uses: every n from 1
// to 512 whose name prefix+"%02d" occurs anywhere in the piece, letters a..z
// compared as A..Z. A piece the scan skips marks nothing.
void namesfile_mark_used_numbers(const char* prefix, const char* piece, unsigned length, UsedNumbers& used);
// Clears used, then marks what every scan piece of the file uses (the
// prefix upper case). When end is given, it gets where the data ends, found
// in the same reading (see namesfile_data_end). False when a read failed: a
// used number could look free.
bool namesfile_scan_numbers(Stream* db, const char* prefix, UsedNumbers& used, NamesfileDataEnd* end = nullptr);
// The same from the file offset from on, where a line starts (the last line
// of the data as an earlier scan found it), marking on top of what used
// holds: the lines another PC added since.
bool namesfile_scan_numbers_from(Stream* db, const char* prefix, UsedNumbers& used, NamesfileDataEnd* end,
                                 int32_t from);
// The lowest number from 1 to 511 whose flag is clear, or 512.
unsigned namesfile_lowest_free_number(const UsedNumbers& used);
// name := prefix and number, "%s%02d". False (name empty) when it does not
// fit; a prefix of at most 15 characters always does.
bool namesfile_numbered_name(ComputerName& name, const char* prefix, unsigned number);

// ---- names -----------------------------------------------------------------

// Why a name cannot be a NetBIOS computer name, or the name of an entry (a
// sentence without its full stop), or null when it can be one.
const char* namesfile_name_fault(const char* name);
// The same for the characters alone, whatever the length: a '#' first, a
// blank or control character, or one Windows refuses.
const char* namesfile_name_chars_fault(const char* name);
// The reason for a name too long for a NetBIOS name, also when it is too
// long for the buffer that would hold it.
extern const char namesfile_name_too_long[];
// The reason for a blank or a control character in a name.
extern const char namesfile_name_control[];
// Whether CHNSTRICT=1 asks for strict names: a database name longer than
// Windows keeps is refused like one with a character Windows refuses,
// rather than applied with a warning.
bool namesfile_strict_names();

