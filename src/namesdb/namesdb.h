// namesdb.h: the names database stages: looking a PC up, and adding a PC the database does not list, guarded against other PCs adding themselves.
#pragma once

#include "namesfile/namesfile.h"
#include "state/state.h"

// Fills name from CHN or from the first database line that holds the
// address. For an unlisted PC it runs the update process and never returns.
void find_computer_name(const char* path, ComputerName& name, const HardwareAddress& address);

// Adds an unlisted PC to the database: numbered from CHNPREFIX, or named by
// the operator. Returns only after an automatic numbering.
void run_update_process(const HardwareAddress& address, ComputerName& name, const char* path);

// Returns once the database has been opened for appending (through the
// re-login when the first try fails) and closed again; nothing is written.
void ensure_database_writable(const char* path, const char* server, const char* share, const char* drive);

// Names the PC prefix+number under the guard and appends its entry; returns
// after the operator's Enter.
void assign_numbered_name(char* prefix, const HardwareAddress& address, ComputerName& name, const char* path,
                          const char* server);

// Asks the operator for a name and a Y/N confirmation, appends the entry
// under the guard, then pause_and_exit.
[[noreturn]] void ask_computer_name(const HardwareAddress& address, ComputerName& name, const char* path,
                                    const char* server);

// Appends "name<TAB><TAB>address" as a line of its own at the end of the
// data, tells the operator, lets the guard go and waits for Enter. Without
// the guard (guarded false) the line goes at the end of the file as it is
// when written, and is read back and written again when another PC's line
// covered it. end, when given, is where the data ends as found under the
// guard by the numbering scan; otherwise it is found here.
void append_database_entry(const HardwareAddress& address, const char* name, const char* path, const char* server,
                           bool guarded, const NamesfileDataEnd* end = nullptr);

// The guard that PCs adding themselves to one database take around scan and
// append: a lock on a region past any data, waited for a bounded time.
// False where locking is not to be had: the operator is told, and the run
// goes on unguarded. A database that cannot be opened for writing ends
// through abort_with_logoff; a guard that stays taken by another PC ends
// through pause_and_exit.
bool namesdb_guard_take(const char* path);
// Lets the guard go; does nothing when it is not held. Called before every
// ending and before any wait for the operator.
void namesdb_guard_drop();
