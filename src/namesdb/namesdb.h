// namesdb.h: the names database stages: looking a PC up, and adding a PC the database does not list, guarded against other PCs adding themselves.
//
// lookup.cpp finds the PC's name; add.cpp adds an unlisted PC, writing its
// entry through append.cpp (a line at the end of a file other PCs append
// to, guarded or not) and its audit line through auditlog.cpp, both behind
// the folder's own append.h; guard.cpp is the lock between PCs.
#pragma once

#include "namesfile/namesfile.h"
#include "state/state.h"

// Fills name from CHN or from the first database line that holds the
// address, and workgroup and description from that line's settings (a
// value that breaks their rules ends the run as a bad name does). When the
// address is not listed, the other adapters' addresses are looked up in
// their order: the first one listed names the PC and takes the address's
// place (and the address the other's). For an unlisted PC, numbered under
// the address, it runs the update process and never returns. A dry run
// changes nothing: it returns the entry's line (0 for CHN), and for an
// unlisted PC tells what the update process would do. Without an address
// (and CHN) it ends the run with no_address_advice, or the advice to set
// HWA.
unsigned find_computer_name(const char* path, ComputerName& name, HardwareAddress& address, OtherAddresses& others,
                            Workgroup& group, Description& remark, bool dry_run = false,
                            const char* no_address_advice = nullptr);

// Adds an unlisted PC to the database: numbered from CHNPREFIX, or named by
// the operator. Returns once it is added and the operator has pressed Enter;
// every failure ends the run.
void run_update_process(const HardwareAddress& address, ComputerName& name, const char* path);
// What the update process would do for an unlisted PC, on standard output,
// with nothing asked, locked or written: the operator asked for a name, or
// the name the numbering gives it now; ends the run with status 1. What the
// update process refuses ends the run as it would there.
[[noreturn]] void tell_update_process(const char* path);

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
