// console.h: what every stage uses to talk to the operator and the system: the endings, messages on standard error, environment look-ups and the command runner.
#pragma once

#include "platform/platform.h"
#include "runtime/message.h"

// ---- endings (endings.cpp) --------------------------------------------------

// Bell, "Press Enter to exit", one whole line read and dropped, status 255.
[[noreturn]] void pause_and_exit();
// What pause_and_exit writes before it waits: the bell and the request.
extern const char pause_prompt[];
// Three bells, the network logoff, then a halt that neither returns nor exits.
[[noreturn]] void abort_with_logoff();
// A Ctrl-C or Ctrl-Break at a question to the operator (the computer name,
// Y/N, the user name, the password), before anything is added to the
// database: "Cancelled ...: nothing was added to PATH." and status 255,
// with no wait for Enter, as the break has ended the wait. A break at a
// wait that only asks for Enter ends that wait as Enter does.
[[noreturn]] void cancel_run(const char* path);

// Formats to standard error: every message, notice and prompt the operator
// reads there goes through this one call.
#define stderr_printf(format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), stderr_printf_packed(MESSAGE(format), ##__VA_ARGS__))
// The message to standard error, then pause_and_exit or abort_with_logoff
// (whose messages each name one path: the database's).
#define fail_and_exit(format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), fail_and_exit_packed(MESSAGE(format), ##__VA_ARGS__))
#define fail_and_logoff(format, ...) \
    (MESSAGE_CHECK(format, ##__VA_ARGS__), fail_and_logoff_packed(MESSAGE(format), ##__VA_ARGS__))

// What the three take: a format packed by MESSAGE (runtime/message.h).
void stderr_printf_packed(const char* format, ...);
[[noreturn]] void fail_and_exit_packed(const char* format, ...);
[[noreturn]] void fail_and_logoff_packed(const char* format, const char* path);

// An open of path that failed, on standard error: the line opening (filled
// with path), and when the error says that a folder or the drive of the
// path does not exist, the line missing_folder filled with what names it
// (folder), which names that cause; when the folder is there but the file
// is not, a line that says so.
#define tell_open_failed(opening, path, missing_folder, folder)                                  \
    (MESSAGE_CHECK(opening, path), MESSAGE_CHECK(missing_folder, folder),                      \
     tell_open_failed_packed(MESSAGE(opening), (path), MESSAGE(missing_folder), (folder)))
void tell_open_failed_packed(const char* opening, const char* path, const char* missing_folder, const char* folder);
// The same for a file made in the TEMP folder, then pause_and_exit.
[[noreturn]] void fail_to_create_in_temp(const char* path);

// Ends the run through pause_and_exit when value holds <, > or |, which the
// start-up batch file would take as a redirection or a pipe; what names the
// value in the message ("computer name").
void refuse_redirection(const char* what, const char* value);

// ---- keys (keys.cpp) --------------------------------------------------------

// Y or N (upper case) from single keys without echo; every other key rings
// on standard output. A break cancels the run (cancel_run), and the end of
// the input ends it: in both nothing was added to path.
char read_confirmation(const char* path);

// ---- the environment (environment.cpp) --------------------------------------

// Copies the variable's value whole into dst. A value that does not fit is
// refused with a message naming the variable and its limit, then
// pause_and_exit; it is never cut.
void optional_env_raw(const char* name, char* dst, unsigned cap);
// As optional_env, and an unset or empty value ends the run with
// "Environment variable %s not set."
void require_env_raw(const char* name, char* dst, unsigned cap);

// "Environment variable %s is too long (at most %u characters).", then
// pause_and_exit.
[[noreturn]] void refuse_long_env(const char* name, unsigned max);

template <unsigned N>
void optional_env(const char* name, char (&dst)[N]) { optional_env_raw(name, dst, N); }
template <unsigned N>
void require_env(const char* name, char (&dst)[N]) { require_env_raw(name, dst, N); }

// ---- outside commands (command.cpp) -----------------------------------------

// Runs one command line through the interpreter that COMSPEC names at this
// moment, after writing out pending output. 0 when it ran (whatever its exit
// status), -1 when nothing ran: COMSPEC unset, a line over 123 characters,
// or an interpreter that could not start.
int run_command(const char* command_line);
// The interpreter run_command would start for the line, or null when it
// would run nothing (COMSPEC unset, a line over 123 characters), the
// reason kept for report_not_run.
const char* command_interpreter(const char* command_line);
// After run_command gave -1: "Could not run LINE through COMSPEC: REASON"
// and then what follows the reason, from its full stop to the line end
// (".\n" at least), on standard error, its lines broken as the last act's
// (form_not_run_head).
void report_not_run(const char* command_line, const char* then);
// The same sentence up to the reason, for a command whose start the
// platform reports itself (os_run_last), which writes the reason and then
// after it with no line broken: the head's last blank is a line break when
// the longest reason and the first line of then would not fit behind it.
// Always fits.
using NotRunHead = char[sizeof "Could not run  through COMSPEC: " + OS_COMMAND_MAX];
bool form_not_run_head(NotRunHead& head, const char* command_line, const char* then);
