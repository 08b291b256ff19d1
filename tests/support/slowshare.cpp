// slowshare.cpp: an LD_PRELOAD library that turns the files under one folder into a slow network share.
//
// Settings, from the environment only:
// - SLOWSHARE_DIR: the folder; only files under it are slowed (the console,
//   the program's other drives and every other file keep their speed).
//   Unset or empty: nothing is slowed.
// - SLOWSHARE_BLOCK_US (default 1000): what each 512-byte block read or
//   written costs; a transfer of n bytes costs ceil(n / 512) blocks. A read
//   costs what it returned, a write what it was asked to send.
// - SLOWSHARE_CALL_US (default 1000): what each open, close and lock call
//   costs (fcntl's record locks, open-file-description locks included, and
//   flock), whether it succeeds or not.
// - SLOWSHARE_GROW_US (default 0: off): a write() that grows the file past
//   a 512-byte block boundary lands as a server takes it into its cache, a
//   block at a time: the bytes up to the boundary first, so that the file's
//   size is that boundary meanwhile, and the rest this many microseconds
//   later. A server on a file system that fills a page at a time answers a
//   size query between the two so; the pause makes the moment long. Writes
//   to one file still land one after another, never into each other, as
//   such a file system takes them (the two parts under an flock, which the
//   program never takes itself).
// - SLOWSHARE_MID_WRITE: with SLOWSHARE_GROW_US, a file that gets a line
//   "pid P end E" each time a process is told the end of a file under the
//   folder (lseek to its end) while another process's write to it is
//   half-landed there, at E.
// - SLOWSHARE_TALLY: when set, a file that each process appends one line to
//   when it exits (exit or _exit, not a kill): what it was charged.
//
// A call is a round trip: half its cost before the call reaches the file,
// half after, so a lock is taken, and let go, half-way through its cost. A
// read sees the file as it is when asked, its blocks then travelling back; a
// write's blocks travel first and land after. Seeks are local, as a
// redirector keeps the file position itself. The cost is a sleep: a process
// waiting on the share takes no CPU, as a PC waiting on the network.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {
enum : unsigned { BLOCK = 512, FD_LIMIT = 65536 };

struct Settings {
    char folder[PATH_MAX];  // as given, without a trailing slash
    size_t folder_length;
    char real[PATH_MAX];  // the same with links resolved
    size_t real_length;
    long long block_us, call_us;
    const char* tally;
    long long grow_us;
    const char* mid_write;
} settings;

std::atomic<bool> tracked[FD_LIMIT];
std::atomic<unsigned long long> opens, closes, locks, blocks_read, blocks_written, charged_us;
std::atomic<bool> tally_written;

