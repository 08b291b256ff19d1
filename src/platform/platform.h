// platform.h: the one door to the operating system; platform/dos and platform/posix implement it whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Limits of the platform, named once here.
enum : unsigned {
    OS_PATH_MAX = 128,      // room for a DOS path, terminator included
    OS_COMMAND_MAX = 123,   // longest command line the interpreter's 128-byte tail can carry
    OS_ENV_MAX = 2048,      // the most the program's own environment table (DOS) may hold; it is sized at start
};

// DOS error codes that the program tells apart. Calls that can fail return
// the code negated (-2 for a missing file), so one int carries both results.
enum : int {
    OS_ERR_INVALID_FUNCTION = 1,  // also: locking not supported (no SHARE)
    OS_ERR_FILE_NOT_FOUND = 2,
    OS_ERR_PATH_NOT_FOUND = 3,
    OS_ERR_TOO_MANY_FILES = 4,
    OS_ERR_ACCESS_DENIED = 5,
    OS_ERR_INVALID_HANDLE = 6,
    OS_ERR_NO_MEMORY = 8,
    OS_ERR_SHARING_VIOLATION = 32,
    OS_ERR_LOCK_VIOLATION = 33,
    OS_ERR_DISK_FULL = 39,        // the host's "no space left"; its text is the operator's to read
    OS_ERR_NETWORK_NOT_SUPPORTED = 50,  // a network redirector's "network request not supported"
};

// The standard handles DOS opens for every program.
enum : int { OS_STDIN = 0, OS_STDOUT = 1, OS_STDERR = 2 };

// Files. Paths are DOS paths on both targets. Each returns a handle (>= 0)
// or a negated error code.
int os_open_read(const char* path);
int os_open_write(const char* path);   // an existing file, read/write, positioned at 0
int os_create(const char* path);       // created, or emptied when it exists
int os_create_new(const char* path);   // created only when no file has that name yet: two PCs cannot empty one

// Bytes moved (0 at the end of a file), or a negated error code.
int os_read(int handle, void* buffer, unsigned count);
int os_write(int handle, const void* buffer, unsigned count);

// Moves to offset from the start (0), the current place (1) or the end (2).
// Returns the new position or a negated error code.
enum : int { OS_SEEK_SET = 0, OS_SEEK_CUR = 1, OS_SEEK_END = 2 };
int32_t os_seek(int handle, int32_t offset, int whence);

// Cuts the file at its current position (DOS: a write of zero bytes).
int os_truncate_here(int handle);

int os_close(int handle);
int os_delete(const char* path);

// The file's DOS attributes (0x10 a folder), or a negated error code: the
// existence test.
int os_get_attributes(const char* path);

// A block of memory for reading a file in large pieces, taken while the
// file is read and given back before anything else runs: on DOS memory
// DOS gives past the program's own block (which is cut to what it keeps
// first, as before a child runs), only where the program's data segment
// reaches it. At most size bytes; their count goes to *got. Null when no
// such block of a useful size is to be had.
char* os_block_take(unsigned size, unsigned* got);
void os_block_give(char* block);

// Memory outside the program's data segment, for tables that would leave
// the program too little of its own 64 KiB (on DOS a block of conventional
// memory of its own, reached through a segment register, which DOS frees
// when the process ends; the program never gives it back). os_far_take
// returns a handle, or 0 when no block of that many bytes (at most 65535)
// is to be had; its bytes are undefined until written. The reads and
// writes copy n bytes between the block, from offset on, and the
// program's memory; offset + n never passes the block's end.
using OsFar = uint16_t;
OsFar os_far_take(unsigned bytes);
void os_far_read(OsFar block, unsigned offset, void* to, unsigned n);
void os_far_write(OsFar block, unsigned offset, const void* from, unsigned n);

