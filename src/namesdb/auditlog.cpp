// auditlog.cpp: the audit log beside the names database, one line for every PC added.
#include "console/console.h"
#include "namesdb/append.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace {
// The audit log beside the database: its path with the extension of the
// file's name (a folder's name may hold a dot) replaced by .LOG, or .LOG
// added. False when that does not fit, or names the database itself.
char log_path[OS_PATH_MAX];
bool form_log_path(const char* path) {
    unsigned stem = 0, n = 0;
    for (; path[n]; ++n) {
        if (path[n] == '.') stem = n;
        if (path[n] == '\\' || path[n] == '/' || path[n] == ':') stem = 0;
    }
    if (!stem) stem = n;
    if (!text_copy_n(log_path, path, stem) || !text_copy_raw(log_path + stem, OS_PATH_MAX - stem, ".LOG", 4))
        return false;
    for (unsigned i = stem; text_upper(path[i]) == log_path[i]; ++i)
        if (!path[i]) return false;
    return true;
}
}  // namespace

// Appends one line for the PC just added to the audit log: the PC's date
// and time, the name, the address as the entry holds it, how it was named
// and a re-login's user name, tab-separated. Guarded, as the entry was;
// unguarded, in one width and read back, as the entries are. A log that
// cannot be written costs a warning: the entry stands. Out of line, so its
// frame is not added to the entry writer's on the deepest call path.
__attribute__((noinline)) void append_log(const char* path, const char* name, const char* address, bool guarded,
                                          bool numbered) {
    int handle = -1;
    if (form_log_path(path)) {
        handle = os_create_new(log_path);
        if (handle < 0) handle = os_open_write(log_path);
    }
    bool written = false;
    if (handle >= 0) {
        const NamesfileDataEnd end = namesfile_data_end(handle);
        if (!end.read_failed && !end.hidden_data && (guarded || end.at == end.size)) {
            OsClock now;
            os_clock(now);
            // Always fits: the clock's six numbers take 19 characters, the
            // rest is as long as LOG_WIDTH counts.
            text_format(entry_line, "%s%u-%02u-%02u %02u:%02u:%02u\t%s\t%s\t%s\t%s", end.needs_break ? "\r\n" : "",
                        now.year, now.month, now.day, now.hour, now.minute, now.second, name, address,
                        numbered ? "numbered" : "typed", relogin_user);
            const unsigned n = end_line(guarded ? 0u : unsigned(LOG_WIDTH));
            int32_t at;
            written = guarded ? write_line_guarded(handle, end, n) : write_line_unguarded(handle, n, &at) == ADDED;
        }
        os_close(handle);
    }
    if (!written) stderr_printf("Warning: %s could not be written.\n", log_path);
}
