// arguments.h: a copy of program_main's arguments that stays, for the DOS test programs that read them after running a command.
//
// The platform hands them over in transient storage, which every command
// run through os_run_interpreter overwrites.
#pragma once

#include "platform/platform.h"

// The arguments again, in storage of their own; call it first thing.
inline char** keep_arguments(int argc, char** argv) {
    static char text[OS_PATH_MAX + 128];  // argument 0 is a path; the rest come from a 127-byte tail
    static char* kept[66];
    unsigned used = 0;
    for (int i = 0; i < argc && i < 65; ++i) {
        kept[i] = text + used;
        for (const char* p = argv[i]; used + 1 < sizeof text && (text[used++] = *p) != 0; ++p) {}
        text[sizeof text - 1] = 0;
    }
    kept[argc < 65 ? argc : 65] = nullptr;
    return kept;
}
