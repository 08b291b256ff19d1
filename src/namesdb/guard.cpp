// guard.cpp: the lock that keeps two PCs from adding themselves to one names database at once.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "platform/platform.h"
#include "runtime/stream.h"

namespace {
enum : unsigned {
    GUARD_RETRY_TICKS = 2,                          // between tries
    GUARD_NOTICE_TICKS = 2 * OS_TICKS_PER_SECOND,   // the operator is told after this
    GUARD_LIMIT_TICKS = 30 * OS_TICKS_PER_SECOND,   // then the run gives up
};

int guard_handle = -1;  // holds the lock while >= 0
}  // namespace

// The lock needs a handle that may write (the host's fcntl write lock does);
// it is taken on its own handle so that the streams that scan and append
// can be opened and closed under it.
bool namesdb_guard_take(const char* path) {
    const int handle = os_open_write(path);
    if (handle < 0) {
        fail_and_logoff("Couldn't open %s (append mode)\n", path);
    }
    unsigned waited = 0;
    bool told = false;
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
        if (waited >= GUARD_LIMIT_TICKS) {
            os_close(handle);
            fail_and_exit("%s stayed in use by another PC for 30 seconds: nothing was added.\n"
                          "Restart this PC to try again.\n",
                          path);
        }
        if (!told && waited >= GUARD_NOTICE_TICKS) {
            stderr_printf("Another PC is adding itself to %s: waiting for it...\n", path);
            told = true;
        }
        os_sleep_ticks(GUARD_RETRY_TICKS);
        waited += GUARD_RETRY_TICKS;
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
