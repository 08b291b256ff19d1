// command.cpp: the one way outside programs run: one command line through the interpreter COMSPEC names.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// Why the last line that run_command gave -1 for did not run.
const char* not_run;
}  // namespace

const char* command_interpreter(const char* command_line) {
    const char* interpreter = os_getenv("COMSPEC");
    not_run = "COMSPEC is not set";
    if (!interpreter || !interpreter[0]) return nullptr;
    static_assert(OS_COMMAND_MAX == 123, "the reason below names the limit");
    not_run = "it is longer than 123 characters";
    if (text_length(command_line) > OS_COMMAND_MAX) return nullptr;
    return interpreter;
}

int run_command(const char* command_line) {
    const char* interpreter = command_interpreter(command_line);
    if (!interpreter) return -1;
    stream_flush_all();
    const int started = os_run_interpreter(interpreter, command_line);
    not_run = os_error_text(-started);  // the interpreter's, as DOS words it
    return started < 0 ? -1 : 0;
}

// What goes between the sentence's head and the reason: a blank, or a line
// break when the longest reason and the first line of then would not fit
// behind the head, as the last act writes them unbroken.
static const char* not_run_gap(unsigned column, const char* then) {
    unsigned rest = 0;
    while (then[rest] && then[rest] != '\n') ++rest;
    return column + 1 + OS_ERROR_TEXT_MAX + rest > FORMAT_WIDTH ? "\n" : " ";
}

void report_not_run(const char* command_line, const char* then) {
    stderr_printf("Could not run %s through COMSPEC:", command_line);
    stream_print(stream_err, not_run_gap(stream_err->column, then));
    stderr_printf("%s%s", not_run, then);
}

bool form_not_run_head(NotRunHead& head, const char* command_line, const char* then) {
    const int column = text_format_wrapped(head, "Could not run %s through COMSPEC:", command_line);
    if (column < 0) return false;
    text_copy_raw(head + text_length(head), 2, not_run_gap(unsigned(column), then), 1);
    return true;
}