// The next definition of a libc function, looked up once, also when a call
// comes before this library's constructor has run.
template <typename F>
F next(F& slot, const char* name) {
    if (!slot) slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return slot;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using CloseFn = int (*)(int);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using FcntlFn = int (*)(int, int, ...);
using FlockFn = int (*)(int, int);
using LseekFn = off_t (*)(int, off_t, int);
using ExitFn = void (*)(int);

OpenFn real_open, real_open64;
OpenatFn real_openat, real_openat64;
CreatFn real_creat, real_creat64;
CloseFn real_close;
ReadFn real_read;
WriteFn real_write;
PreadFn real_pread, real_pread64;
PwriteFn real_pwrite, real_pwrite64;
FcntlFn real_fcntl, real_fcntl64;
FlockFn real_flock;
LseekFn real_lseek, real_lseek64;
ExitFn real_exit;

long long setting(const char* name, long long fallback) {
    const char* value = getenv(name);
    if (!value || !value[0]) return fallback;
    char* end;
    const long long n = strtoll(value, &end, 10);
    return *end || n < 0 ? fallback : n;
}

__attribute__((constructor)) void slowshare_start() {
    settings.block_us = setting("SLOWSHARE_BLOCK_US", 1000);
    settings.call_us = setting("SLOWSHARE_CALL_US", 1000);
    settings.grow_us = setting("SLOWSHARE_GROW_US", 0);
    settings.tally = getenv("SLOWSHARE_TALLY");
    settings.mid_write = getenv("SLOWSHARE_MID_WRITE");
    const char* folder = getenv("SLOWSHARE_DIR");
    if (!folder || !folder[0] || strlen(folder) >= PATH_MAX) return;
    strcpy(settings.folder, folder);
    settings.folder_length = strlen(folder);
    while (settings.folder_length > 1 && settings.folder[settings.folder_length - 1] == '/')
        settings.folder[--settings.folder_length] = 0;
    if (realpath(settings.folder, settings.real)) settings.real_length = strlen(settings.real);
    // Sleeps of a millisecond, thousands of them: the kernel's default 50 us
    // of slack a sleep would add up to a slower share than asked for.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool starts_with_folder(const char* path, const char* folder, size_t length) {
    return length && strncmp(path, folder, length) == 0 && path[length] == '/';
}

// Whether a path names a file under the folder: as written (made absolute
// from the working folder) or, for a file that exists, with links resolved.
bool under_folder(int dirfd, const char* path) {
    if (!settings.folder_length || !path) return false;
    char whole[PATH_MAX];
    const char* absolute = path;
    if (path[0] != '/') {
        if (dirfd != AT_FDCWD) return false;  // relative to another folder: not a way this program opens files
        if (!getcwd(whole, sizeof whole) || strlen(whole) + 1 + strlen(path) >= sizeof whole) return false;
        strcat(whole, "/");
        strcat(whole, path);
        absolute = whole;
    }
    if (starts_with_folder(absolute, settings.folder, settings.folder_length) ||
        starts_with_folder(absolute, settings.real, settings.real_length))
        return true;
    char resolved[PATH_MAX];
    return realpath(absolute, resolved) && starts_with_folder(resolved, settings.real, settings.real_length);
}

bool is_tracked(int fd) { return fd >= 0 && fd < int(FD_LIMIT) && tracked[fd].load(std::memory_order_relaxed); }

void track(int fd, bool on) {
    if (fd >= 0 && fd < int(FD_LIMIT)) tracked[fd].store(on, std::memory_order_relaxed);
}

// Sleeps us microseconds, errno kept as the call left it.
void pause_us(long long us) {
    if (us <= 0) return;
    const int saved = errno;
    charged_us += (unsigned long long)us;
    timespec rest = {time_t(us / 1000000), long(us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, &rest) == EINTR) {}
    errno = saved;
}

unsigned long long blocks(size_t bytes) { return (bytes + BLOCK - 1) / BLOCK; }

void pay_read(ssize_t got) {
    if (got <= 0) return;
    blocks_read += blocks(size_t(got));
    pause_us((long long)blocks(size_t(got)) * settings.block_us);
}

void pay_write(size_t count) {
    if (!count) return;
    blocks_written += blocks(count);
    pause_us((long long)blocks(count) * settings.block_us);
}

bool is_lock_command(int command) {
    switch (command) {
    case F_GETLK: case F_SETLK: case F_SETLKW:
    case F_OFD_GETLK: case F_OFD_SETLK: case F_OFD_SETLKW:
        return true;
    default:
        return false;
    }
}

void write_tally() {
    if (!settings.tally || !settings.tally[0] || tally_written.exchange(true)) return;
    char line[256];
    const int n = snprintf(line, sizeof line,
                           "pid %d opens %llu closes %llu locks %llu blocks_read %llu blocks_written %llu "
                           "charged_us %llu\n",
                           int(getpid()), opens.load(), closes.load(), locks.load(), blocks_read.load(),
                           blocks_written.load(), charged_us.load());
    const int fd = next(real_open, "open")(settings.tally, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (n > 0) (void)!next(real_write, "write")(fd, line, size_t(n));
    next(real_close, "close")(fd);
}

__attribute__((destructor)) void slowshare_end() { write_tally(); }

// With SLOWSHARE_GROW_US, how much of a write of count bytes at the
// handle's position lands first: the bytes up to the first block boundary
// past the file's end, when the write reaches beyond it; else 0, all at once.
size_t growing_part(int fd, size_t count) {
    struct stat file;
    off_t at = next(real_lseek, "lseek")(fd, 0, SEEK_CUR);
    if (at < 0 || fstat(fd, &file) != 0) return 0;
    if (next(real_fcntl, "fcntl")(fd, F_GETFL) & O_APPEND) at = file.st_size;
    const off_t boundary = ((at > file.st_size ? at : file.st_size) / BLOCK + 1) * BLOCK;
    return boundary < at + off_t(count) ? size_t(boundary - at) : 0;
}

mode_t open_mode(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, unsigned)) : 0;
}

// One open of any kind: its cost when the path is under the folder, and the
// handle marked so that its reads, writes, locks and close are charged too.
template <typename Open>
int charged_open(int dirfd, const char* path, Open open_it) {
    const bool slow = under_folder(dirfd, path);
    if (slow) {
        ++opens;
        pause_us(settings.call_us / 2);
    }
    const int fd = open_it();
    if (fd >= 0) track(fd, slow);
    if (slow) pause_us(settings.call_us - settings.call_us / 2);
    return fd;
}

template <typename Call>
int charged_lock(int fd, Call call) {
    if (!is_tracked(fd)) return call();
    ++locks;
    pause_us(settings.call_us / 2);
    const int result = call();
    pause_us(settings.call_us - settings.call_us / 2);
    return result;
}

