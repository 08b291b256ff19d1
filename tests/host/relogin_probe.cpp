// relogin_probe.cpp: a host program that runs the write-access recovery alone, for scenarios.
//
// relogin_probe PATH SERVER SHARE DRIVE [abort]: on success it appends one
// line to the stream it got and says so on standard output. When
// ONBNAME_PROBE_SECRET is set, it then says whether that text is still
// anywhere in the program's static data. It ends with status 0 or, given
// "abort", through abort_with_logoff.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "relogin/relogin.h"
#include "runtime/stream.h"

extern "C" char __data_start[], _end[];

namespace {
// Reads the sanitizer's red zones too, so it must not be instrumented.
__attribute__((no_sanitize("address"))) bool in_static_data(const char* secret) {
    size_t n = strlen(secret);
    for (const char* p = __data_start; p + n <= _end; ++p) {
        size_t i = 0;
        while (i < n && p[i] == secret[i]) ++i;
        if (i == n) return true;
    }
    return false;
}
}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 5) return 2;
    Stream* database = relogin_and_reconnect(argv[1], argv[2], argv[3], argv[4]);
    stream_print(database, "PROBE\t\t00A0C9000001\n");
    stream_close(database);
    stream_print(stream_out, "write access regained\n");
    if (const char* secret = getenv("ONBNAME_PROBE_SECRET"))
        stream_print(stream_out, in_static_data(secret) ? "secret kept\n" : "secret wiped\n");
    if (argc > 5 && strcmp(argv[5], "abort") == 0) abort_with_logoff();
    return 0;
}
