// endings.cpp: the ways a run that cannot go on comes to an end, and the messages before them.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

const char pause_prompt[] = "\aPress Enter to exit\n";  // \a: the bell

// Never returns: program_exit follows whatever the read gives, so the end of the input ends the
// run just as Enter does.
void pause_and_exit() {
    stream_print(stream_err, pause_prompt);
    char line[32];
    stream_read_line(stream_in, line);  // however long, the whole line goes
    program_exit(255);
}

void abort_with_logoff() {
    stream_printf(stream_err, "%c%c%c", BELL, BELL, BELL);
    // The result is ignored on purpose: with COMSPEC unset run_command gives -1 and no logoff
    // runs, yet the halt must still follow.
    run_command("net logoff /y > NUL");
    program_halt();
}

void cancel_run(const char* path) {
    stderr_printf("\nCancelled: nothing was added to %s.\n", path);
    program_exit(255);
}

void stderr_printf_packed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(stream_err, format, args);
    va_end(args);
}

// The arguments are released before pause_and_exit, as nothing after that call runs.
void fail_and_exit_packed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stream_vprintf(stream_err, format, args);
    va_end(args);
    pause_and_exit();
}

void fail_and_logoff_packed(const char* format, const char* path) {
    stderr_printf_packed(format, path);
    abort_with_logoff();
}

// Call it straight after the failed open: the cause is read from stream_last_error, which writing
// the opening line must leave untouched. Any other error code gets the opening line alone.
void tell_open_failed_packed(const char* opening, const char* path, const char* missing_folder, const char* folder) {
    stderr_printf_packed(opening, path);
    if (stream_last_error == OS_ERR_PATH_NOT_FOUND) stderr_printf_packed(missing_folder, folder);
    if (stream_last_error == OS_ERR_FILE_NOT_FOUND) stderr_printf("The file %s is not there: check its name.\n", path);
}

void fail_to_create_in_temp(const char* path) {
    // TEMP is read afresh, so the message shows it as set, trailing backslashes included.
    tell_open_failed(FORMAT_VERBATIM "Can't open %s (write mode)\n", path, "TEMP=%s names a folder that does not exist.\n",
                     os_getenv("TEMP"));
    pause_and_exit();
}

void refuse_redirection(const char* what, const char* value) {
    // Returns only for a value free of all three characters; PC>1, for example, ends the run.
    if (!text_has_redirection(value, text_length(value))) return;
    fail_and_exit("The %s %s holds <, > or |: the batch file would take it as a redirection. Nothing is changed.\n",
                  what, value);
}
