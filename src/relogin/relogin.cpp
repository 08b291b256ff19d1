// relogin.cpp: write-access recovery.
#include "relogin/relogin.h"

#include "console/console.h"
#include "runtime/stream.h"

Stream* relogin_and_reconnect(const char* path, const char* server, const char* share, const char* drive) {
    (void)server, (void)share, (void)drive;
    stream_printf(stream_err, "Couldn't open %s (write mode).\nYou may not have enough rigths.\n", path);
    pause_and_exit();
}
