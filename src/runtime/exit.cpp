// exit.cpp: every end of the process goes through here, so that no buffered output or open file is lost.
#include "runtime/exit.h"

#include "platform/platform.h"
#include "runtime/stream.h"

void program_exit(int status) {
    stream_flush_all();
    stream_close_files();
    os_exit(status);
}

void program_halt() {
    stream_flush_all();
    stream_close_files();
    os_halt();
}
