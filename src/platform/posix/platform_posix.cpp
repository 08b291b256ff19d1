// platform_posix.cpp: the platform on Linux, with DOS paths mapped onto host folders.
//
// Host conventions the tests rely on:
// - X:\a\b is $ONBNAME_DRIVE_X/a/b; other paths get slashes for backslashes.
// - A DOS device name (NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3) as the last
//   part of a path, with or without an extension or a colon, in a folder
//   that exists, is the device as on DOS: it opens /dev/null, and
//   os_is_device tells a handle on a character device.
// - SIGINT is the break (os_catch_breaks): held back while the program
//   runs, let in only while it waits for standard input, so a break never
//   cuts a call in two and a wait always sees one that came before it.
// - ONBNAME_READONLY_X makes drive X refuse writes, creates and deletes with
//   "access denied", even for root: "1" always, any other value while the
//   file it names exists (a stand-in network client removes it to "reconnect"
//   the share with write rights).
// - The interpreter named by COMSPEC (a DOS path, mapped as above) gets two
//   arguments: the switch character with "c", and the command line.
// - A halt stops the process with SIGSTOP, again each time it is continued.
// - ONBNAME_CLOCK="YYYY-MM-DD HH:MM:SS" fixes the PC's clock; unset, it is
//   the host's local time.
// - A clock tick lasts 54925 microseconds, or ONBNAME_TICK_US microseconds
//   when that is set, so a test can run a long wait fast.
//
// Fault injection for the tests is a file of its own (faults.h); the DOS
// platform has nothing like it.
#include "platform/platform.h"

#include "platform/posix/faults.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {
enum : unsigned { HOST_PATH_MAX = 4096 };
const off_t LOCK_OFFSET = 0x40000000;

int dos_error(int e) {
    switch (e) {
    case ENOENT: return OS_ERR_FILE_NOT_FOUND;
    case ENOTDIR: return OS_ERR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return OS_ERR_TOO_MANY_FILES;
    case EBADF: return OS_ERR_INVALID_HANDLE;
    case ENOMEM: return OS_ERR_NO_MEMORY;
    case ENOSPC: case EDQUOT: case EFBIG: return OS_ERR_DISK_FULL;
    case EAGAIN: return OS_ERR_LOCK_VIOLATION;
    case EINVAL: case ENOLCK: case ENOSYS: case EOPNOTSUPP: return OS_ERR_INVALID_FUNCTION;
    default: return OS_ERR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR and the like
    }
}

