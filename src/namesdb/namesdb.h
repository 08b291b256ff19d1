// namesdb.h: the names database: looking a PC up, and adding one it does not list.
//
// The file is DOS text, one PC a line. A line whose first character other
// than white space is '#' is a comment; any other non-blank line is an entry
// whose first field is the computer name and which stands for the PC whose
// hardware address occurs anywhere in it. Lines are upper-cased (a..z)
// before they are searched; the first line holding the address wins.
#pragma once

#include <stdint.h>

#include "main/buffers.h"
#include "runtime/line.h"

struct Stream;

enum : unsigned { LOOKUP_PIECE_SIZE = 2048 };  // one lookup read: 2047 characters and the terminator

// The lookup's read buffer, the shared line buffer. The update process, which runs only once the
// lookup has handed over, reads its scan pieces, raw blocks and the wait for
// Enter through it too: a .COM has little memory to spare.
// The lookup's piece buffer is the run's shared line buffer.
static_assert(unsigned(LOOKUP_PIECE_SIZE) == unsigned(LINE_BUFFER_SIZE), "a lookup piece fills the line buffer");
inline char (&namesdb_line)[LOOKUP_PIECE_SIZE] = line_buffer;

// Reads one lookup piece of the database into namesdb_line, upper-cased
// (a..z), as the lookup reads every line: at most 2047 characters, up to and
// including a line feed. Returns its length; 0 at the end of the data.
unsigned namesdb_read_piece(Stream* db);

// Fills name from CHN or from the first database line that holds the
// address. For an unlisted PC it runs the update process and never returns.
void find_computer_name(const char* path, ComputerName& name, const char* address);

// Adds an unlisted PC to the database: numbered from CHNPREFIX, or named by
// the operator. Returns only after an automatic numbering.
void run_update_process(const char* address, ComputerName& name, const char* path);

// The steps of the update process.
// Returns once the database has been opened for appending (through the
// re-login when the first try fails) and closed again; nothing is written.
void ensure_database_writable(const char* path, const char* server, const char* share, const char* drive);
// Names the PC prefix+number under the guard and appends its entry; returns
// after the operator's Enter.
void assign_numbered_name(char* prefix, const char* address, ComputerName& name, const char* path,
                          const char* server);
// Asks the operator for a name and a Y/N confirmation, appends the entry
// under the guard, then pause_and_exit.
[[noreturn]] void ask_computer_name(const char* address, ComputerName& name, const char* path,
                                    const char* server);
// With the guard held: appends "name<TAB><TAB>address" as a line of its own
// at the end of the data, tells the operator, lets the guard go and waits
// for Enter.
void append_database_entry(const char* address, const char* name, const char* path, const char* server);

// Where the data of the file ends. Reading stops at a Ctrl-Z, so an entry
// must stand before any Ctrl-Z, and on a line of its own.
struct NamesdbDataEnd {
    bool read_failed;
    bool hidden_data;  // a Ctrl-Z stands before other data: nothing behind it is ever read
    bool needs_break;  // the data does not end with a line feed (not set with hidden_data)
    int32_t at;        // the end of the data: the first Ctrl-Z, or the end of the file
    int32_t size;      // the size of the file (not set with hidden_data)
};
// One raw pass over the whole file from its start through this handle,
// read in blocks through namesdb_line.
NamesdbDataEnd namesdb_find_data_end(int handle);

// The automatic numbering: the prefix and the lowest number from 1 to 511
// that no database line uses yet, "%s%02d" (LAB07, LAB100); 512 when all are.
enum : unsigned {
    NUMBERING_PIECE_SIZE = 128,  // one scan read: 127 characters and the terminator
    NUMBER_TABLE_SIZE = 512,     // flags for 1..511; entry 0 is never set
};
using UsedNumbers = bool[NUMBER_TABLE_SIZE];

// Marks the numbers that one piece of a database line uses: every n from 1
// to 511 whose name prefix+"%02d" occurs anywhere in the piece, letters a..z
// compared as A..Z. A piece whose very first character is '#', a line feed
// or a carriage return marks nothing. One pass over the piece: each place
// where the prefix occurs, then the two or three digits behind it.
void scan_used_numbers(const char* prefix, const char* piece, unsigned length, UsedNumbers& used);
// Whether the scan passes over a piece: an empty one, or one whose very
// first character is '#', a line feed or a carriage return.
bool namesdb_scan_skips(const char* piece, unsigned length);
// The lowest number from 1 to 511 whose flag is clear, or 512.
unsigned lowest_free_number(const UsedNumbers& used);

// Why a name cannot be a NetBIOS computer name (a sentence without its full
// stop), or null when it can be one.
const char* namesdb_name_fault(const char* name);
// The reason for a typed name too long for its buffer.
extern const char namesdb_name_too_long[];

// The guard that PCs adding themselves to one database take around scan and
// append: a lock on a region past any data, waited for a bounded time.
// Where locking is not supported the run goes on unguarded. A database that
// cannot be opened for writing ends through abort_with_logoff; a guard
// that stays taken by another PC ends through pause_and_exit.
void namesdb_guard_take(const char* path);
// Lets the guard go; does nothing when it is not held. Called before every
// ending and before any wait for the operator.
void namesdb_guard_drop();

// Of one upper-cased piece of a database line: whether the lookup passes it
// over as a comment.
bool namesdb_is_comment(const char* piece);
// The first field of a piece: its start, and its length in *length.
const char* namesdb_first_field(const char* piece, unsigned* length);

// The lookup's reading: the first piece that is not a comment and holds
// wanted (upper-cased, as every piece is) gives its first field to name.
// A read that fails before a match leaves the PC neither found nor known
// to be unlisted.
struct Stream;
enum LookupResult { LOOKUP_FOUND, LOOKUP_NOT_LISTED, LOOKUP_NAME_TOO_LONG, LOOKUP_READ_FAILED };
LookupResult namesdb_lookup(Stream* db, const char* wanted, ComputerName& name);
