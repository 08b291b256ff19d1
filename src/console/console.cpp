// console.cpp: endings, environment look-ups, in-place edits and the command runner.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

enum : char { BELL = 7 };

void ring_bell() { stream_printf(stream_err, "%c", BELL); }

void pause_and_exit() {
    ring_bell();
    stream_print(stream_err, "Press Enter to exit\n");
    char line[32];
    stream_read_line(stream_in, line);  // however long, the whole line goes
    program_exit(255);
}

void abort_with_logoff() {
    stream_printf(stream_err, "%c%c%c", BELL, BELL, BELL);
    run_command("net logoff /y > NUL");
    program_halt();
}

void optional_env_raw(const char* name, char* dst, unsigned cap) {
    const char* value = os_getenv(name);
    if (!value) value = "";
    if (!text_copy_raw(dst, cap, value, text_length(value))) {
        stream_printf(stream_err, "Environment variable %s is too long (at most %u characters).\n", name,
                      cap - 1);
        pause_and_exit();
    }
}

void require_env_raw(const char* name, char* dst, unsigned cap) {
    optional_env_raw(name, dst, cap);
    if (!dst[0]) {
        stream_printf(stream_err, "Environment variable %s not set.\n", name);
        pause_and_exit();
    }
}

void strip_trailing_backslashes(char* text) {
    for (unsigned n = text_length(text); n > 0 && text[n - 1] == '\\'; --n) text[n - 1] = 0;
}

void upcase_in_place(char* text) { text_upcase(text, text_length(text)); }

int run_command(const char* command_line) {
    const char* interpreter = os_getenv("COMSPEC");
    if (!interpreter || !interpreter[0]) return -1;
    if (text_length(command_line) > OS_COMMAND_MAX) return -1;
    stream_flush_all();
    return os_run_interpreter(interpreter, command_line) < 0 ? -1 : 0;
}

void refuse_redirection(const char* what, const char* value) {
    for (const char* p = value; *p; ++p) {
        if (*p != '<' && *p != '>' && *p != '|') continue;
        stream_printf(stream_err,
                      "The %s %s holds <, > or |: the batch file would take it as a redirection. "
                      "Nothing is changed.\n",
                      what, value);
        pause_and_exit();
    }
}
