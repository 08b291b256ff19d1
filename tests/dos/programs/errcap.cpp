// errcap.cpp: ERRCAP outfile program [args...]: runs a program with its standard error in a file, since DOS cannot redirect it.
//
// The program is named by its full path and run directly (no interpreter);
// its tail is this program's tail after the program's name, spacing kept.
// The exit status is the child's; 255 when it could not be run, with the
// reason written into outfile.
#include "tests/dos/programs/dos_child.h"

namespace {

char child_tail[128];

void say(int handle, const char* a, const char* b = "", const char* c = "", const char* d = "") {
    const char* parts[] = {a, b, c, d, "\r\n"};
    for (const char* part : parts) dos_write_text(handle, part);
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 3) {
        say(OS_STDERR, "usage: ERRCAP outfile program [args...]");
        return 255;
    }
    int file = os_create(argv[1]);
    if (file < 0) {
        say(OS_STDERR, "ERRCAP: cannot create ", argv[1]);
        return 255;
    }
    dos_tail_after_words(2, child_tail);
    int saved = dos_dup(OS_STDERR);
    if (saved < 0 || dos_dup2(file, OS_STDERR) < 0) {
        say(OS_STDERR, "ERRCAP: cannot redirect standard error");
        return 255;
    }
    int result = dos_exec(argv[2], child_tail, dos_segment_of(dos_env_table));
    if (result < 0) say(OS_STDERR, "ERRCAP: cannot run ", argv[2], ": ", os_error_text(-result));
    dos_dup2(saved, OS_STDERR);
    os_close(saved);
    os_close(file);
    return result < 0 ? 255 : dos_child_exit_code();
}