int fcntl_with(FcntlFn real, int fd, int command, void* argument) {
    if (!is_lock_command(command)) return real(fd, command, argument);
    return charged_lock(fd, [&] { return real(fd, command, argument); });
}
}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = open_mode(flags, args);
    va_end(args);
    return charged_open(AT_FDCWD, path, [&] { return next(real_open, "open")(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = open_mode(flags, args);
    va_end(args);
    return charged_open(AT_FDCWD, path, [&] { return next(real_open64, "open64")(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = open_mode(flags, args);
    va_end(args);
    return charged_open(dirfd, path, [&] { return next(real_openat, "openat")(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = open_mode(flags, args);
    va_end(args);
    return charged_open(dirfd, path, [&] { return next(real_openat64, "openat64")(dirfd, path, flags, mode); });
}

int creat(const char* path, mode_t mode) {
    return charged_open(AT_FDCWD, path, [&] { return next(real_creat, "creat")(path, mode); });
}

int creat64(const char* path, mode_t mode) {
    return charged_open(AT_FDCWD, path, [&] { return next(real_creat64, "creat64")(path, mode); });
}

int close(int fd) {
    if (!is_tracked(fd)) return next(real_close, "close")(fd);
    ++closes;
    track(fd, false);
    pause_us(settings.call_us / 2);
    const int result = next(real_close, "close")(fd);
    pause_us(settings.call_us - settings.call_us / 2);
    return result;
}

ssize_t read(int fd, void* buffer, size_t count) {
    const ssize_t got = next(real_read, "read")(fd, buffer, count);
    if (is_tracked(fd)) pay_read(got);
    return got;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
    const ssize_t got = next(real_pread, "pread")(fd, buffer, count, at);
    if (is_tracked(fd)) pay_read(got);
    return got;
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t at) {
    const ssize_t got = next(real_pread64, "pread64")(fd, buffer, count, at);
    if (is_tracked(fd)) pay_read(got);
    return got;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (!is_tracked(fd)) return next(real_write, "write")(fd, buffer, count);
    pay_write(count);
    if (!settings.grow_us) return next(real_write, "write")(fd, buffer, count);
    next(real_flock, "flock")(fd, LOCK_EX);
    const size_t first = growing_part(fd, count);
    ssize_t wrote = next(real_write, "write")(fd, buffer, first ? first : count);
    if (first && wrote == ssize_t(first)) {
        pause_us(settings.grow_us);
        const ssize_t rest = next(real_write, "write")(fd, static_cast<const char*>(buffer) + first, count - first);
        if (rest > 0) wrote += rest;
    }
    const int saved = errno;
    next(real_flock, "flock")(fd, LOCK_UN);
    errno = saved;
    return wrote;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t at) {
    if (is_tracked(fd)) pay_write(count);
    return next(real_pwrite, "pwrite")(fd, buffer, count, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t at) {
    if (is_tracked(fd)) pay_write(count);
    return next(real_pwrite64, "pwrite64")(fd, buffer, count, at);
}

// fcntl's third argument is an int or a pointer by command; passed on as
// one machine word, as libc itself takes it.
int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    return fcntl_with(next(real_fcntl, "fcntl"), fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    return fcntl_with(next(real_fcntl64, "fcntl64"), fd, command, argument);
}

static void note_mid_write(off_t end) {
    if (!settings.mid_write || !settings.mid_write[0]) return;
    char line[64];
    const int n = snprintf(line, sizeof line, "pid %d end %lld\n", int(getpid()), (long long)end);
    const int fd = next(real_open, "open")(settings.mid_write, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (n > 0) (void)!next(real_write, "write")(fd, line, size_t(n));
    next(real_close, "close")(fd);
}

// Free, as a redirector keeps the position itself; noted when the end told
// is a block boundary while another process's write is landing (it holds
// the flock): the first part of that write has landed, the rest not yet.
static off_t lseek_with(LseekFn real, int fd, off_t offset, int whence) {
    const off_t at = real(fd, offset, whence);
    if (at > 0 && at % BLOCK == 0 && whence == SEEK_END && settings.grow_us && is_tracked(fd)) {
        const int saved = errno;
        if (next(real_flock, "flock")(fd, LOCK_EX | LOCK_NB) == 0)
            next(real_flock, "flock")(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            note_mid_write(at);
        errno = saved;
    }
    return at;
}

off_t lseek(int fd, off_t offset, int whence) { return lseek_with(next(real_lseek, "lseek"), fd, offset, whence); }
off_t lseek64(int fd, off_t offset, int whence) {
    return lseek_with(next(real_lseek64, "lseek64"), fd, offset, whence);
}

int flock(int fd, int operation) {
    return charged_lock(fd, [&] { return next(real_flock, "flock")(fd, operation); });
}

void _exit(int status) {
    write_tally();
    next(real_exit, "_exit")(status);
    __builtin_unreachable();
}

}  // extern "C"
