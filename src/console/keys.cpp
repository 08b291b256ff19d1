// keys.cpp: answers the operator gives with single keys.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

// Y or N from single keys without echo; every other key rings on standard
// output. The end of the input cancels the naming.
char read_confirmation(const char* path) {
    for (;;) {
        const int key = os_read_key();
        if (key == OS_KEY_BREAK) cancel_run(path);
        if (key < 0) {
            fail_and_exit("\nInput ended before Y or N: nothing was added to %s.\n", path);
        }
        const char c = text_upper(char(key));
        if (c == 'Y' || c == 'N') return c;
        // An extended key comes as 0 and its scan code: one key, one bell,
        // and its scan code (Shift-F6 is 'Y') never counts as a letter.
        if (key == 0) os_read_key();
        stream_printf(stream_out, "%c", BELL);
    }
}