// Whether the handle is the console device rather than a file or NUL.
bool os_is_console(int handle);
// Whether the handle is a device (NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3)
// rather than a file. DOS opens the device for its name with any extension
// in any folder that exists (C:\NUL.DB is NUL), and reading one waits for
// keys (CON) or finds nothing (NUL): a caller that needs a file refuses one.
bool os_is_device(int handle);

// A byte-range lock well past any real data of the file, the guard that
// programs sharing one file take around a read and an append. 0 on success;
// -OS_ERR_LOCK_VIOLATION (or -OS_ERR_SHARING_VIOLATION) while another holds
// it; another code where locking is not to be had: -OS_ERR_INVALID_FUNCTION
// without SHARE, -OS_ERR_NETWORK_NOT_SUPPORTED from a network redirector.
int os_lock(int handle);
int os_unlock(int handle);

// Waits about this many ticks of the BIOS clock (18.2 a second, about 55 ms
// each): the pause between tries of a lock another PC holds.
enum : unsigned { OS_TICKS_PER_SECOND = 18 };
void os_sleep_ticks(unsigned ticks);
// The BIOS clock's count of ticks, in 16 bits: the difference of two
// readings is the time between them, up to an hour. On DOS the count goes
// back to 0 at midnight: a reading lower than the one before by a little
// is that, not an hour.
uint16_t os_ticks();

// The date and time of the PC's clock.
struct OsClock {
    unsigned year, month, day, hour, minute, second;
};
void os_clock(OsClock& now);

// The environment, names matched exactly, case included. Null when unset.
const char* os_getenv(const char* name);
// Sets name=value in the program's own environment, the one every later
// command gets. False when the table has no room.
bool os_setenv(const char* name, const char* value);

// The switch character DOS reports (normally '/').
char os_switch_char();

// Runs the interpreter (a DOS path) on one command line with a copy of the
// current environment and waits for it. 0 when it was started and has ended
// (its exit status is not looked at), or a negated error code when it could
// not be started. The command line is at most OS_COMMAND_MAX characters.
// Storage marked OS_TRANSIENT is given to the command meanwhile: its bytes
// are undefined once this returns. On DOS the program's constant data goes
// with it and is read again from the program's own file; when either
// cannot be taken back (a program the command left resident lies right
// above, or the file cannot be read), the process ends: one line on
// standard error, status 255.
int os_run_interpreter(const char* interpreter, const char* command_line);

// Storage that nothing reads across an outside command: buffers that are
// filled anew each time they are used. While a command runs, DOS gives it
// to the command (and zeroes it afterwards, so nothing the command left
// there stays); the host fills it with a pattern after each command, so a
// test sees a buffer that is read across one. Never the interpreter's path.
#define OS_TRANSIENT __attribute__((section("os_transient")))
// Code that never runs while an outside command does (a program's file
// readers, whole stages): on DOS it goes with the constant
// data, given to the command and read again from the program's own file
// afterwards, so the command finds it takes no memory. A caller of
// os_run_interpreter may be such code: the read-back is done and checked
// before os_run_interpreter returns. What runs while a command does (the
// break and critical-error handlers) or ends the run when the read-back
// fails never is.
#define OS_TRANSIENT_CODE __attribute__((section(".text_transient")))
// OS_TRANSIENT_CODE kept out of line (a whole stage, or a helper that held
// code could otherwise take a copy of), so that it is not copied into a
// caller whose code stays while a command runs.
#define OS_TRANSIENT_STAGE __attribute__((noinline)) OS_TRANSIENT_CODE

