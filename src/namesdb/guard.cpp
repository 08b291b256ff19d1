// guard.cpp: the lock that keeps two PCs from adding themselves to one names database at once.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "namesfile/search.h"
#include "platform/platform.h"
#include "runtime/stream.h"

namespace {
enum : unsigned {
    GUARD_RETRY_TICKS = 2,                          // between tries
    GUARD_NOTICE_TICKS = 2 * OS_TICKS_PER_SECOND,   // the operator is told after this, and of others added as often
    GUARD_LIMIT_TICKS = 30 * OS_TICKS_PER_SECOND,   // then the run gives up, when no other PC was added meanwhile
};

int guard_handle = -1;  // holds the lock while >= 0

// Reads what was appended to the file through the handle behind size, size
// moving on with it; returns its line feeds: the entries other PCs added.
// line_buffer is free while the guard is waited for.
unsigned read_added(int handle, int32_t& size) {
    unsigned lines = 0;
    if (os_seek(handle, size, OS_SEEK_SET) != size) return 0;
    for (int n; (n = os_read(handle, line_buffer, LINE_BUFFER_SIZE)) > 0; size += n)
        for (const char* p = line_buffer; (p = search_byte(p, unsigned(line_buffer + n - p), '\n')); ++p) ++lines;
    return lines;
}
}  // namespace

// The lock needs a handle that may write (the host's fcntl write lock does);
// it is taken on its own handle so that the streams that scan and append
// can be opened and closed under it. While another PC holds it, the wait
// follows the queue, not a clock: it ends only when the guard has been held
// for 30 seconds (by the BIOS clock, the lock calls' time included) while
// the file did not grow, no other PC's entry appearing in it.
bool namesdb_guard_take(const char* path) {
    const int handle = os_open_write(path);
    if (handle < 0) {
        fail_and_logoff(FORMAT_VERBATIM "Couldn't open %s (append mode)\n", path);
    }
    int32_t size = os_seek(handle, 0, OS_SEEK_END);
    uint16_t last = os_ticks();
    unsigned waited = 0, still = 0, told_at = 0, added = 0, told_added = 0;
    for (;;) {
        const int result = os_lock(handle);
        if (result == 0) break;
        // Only a lock or sharing violation says another PC holds the guard.
        // Every other code says that locking is not to be had here: invalid
        // function (DOS without SHARE), network request not supported (a
        // redirector), and so is taken any code this program does not know.
        // Waiting on such a code would make every PC wait 30 seconds and
        // then refuse to add itself, while an unguarded add loses no entry
        // (it is read back and written again): at worst two PCs take one
        // number, which the operator sees in the file.
        if (result != -OS_ERR_LOCK_VIOLATION && result != -OS_ERR_SHARING_VIOLATION) {
            os_close(handle);
            stderr_printf("\n%s cannot be locked: this PC adds itself unguarded.\n"
                          "The server does not lock: PCs added at once may collide. Load SHARE, or use a server "
                          "that locks.\n",
                          path);
            return false;
        }
        // The clock goes back to 0 at midnight: a step back is none.
        const uint16_t now = os_ticks();
        const uint16_t passed = uint16_t(now - last) < 0x8000 ? uint16_t(now - last) : 0;
        last = now;
        waited += passed;
        still += passed;
        const int32_t before = size;
        added += read_added(handle, size);
        if (size != before) still = 0;
        if (still >= GUARD_LIMIT_TICKS) {
            os_close(handle);
            fail_and_exit("%s stayed in use by another PC for 30 seconds: nothing was added.\n"
                          "Restart this PC to try again.\n",
                          path);
        }
        if (waited >= told_at + GUARD_NOTICE_TICKS) {
            if (!told_at) {
                stderr_printf("Another PC is adding itself to %s: waiting for it...\n", path);
            } else if (added != told_added) {
                stderr_printf("Other PCs added meanwhile: %u. Still waiting...\n", added);
                told_added = added;
            }
            told_at = waited;
        }
        os_sleep_ticks(GUARD_RETRY_TICKS);
    }
    guard_handle = handle;
    return true;
}

void namesdb_guard_drop() {
    if (guard_handle < 0) return;
    os_unlock(guard_handle);
    os_close(guard_handle);
    guard_handle = -1;
}
