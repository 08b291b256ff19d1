// command.cpp: the one way outside programs run: one command line through the interpreter COMSPEC names.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// Why the last line that run_command gave -1 for did not run.
const char* not_run;
}  // namespace

int run_command(const char* command_line) {
    const char* interpreter = os_getenv("COMSPEC");
    not_run = "COMSPEC is not set";
    if (!interpreter || !interpreter[0]) return -1;
    static_assert(OS_COMMAND_MAX == 123, "the reason below names the limit");
    not_run = "it is longer than 123 characters";
    if (text_length(command_line) > OS_COMMAND_MAX) return -1;
    stream_flush_all();
    const int started = os_run_interpreter(interpreter, command_line);
    not_run = os_error_text(-started);  // the interpreter's, as DOS words it
    return started < 0 ? -1 : 0;
}

void report_not_run(const char* command_line, const char* then) {
    stderr_printf("Could not run %s through COMSPEC: %s.%s\n", command_line, not_run, then);
}