// The run's last act, when nothing follows a command but a delete, one
// small file and the end of the process (the Registry Editor's import,
// then the batch file). On DOS it runs from a small resident part at the
// low end of the program, which gives all the rest of its memory to the
// command. In order:
// 1. the interpreter runs the command line, as os_run_interpreter does;
// 2. delete_path is deleted, whether or not the interpreter started;
// 3. when it could not start: not_started_head, the system's text for the
//    error (os_error_text), not_started_tail, then the failed ending;
// 4. file_path is created and file_bytes written to it in one write; when
//    it cannot be created: not_created, then the failed ending; when the
//    write or the close fails or the write is short, the file is deleted,
//    then not_written and the failed ending;
// 5. status 0.
// The failed ending writes failed_end, reads standard input up to a line
// feed, a Ctrl-Z, its end or a break (at a console a carriage return ends
// it too), and ends with failed_status. A break never ends the act
// otherwise; the command gets the system's handling, as every command does.
// The texts go to standard error, and file_bytes to the file, with each
// line feed as a carriage return and a line feed; each is at most
// OS_LAST_TEXT_MAX bytes, the paths at most OS_PATH_MAX - 1. Standard
// output and every file must be written out and closed first.
enum : unsigned { OS_LAST_TEXT_MAX = 255 };
struct OsLastAct {
    const char* interpreter;
    const char* command_line;
    const char* delete_path;
    const char* not_started_head;
    const char* not_started_tail;
    const char* file_path;
    const char* file_bytes;
    const char* not_created;
    const char* not_written;
    const char* failed_end;
    int failed_status;
};
[[noreturn]] void os_run_last(const OsLastAct& act);

// Wipes what a secret typed at the keyboard and the command line that
// carried it may have left, once that command has returned: the stack below
// the caller (where the key reader ran and the interpreter's command tail
// was built), keys already taken from the keyboard buffer, and (DOS) every
// free block of conventional memory, where the interpreter and the programs
// it ran kept their copies. The host's children leave nothing in this
// process: a no-op there.
void os_wipe_traces();

// One key from standard input, without echo and without break checking:
// 0..255, or -1 at the end of input. An extended key comes as 0, then its
// scan code. Ctrl-C is the key 3; a Ctrl-Break at the keyboard, or any
// break seen before, gives OS_KEY_BREAK.
enum : int { OS_KEY_BREAK = -2 };
int os_read_key();

// Ctrl-C and Ctrl-Break, from os_catch_breaks on, for the rest of the run:
// a break never ends the process through the system's own handler. It is
// seen, and from then on os_break_seen() is true and every wait for
// standard input ends at once: a read of it returns 0 bytes (the end of the
// input) and os_read_key OS_KEY_BREAK. A break that comes while any other
// call runs lets that call finish (DOS makes it again), so it never cuts a
// write in two. On DOS a Ctrl-C that the console hands over as the byte 3 in
// a read of standard input is a break too (DOSBox never checks for one),
// and so is a Ctrl-Break's word 0000 handed over as a byte 0 alone; on the
// host, SIGINT is the break. A child run meanwhile keeps the
// system's own handling.
void os_catch_breaks();
bool os_break_seen();

// From here on a critical error (a drive not ready or without its disk, a
// write-protected disk, a read or write fault of a disk or the network)
// never asks the operator what to do. The existence test (os_get_attributes)
// reads it as error 2, a file that is not there, and the run goes on; any
// other call that meets one ends the run: what a secret typed may have left
// is wiped (os_wipe_traces and the transient storage), then one line on
// standard error names the drive and the cause ("Drive A: is not ready."),
// then the bell and "Press Enter to exit" and a line read, status 255. A
// no-op on the host.
void os_install_critical_error_handler();

// The system's text for an error code, as the operator should read it: at
// most OS_ERROR_TEXT_MAX characters.
enum : unsigned { OS_ERROR_TEXT_MAX = sizeof "No such file or directory" - 1 };
const char* os_error_text(int code);

// Ends the process with this status. Streams are the runtime's business:
// flush them first.
[[noreturn]] void os_exit(int status);
// Stops for good: never returns and never ends the process.
[[noreturn]] void os_halt();

// Each program defines its entry; the platform's start-up code calls it with
// the command line split into arguments (argument 0 the program's path) and
// ends the process with its result. On DOS the arguments lie in transient
// storage: a program reads or copies them before it runs a command.
int program_main(int argc, char** argv);
