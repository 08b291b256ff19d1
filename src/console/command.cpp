// command.cpp: the one way outside programs run: one command line through the interpreter COMSPEC names.
#include "console/console.h"

#include "platform/platform.h"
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

void report_not_run(const char* command_line, const char* then) {
    stderr_printf("Could not run %s through COMSPEC: %s%s", command_line, not_run, then);
}

bool form_not_run_head(NotRunHead& head, const char* command_line) {
    return text_format(head, "Could not run %s through COMSPEC: ", command_line);  // as above, up to the reason
}
