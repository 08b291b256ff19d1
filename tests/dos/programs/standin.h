// standin.h: what the DOS stand-ins for net and regedit share: the log of their calls and byte-exact copies.
//
// They are written against the platform and the runtime only and build as
// DOS programs (NET.COM, REGEDIT.COM); the host scenarios have stand-ins of
// their own in tests/standins.
#pragma once

// Every call of a stand-in appends one line here, "who: arguments".
#define STANDIN_LOG "C:\\STANDIN.LOG"

// Appends "who: " and arguments 1 on, one blank between them, and a line end
// to STANDIN_LOG, which is created when missing.
void standin_record(const char* who, int argc, char** argv);

// Writes the file's bytes unchanged to an open handle. False when the file
// cannot be opened.
bool standin_copy_to(const char* path, int handle);

// Copies one file to another byte for byte (the target is created or
// emptied). False when either cannot be opened.
bool standin_copy_file(const char* from, const char* to);

// Equal when compared with a..z folded to A..Z, as DOS takes user names and verbs.
bool standin_equal_nocase(const char* a, const char* b);

// Ends the stand-in with this status, buffered standard output written out.
[[noreturn]] void standin_exit(int status);

// When C:\MEMWALK.COM is there, runs it through COMSPEC as
// "C:\MEMWALK.COM C:\MEMWALK.LOG label", so a scenario sees memory as it
// stands while the stand-in runs (memwalk.cpp); when C:\HOLD.COM is
// there, runs "C:\HOLD.COM label" the same way, so the machine's memory can
// be read from outside meanwhile (hold.cpp).
void standin_walk_memory(const char* label);
