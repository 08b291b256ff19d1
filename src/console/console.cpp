// console.cpp: endings, environment look-ups, in-place edits and the command runner.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

enum : char { BELL = 7 };

// Whatever the read returns, the run ends with status 255; the typed text is dropped and the
// read's result is not looked at.
void pause_and_exit() {
    error_printf("%cPress Enter to exit\n", BELL);  // the bell, then the request
    char line[32];
    stream_read_line(stream_in, line);  // however long, the whole line goes
    program_exit(255);
}

// The result of run_command is ignored: when the logoff cannot run, the halt follows all the same
// and nothing is told.
void abort_with_logoff() {
    stream_printf(stream_err, "%c%c%c", BELL, BELL, BELL);
    run_command("net logoff /y > NUL");
    program_halt();
}

void error_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(stream_err, format, args);
    va_end(args);
}

void fail_and_exit(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(stream_err, format, args);
    va_end(args);
    pause_and_exit();
}

void fail_and_logoff(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(stream_err, format, args);
    va_end(args);
    abort_with_logoff();
}

void refuse_long_env(const char* name, unsigned max) {
    fail_and_exit("Environment variable %s is too long (at most %u characters).\n", name, max);
}

void optional_env_raw(const char* name, char* dst, unsigned cap) {
    const char* value = os_getenv(name);
    if (!value) value = "";
    if (!text_copy_raw(dst, cap, value, text_length(value))) refuse_long_env(name, cap - 1);
}

// Testing the copy covers an unset and an empty variable alike; a value that is too long has
// already ended the run in optional_env_raw.
void require_env_raw(const char* name, char* dst, unsigned cap) {
    optional_env_raw(name, dst, cap);
    if (!dst[0]) {
        fail_and_exit("Environment variable %s not set.\n", name);
    }
}

void strip_trailing_backslashes(char* text) {
    for (unsigned n = text_length(text); n > 0 && text[n - 1] == '\\'; --n) text[n - 1] = 0;
}

void upcase_in_place(char* text) { text_upcase(text, text_length(text)); }

namespace {
// Why the last line that run_command gave -1 for did not run.
const char* not_run;
}  // namespace

int run_command(const char* command_line) {
    const char* interpreter = os_getenv("COMSPEC");
    // The reason is set ahead of each test, so an early return leaves the fitting one for
    // report_not_run.
    not_run = "COMSPEC is not set";
    if (!interpreter || !interpreter[0]) return -1;
    static_assert(OS_COMMAND_MAX == 123, "the reason below names the limit");
    not_run = "it is longer than 123 characters";
    if (text_length(command_line) > OS_COMMAND_MAX) return -1;
    // Output still pending goes out first, or it could appear after the command's own.
    stream_flush_all();
    const int started = os_run_interpreter(interpreter, command_line);
    // A failed start comes back as a negated error code: -2 looks up the text of error 2.
    not_run = os_error_text(-started);  // the interpreter's, as DOS words it
    return started < 0 ? -1 : 0;
}

// Call it right after the failed run_command, as the next run_command overwrites the reason.
void report_not_run(const char* command_line, const char* then) {
    error_printf("Could not run %s through COMSPEC: %s.%s\n", command_line, not_run, then);
}

void refuse_redirection(const char* what, const char* value) {
    if (!text_has_redirection(value, text_length(value))) return;
    fail_and_exit("The %s %s holds <, > or |: the batch file would take it as a redirection. Nothing is changed.\n",
                  what, value);
}
