// main.cpp: nncheck's entry: the command line, the database path and the numbering prefix, then the check.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "state/state.h"

namespace {
enum : unsigned { PREFIX_SIZE = 16 };  // as the boot takes CHNPREFIX: 15 characters

DatabasePath path;
char prefix[PREFIX_SIZE];

void print_usage(Stream* s, const char* program) {
    stream_printf(s, "usage: %s [Path to NetNames Database]\n", program);
    stream_print(s,
                 "Checks the names database for what the lookup and the numbering would get wrong, and\n"
                 "prints one line per finding, \"path(line): what is wrong\", then a summary.\n"
                 "If [Path to NetNames Database] isn't given, then %WINDIR%\\NetNames.db is checked.\n"
                 "The file is only read. Exit status: 0 nothing to report, 1 findings, 255 an error.\n"
                 "A comment with white space before its '#', or over 127 characters, is still read\n"
                 "by the numbering: with CHNPREFIX set, the names it counts as taken for that prefix\n"
                 "are shown; without it, the words in it that look like numbered names (a letter,\n"
                 "then 2 or 3 digits at the end).\n"
                 "Limits: 1023 different addresses, 1023 different names, 65535 lines.\n");
}

[[noreturn]] void usage_error(const char* program) {
    print_usage(stream_err, program);
    program_exit(255);
}

// A value that names a file or a prefix is refused whole, never cut.
[[noreturn]] void too_long(const char* what, unsigned limit, const char* program) {
    stream_printf(stream_err, "%s is too long (at most %u characters).\n", what, limit);
    usage_error(program);
}
}  // namespace

int program_main(int argc, char** argv) {
    const char* program = argv[0];
    if (argc > 2) usage_error(program);
    if (argc == 2) {
        if (text_equal(argv[1], "/?")) {
            print_usage(stream_out, program);
            program_exit(0);
        }
        if (!text_copy(path, argv[1])) too_long("Path to NetNames Database", DATABASE_PATH_SIZE - 1, program);
    } else {
        const char* windows = os_getenv("WINDIR");
        if (!windows || !windows[0]) {
            stream_print(stream_err, "Environment variable WINDIR not set.\n");
            usage_error(program);
        }
        if (!text_format(path, "%s\\NetNames.db", windows)) too_long("WINDIR", DATABASE_PATH_SIZE - 13, program);
    }
    const char* chnprefix = os_getenv("CHNPREFIX");
    if (chnprefix && !text_copy(prefix, chnprefix)) too_long("CHNPREFIX", PREFIX_SIZE - 1, program);
    text_upcase(prefix, text_length(prefix));
    program_exit(nncheck_database(path, prefix));
}
