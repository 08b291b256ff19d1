// append.h: the folder's own: how a line goes at the end of a shared file (guarded or not), and the audit log, for the add process.
#pragma once

#include "namesfile/namesfile.h"
#include "relogin/relogin.h"
#include "state/state.h"

enum : unsigned {
    ENTRY_TRIES = 30,        // writes of an entry that other PCs' lines keep covering, and renumberings
    ENTRY_SETTLE_TICKS = 9,  // about half a second: far longer than any PC takes from finding the end to writing
    ENTRY_WIDTH = NAMESFILE_UNGUARDED_WIDTH,  // every unguarded entry
    // The same for a line of the audit log: the date and time, the name, the
    // address (bare), how the PC was named and a re-login's user name.
    LOG_WIDTH = 2 + 19 + 1 + COMPUTER_NAME_SIZE - 1 + 1 + ADDRESS_DIGITS + 1 + 8 + 1 + CREDENTIAL_MAX + 2,
};
static_assert(unsigned(LOG_WIDTH) >= unsigned(ENTRY_WIDTH), "the line being written holds an entry");
extern char entry_line[LOG_WIDTH + 1];  // the entry, or the log's line, being written

// ---- lines at the end of a shared file (append.cpp) -------------------------

// Ends the line in entry_line: blanks up to width (when it is wider), and
// its own carriage return and line feed. Returns the count of its bytes.
unsigned end_line(unsigned width);
// The entry's bytes in entry_line: a line break first when the data does
// not end in one, "name<TAB><TAB>address", then end_line.
unsigned form_entry(bool line_break, const char* name, const char* address, unsigned width);

// Guarded, no other PC writes: the n bytes of entry_line go in one write
// where the data ended, in place of trailing Ctrl-Z characters, and a write
// that fails half-way is cut back off. True when the line is in the file whole.
bool write_line_guarded(int handle, const NamesfileDataEnd& end, unsigned n);

// How an unguarded add ended.
enum Added { ADDED, WRITE_FAILED, COVERED, NAME_TAKEN, NO_FREE_NUMBER };
// Unguarded, another PC may write at the same end at the same moment: the
// n bytes of entry_line go at the end as it is when written, are read back
// after the settling wait, and go again at the new end when another PC's
// line covered them. *at gets where they stand, or -1 when the read-back
// could not be made.
Added write_line_unguarded(int handle, unsigned n, int32_t* at);

// What the unguarded write reads back at at: still ours (entry_line),
// covered by another PC's write, or not to be checked.
enum Check { OURS, NOT_OURS, UNCHECKED };
// ours: what was written there, or what is looked for there.
Check read_back(int handle, int32_t at, int count, const char* ours = entry_line);
// Writes count bytes of entry_line at at, in place.
bool write_at(int handle, int32_t at, unsigned count);
// Blanks the count bytes written at at, line breaks kept.
void blank_at(int handle, int32_t at, unsigned count);

// The wait before an unguarded line is read back, set from the PC's address.
extern unsigned settle;
void settle_by(const char* address);

// ---- the audit log (auditlog.cpp) -------------------------------------------

// Appends the line for the PC just added to the audit log beside the
// database (guarded or not, as the entry was); a log that cannot be written
// costs a warning. numbered: named from CHNPREFIX, else typed.
void append_log(const char* path, const char* name, const char* address, bool guarded, bool numbered);