int fail() { return -dos_error(errno); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Whether the last part of a DOS path names a device: its name, up to an
// extension or a colon, is one of DOS's device names, in any case.
bool names_device(const char* dos) {
    const char* name = dos[0] && dos[1] == ':' ? dos + 2 : dos;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    size_t n = 0;
    while (name[n] && name[n] != '.' && name[n] != ':') ++n;
    static const char* const devices[] = {"NUL", "CON", "AUX", "PRN", "COM1", "COM2", "COM3", "COM4",
                                          "LPT1", "LPT2", "LPT3"};
    for (const char* device : devices)
        if (strlen(device) == n && strncasecmp(name, device, n) == 0) return true;
    return false;
}

// Whether the folder that holds a host path is there: DOS tells a missing
// folder (error 3) from a missing file in one that is there (error 2).
bool folder_exists(char (&host)[HOST_PATH_MAX]) {
    char* slash = strrchr(host, '/');
    if (!slash || slash == host) return true;
    *slash = 0;
    struct stat st;
    const bool there = stat(host, &st) == 0 && S_ISDIR(st.st_mode);
    *slash = '/';
    return there;
}

// Maps a DOS path; the drive letter (upper case) or 0 goes to *drive.
// Negated error code when the drive is not mapped or the path is too long.
int map_path(const char* dos, char (&host)[HOST_PATH_MAX], char* drive) {
    *drive = 0;
    size_t n = 0;
    const char* rest = dos;
    if (dos[0] && dos[1] == ':' && ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
        char variable[] = "ONBNAME_DRIVE_X";
        *drive = variable[sizeof variable - 2] = upper(dos[0]);
        const char* root = getenv(variable);
        if (!root || !root[0]) return -OS_ERR_PATH_NOT_FOUND;
        n = strlen(root);
        if (n + 2 > HOST_PATH_MAX) return -OS_ERR_PATH_NOT_FOUND;
        memcpy(host, root, n);
        rest = dos + 2;
        if (*rest && *rest != '\\' && *rest != '/') host[n++] = '/';
    }
    for (; *rest; ++rest) {
        if (n + 1 >= HOST_PATH_MAX) return -OS_ERR_PATH_NOT_FOUND;
        host[n++] = *rest == '\\' ? '/' : *rest;
    }
    if (n == 0) host[n++] = '.';
    host[n] = 0;
    if (names_device(dos)) {
        // As on DOS, the name stands for the device only in a folder that
        // is there; elsewhere the path stays one that does not open.
        if (folder_exists(host)) strcpy(host, "/dev/null");
    }
    return 0;
}

bool drive_read_only(char drive) {
    if (!drive) return false;
    char variable[] = "ONBNAME_READONLY_X";
    variable[sizeof variable - 2] = drive;
    const char* flag = getenv(variable);
    if (!flag || !flag[0]) return false;
    if (strcmp(flag, "1") == 0) return true;
    struct stat st;
    return stat(flag, &st) == 0;
}

int open_mapped(const char* path, int flags, bool writes) {
    char host[HOST_PATH_MAX];
    char drive;
    if (int e = map_path(path, host, &drive)) return e;
    if (writes && drive_read_only(drive)) return -OS_ERR_ACCESS_DENIED;
    int fd = open(host, flags | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT && !folder_exists(host) ? -OS_ERR_PATH_NOT_FOUND : fail();
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // DOS will not open a folder
        close(fd);
        return -OS_ERR_ACCESS_DENIED;
    }
    return fd;
}

bool is_file_handle(int handle) { return handle > OS_STDERR; }

int lock_region(int handle, short type) {
    struct flock region = {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = LOCK_OFFSET;
    region.l_len = 1;
    // Open-file-description locks: closing another handle on the same file
    // (the scan's reader) must not drop the guard, as it would a POSIX lock.
    if (fcntl(handle, F_OFD_SETLK, &region) == 0) return 0;
    return errno == EACCES ? -OS_ERR_LOCK_VIOLATION : fail();
}
}  // namespace

int os_open_read(const char* path) {
    if (fault_now(FAULT_OPEN)) return -OS_ERR_ACCESS_DENIED;
    return open_mapped(path, O_RDONLY, false);
}
int os_open_write(const char* path) {
    if (fault_now(FAULT_OPEN)) return -OS_ERR_ACCESS_DENIED;
    return open_mapped(path, O_RDWR, true);
}
int os_create(const char* path) {
    if (fault_now(FAULT_CREATE)) return -OS_ERR_ACCESS_DENIED;
    return open_mapped(path, O_RDWR | O_CREAT | O_TRUNC, true);
}

int os_create_new(const char* path) {
    if (fault_now(FAULT_CREATE)) return -OS_ERR_ACCESS_DENIED;
    return open_mapped(path, O_RDWR | O_CREAT | O_EXCL, true);
}

namespace {
volatile sig_atomic_t break_seen;
bool breaks_caught;
sigset_t waiting_mask;  // the program's signal mask with SIGINT let in

void on_sigint(int) { break_seen = 1; }

// Waits until standard input has something to read (or its end), SIGINT
// let in meanwhile; false when a break has come. A SIGINT held back since
// the last wait is let in first: ppoll on input that is ready at once
// would leave it waiting.
bool wait_for_input() {
    sigset_t held;
    sigprocmask(SIG_SETMASK, &waiting_mask, &held);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    for (;;) {
        if (break_seen) return false;
        struct pollfd input = {OS_STDIN, POLLIN, 0};
        const int ready = ppoll(&input, 1, nullptr, &waiting_mask);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return !break_seen;  // a failure is read's to tell
    }
}
}  // namespace

void os_catch_breaks() {
    struct sigaction action = {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_BLOCK, &held, &waiting_mask);
    sigdelset(&waiting_mask, SIGINT);
    breaks_caught = true;
}

bool os_break_seen() { return break_seen; }

int os_read(int handle, void* buffer, unsigned count) {
    if (handle == OS_STDIN && breaks_caught && !wait_for_input()) return 0;
    if (is_file_handle(handle) && fault_now(FAULT_READ)) return -OS_ERR_ACCESS_DENIED;
    ssize_t n;
    do n = read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : int(n);
}

int os_write(int handle, const void* buffer, unsigned count) {
    if (is_file_handle(handle)) {
        if (fault_now(FAULT_WRITE, &count)) return -OS_ERR_ACCESS_DENIED;
        if (count == 0) return 0;
        fault_delay_write();
    }
    ssize_t n;
    do n = write(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : int(n);
}

int32_t os_seek(int handle, int32_t offset, int whence) {
    int how = whence == OS_SEEK_END ? SEEK_END : whence == OS_SEEK_CUR ? SEEK_CUR : SEEK_SET;
    off_t at = lseek(handle, offset, how);
    if (at < 0) return fail();
    if (at > 0x7FFFFFFF) return -OS_ERR_INVALID_FUNCTION;
    return int32_t(at);
}

int os_truncate_here(int handle) {
    off_t at = lseek(handle, 0, SEEK_CUR);
    if (at < 0 || ftruncate(handle, at) != 0) return fail();
    return 0;
}

int os_close(int handle) {
    bool injected = is_file_handle(handle) && fault_now(FAULT_CLOSE);
    if (close(handle) != 0) return fail();
    return injected ? -OS_ERR_ACCESS_DENIED : 0;
}

int os_delete(const char* path) {
    char host[HOST_PATH_MAX];
    char drive;
    if (int e = map_path(path, host, &drive)) return e;
    // A device is not a file to remove (and /dev/null must stay).
    if (fault_now(FAULT_DELETE) || drive_read_only(drive) || names_device(path)) return -OS_ERR_ACCESS_DENIED;
    return unlink(host) == 0 ? 0 : fail();
}

int os_get_attributes(const char* path) {
    char host[HOST_PATH_MAX];
    char drive;
    if (int e = map_path(path, host, &drive)) return e;
    struct stat st;
    if (stat(host, &st) != 0) return fail();
    return S_ISDIR(st.st_mode) ? 0x10 : 0x20;
}

// The walk's block: 64 KiB, or ONBNAME_WALK_BLOCK bytes (at most that) so
// that a test can make a file meet many block ends.
char* os_block_take(unsigned size, unsigned* got) {
    static char block[65536];
    const char* setting = getenv("ONBNAME_WALK_BLOCK");
    unsigned long most = setting && setting[0] ? strtoul(setting, nullptr, 10) : sizeof block;
    if (most > sizeof block) most = sizeof block;
    *got = size < most ? size : unsigned(most);
    return *got ? block : nullptr;
}

void os_block_give(char*) {}

// Far memory: blocks cut from one pool of 128 KiB, or of ONBNAME_FAR_MEMORY
// bytes (at most that) so that a test can see a program that gets none. A
// read or write past its block's end stops the process: the program's
// fault, which the DOS platform would not see.
namespace {
struct FarBlock {
    unsigned start, size;
};
FarBlock far_blocks[16];
unsigned far_taken;  // blocks
unsigned far_used;   // bytes of the pool

unsigned char* far_bytes(OsFar block, unsigned offset, unsigned n) {
    static unsigned char pool[131072];
    if (block == 0 || block > far_taken || offset > far_blocks[block - 1].size ||
        n > far_blocks[block - 1].size - offset) {
        fprintf(stderr, "far memory: %u bytes at %u are outside block %u\n", n, offset, unsigned(block));
        abort();
    }
    return pool + far_blocks[block - 1].start + offset;
}
}  // namespace

OsFar os_far_take(unsigned bytes) {
    const char* setting = getenv("ONBNAME_FAR_MEMORY");
    unsigned long most = setting && setting[0] ? strtoul(setting, nullptr, 10) : 131072;
    if (most > 131072) most = 131072;
    if (bytes > 0xFFFF || far_taken == sizeof far_blocks / sizeof far_blocks[0] || far_used + bytes > most) return 0;
    far_blocks[far_taken] = FarBlock{far_used, bytes};
    far_used += bytes;
    const OsFar block = OsFar(++far_taken);
    // Undefined until written, as on DOS: a pattern, never zeroes a program could count on.
    memset(far_bytes(block, 0, bytes), 0xA5, bytes);
    return block;
}

void os_far_read(OsFar block, unsigned offset, void* to, unsigned n) { memcpy(to, far_bytes(block, offset, n), n); }
void os_far_write(OsFar block, unsigned offset, const void* from, unsigned n) {
    memcpy(far_bytes(block, offset, n), from, n);
}

bool os_is_console(int handle) { return isatty(handle) == 1; }

bool os_is_device(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

int os_lock(int handle) {
    if (fault_now(FAULT_LOCK)) return -OS_ERR_LOCK_VIOLATION;
    if (int code = fault_lock_error()) return -code;
    return lock_region(handle, F_WRLCK);
}
int os_unlock(int handle) { return lock_region(handle, F_UNLCK); }

long tick_us() {
    const char* setting = getenv("ONBNAME_TICK_US");
    const long us = setting && setting[0] ? atol(setting) : 54925;
    return us > 0 ? us : 1;
}

uint16_t os_ticks() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint16_t((now.tv_sec * 1000000LL + now.tv_nsec / 1000) / tick_us());
}

void os_sleep_ticks(unsigned ticks) {
    long long total_ns = (long long)ticks * tick_us() * 1000;
    struct timespec wait = {time_t(total_ns / 1000000000), long(total_ns % 1000000000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

void os_clock(OsClock& now) {
    const char* fixed = getenv("ONBNAME_CLOCK");
    // At most as many digits as DOS's clock gives.
    if (fixed && sscanf(fixed, "%4u-%2u-%2u %2u:%2u:%2u", &now.year, &now.month, &now.day, &now.hour, &now.minute,
                        &now.second) == 6)
        return;
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    now = OsClock{unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1), unsigned(local.tm_mday),
                  unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec)};
}

// The host's own PATH serves the host's programs; the DOS PATH that the
// program searches as an interpreter would is the host-only setting
// ONBNAME_DOS_PATH (unset: only the current folder).
const char* os_getenv(const char* name) {
    return getenv(strcmp(name, "PATH") == 0 ? "ONBNAME_DOS_PATH" : name);
}

bool os_setenv(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

char os_switch_char() { return '/'; }

namespace {
// Storage marked OS_TRANSIENT (its section's bounds come from the linker).
extern "C" char __start_os_transient[], __stop_os_transient[];

// What DOS leaves there once a command has run is not to be relied on:
// here it is a pattern, so a buffer read across a command shows.
void spoil_transient_storage() {
    memset(__start_os_transient, 0xA5, size_t(__stop_os_transient - __start_os_transient));
}

int run_interpreter(const char* interpreter, const char* command_line);
}  // namespace

int os_run_interpreter(const char* interpreter, const char* command_line) {
    const int result = run_interpreter(interpreter, command_line);
    spoil_transient_storage();
    return result;
}

namespace {
int run_interpreter(const char* interpreter, const char* command_line) {
    if (fault_now(FAULT_EXEC)) return -OS_ERR_NO_MEMORY;
    char host[HOST_PATH_MAX];
    char drive;
    if (int e = map_path(interpreter, host, &drive)) return e;
    // A close-on-exec pipe tells the parent whether execv got as far as the
    // interpreter: nothing arrives on success, the errno on failure.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail();
    char switch_c[] = {os_switch_char(), 'c', 0};
    pid_t child = fork();
    if (child < 0) {
        close(report[0]), close(report[1]);
        return fail();
    }
    if (child == 0) {
        if (breaks_caught) sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);  // the child's SIGINT is its own
        char* args[] = {host, switch_c, const_cast<char*>(command_line), nullptr};
        execv(host, args);
        int e = errno;
        (void)!write(report[1], &e, sizeof e);
        _exit(127);
    }
    close(report[1]);
    int e = 0;
    ssize_t got;
    do got = read(report[0], &e, sizeof e);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return got == sizeof e ? -dos_error(e) : 0;
}

// A text of the last act on standard error, each line feed as CR LF, as the
// runtime's streams write it.
void say(const char* text) {
    for (const char* run = text;; ++text) {
        if (*text && *text != '\n') continue;
        os_write(OS_STDERR, run, unsigned(text - run));
        if (!*text) return;
        os_write(OS_STDERR, "\r\n", 2);
        run = text + 1;
    }
}

// The failed ending: its texts, a line read and dropped, the status.
[[noreturn]] void fail(const OsLastAct& act, const char* text) {
    say(text);
    say(act.failed_end);
    const bool console = os_is_console(OS_STDIN);
    for (char c; os_read(OS_STDIN, &c, 1) == 1 && c != '\n' && c != 26 && !(c == '\r' && console);) {}
    os_exit(act.failed_status);
}
}  // namespace

// The same steps as DOS's resident part, in plain code. Its texts stay
// where they are (DOS copies them down first), so the transient storage
// is not spoilt here.
void os_run_last(const OsLastAct& act) {
    const int started = run_interpreter(act.interpreter, act.command_line);
    os_delete(act.delete_path);
    if (started < 0) {
        say(act.not_started_head);
        say(os_error_text(-started));
        fail(act, act.not_started_tail);
    }
    const int handle = os_create(act.file_path);
    if (handle < 0) fail(act, act.not_created);
    char bytes[2 * OS_LAST_TEXT_MAX];
    unsigned n = 0;
    for (const char* p = act.file_bytes; *p && n + 2 <= sizeof bytes; ++p) {
        if (*p == '\n') bytes[n++] = '\r';
        bytes[n++] = *p;
    }
    bool whole = os_write(handle, bytes, n) == int(n);
    if (os_close(handle) < 0) whole = false;
    if (!whole) {
        os_delete(act.file_path);
        fail(act, act.not_written);
    }
    os_exit(0);
}

int os_read_key() {
    unsigned char c;
    struct termios saved, raw;
    bool terminal = tcgetattr(OS_STDIN, &saved) == 0;
    if (terminal) {
        raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO | ISIG);  // no echo, and ^C is a key like any other
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(OS_STDIN, TCSANOW, &raw);
    }
    int n = os_read(OS_STDIN, &c, 1);
    if (terminal) tcsetattr(OS_STDIN, TCSANOW, &saved);
    if (n == 1) return c;
    return break_seen ? OS_KEY_BREAK : -1;
}

void os_install_critical_error_handler() {}

void os_wipe_traces() {}

void os_exit(int status) {
    faults_write_counts();
    _exit(status);
}

void os_halt() {
    faults_write_counts();
    for (;;) raise(SIGSTOP);
}
