// faults.h: fault injection for the host platform's tests: the N-th call of a kind fails as a disk or a dropped share would.
//
// ONBNAME_FAULT="kind:N[,kind:N]..." makes the N-th call of that kind fail.
// Kinds: open (os_open_read and os_open_write), create, read, write, close,
// delete, lock (os_lock), exec (os_run_interpreter), and shortwrite: the
// N-th write moves half its bytes and every later write to a file moves none
// (a full disk). Reads, writes and closes count file handles only, never the
// standard ones. ONBNAME_FAULT_COUNT=file: when the process exits or halts,
// one line "kind count" for each kind tells how many such calls the run made.
// ONBNAME_LOCK_ERROR=n: every os_lock fails with DOS error n, as on a DOS
// without SHARE (1) or a redirector that has no locking (50).
// ONBNAME_WRITE_DELAY_MS=n: every write to a file waits n milliseconds
// first, as over a slow network, so that PCs adding themselves at once meet.
#pragma once

enum FaultKind { FAULT_OPEN, FAULT_CREATE, FAULT_READ, FAULT_WRITE, FAULT_CLOSE, FAULT_DELETE, FAULT_LOCK,
                 FAULT_EXEC, FAULT_KINDS };

// Counts one call of the kind; true when this is the one to fail. For a
// write, count is the bytes it may move: halved by a short write, and 0
// from then on.
bool fault_now(FaultKind kind, unsigned* count = nullptr);

// ONBNAME_LOCK_ERROR's code, or 0 when it is unset.
int fault_lock_error();
// Waits ONBNAME_WRITE_DELAY_MS, when that is set.
void fault_delay_write();

// Writes the counts to ONBNAME_FAULT_COUNT's file, when that is set.
void faults_write_counts();
