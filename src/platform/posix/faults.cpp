// faults.cpp: the fault injection of the host platform, read from ONBNAME_FAULT (see faults.h).
#include "platform/posix/faults.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {
// Indexed by FaultKind, so the order here must stay that of the enum; the setting's names and the
// count file's lines both come from it.
const char* const fault_names[FAULT_KINDS] = {"open", "create", "read", "write", "close", "delete", "lock", "exec"};

struct Faults {
    bool ready;
    bool disk_full;                  // a short write has happened: no later write moves a byte
    unsigned calls[FAULT_KINDS];
    unsigned fail_at[FAULT_KINDS];   // 0: never
    unsigned short_at;               // the write that is cut short; 0: none
} faults;

void faults_read_setting() {
    faults.ready = true;
    const char* setting = getenv("ONBNAME_FAULT");
    // Each pass takes one name:number item: "read:2,write:5" sets fail_at[FAULT_READ] to 2, then
    // fail_at[FAULT_WRITE] to 5. An unknown name is passed over, and an item list with no further
    // colon ends the reading.
    for (const char* p = setting; p && *p;) {
        const char* colon = strchr(p, ':');
        if (!colon) break;
        size_t length = size_t(colon - p);
        // strtoul stops at the comma; without digits it gives 0, which stands for no fault.
        unsigned n = unsigned(strtoul(colon + 1, nullptr, 10));
        if (length == 10 && strncmp(p, "shortwrite", 10) == 0) faults.short_at = n;
        for (int k = 0; k < FAULT_KINDS; ++k)
            if (strlen(fault_names[k]) == length && strncmp(p, fault_names[k], length) == 0) faults.fail_at[k] = n;
        const char* comma = strchr(colon, ',');
        p = comma ? comma + 1 : nullptr;
    }
}
}  // namespace

bool fault_now(FaultKind kind, unsigned* count) {
    if (!faults.ready) faults_read_setting();
    // Counted before the comparison, so calls are numbered from 1.
    if (++faults.calls[kind] == faults.fail_at[kind]) return true;
    if (kind == FAULT_WRITE && count) {
        // With shortwrite:3 and writes of 512 bytes, the third moves 256 and the fourth 0; the
        // caller sees this only through count, as the result stays false.
        if (faults.disk_full) {
            *count = 0;
        } else if (faults.calls[FAULT_WRITE] == faults.short_at) {
            faults.disk_full = true;
            *count /= 2;
        }
    }
    return false;
}

int fault_lock_error() {
    const char* setting = getenv("ONBNAME_LOCK_ERROR");
    return setting ? atoi(setting) : 0;
}

void fault_delay_write() {
    const char* setting = getenv("ONBNAME_WRITE_DELAY_MS");
    long ms = setting ? atol(setting) : 0;
    struct timespec wait = {time_t(ms / 1000), (ms % 1000) * 1000000};
    // An interrupted nanosleep leaves the remaining time in wait, so the next try sleeps only the
    // rest.
    while (ms > 0 && nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

void faults_write_counts() {
    const char* file = getenv("ONBNAME_FAULT_COUNT");
    if (!file || !file[0]) return;
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    for (int k = 0; k < FAULT_KINDS; ++k) dprintf(fd, "%s %u\n", fault_names[k], faults.calls[k]);
    close(fd);
}
