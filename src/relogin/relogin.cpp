// relogin.cpp: write-access recovery: the operator's credentials, the floppy's network client, one more open.
#include "relogin/relogin.h"

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : char { LINE_FEED = 10, CARRIAGE_RETURN = 13 };

// Global rather than on the stack, so that the password and the command
// line that carried it are in known places that can be wiped.
// One block, so that one pass wipes all three. Nothing reads it once its
// command has run: transient, which the platform zeroes after each command.
struct Secrets {
    Credential user_name;
    Credential password;
    ReloginCommand command_line;  // 108 at most for the logon, 95 for the connection
};
OS_TRANSIENT Secrets secrets;
Credential& user_name = secrets.user_name;
Credential& password = secrets.password;
ReloginCommand& command_line = secrets.command_line;

const char FLOPPY_MISSING[] = "Unable to perform user re-login (A: must hold Vandrel PC floppy).\n";

// The texts, and what the keys and the logon command left elsewhere in
// memory (the platform's wipe).
void forget_credentials() {
    text_wipe(secrets);
    os_wipe_traces();
}

// The existence test of one boot floppy file. With the critical-error
// handler in place a missing disk reads as a missing file.
void require_floppy_file(const char* path) {
    int attributes = os_get_attributes(path);
    if (attributes >= 0) return;
    fail_and_exit("%s: %s\n", FLOPPY_MISSING, os_error_text(-attributes));
}

bool refused(const char* what, const char* fault) {
    if (!fault) return false;
    stderr_printf("The %s %s: enter the user name and password again.\n", what, fault);
    return true;
}

// Writes "User Name: " and reads one line into user. Returns the number of
// characters typed (more than CREDENTIAL_MAX when the line did not fit, and
// then user is empty), or -1 when the input ended before anything was typed.
int read_user_name(Credential& user) {
    stream_print(stream_err, "User Name: ");
    switch (stream_read_line(stream_in, user)) {
    case LINE_BREAK:  // the caller asks os_break_seen first
    case LINE_END: return -1;
    case LINE_TOO_LONG: return CREDENTIAL_MAX + 1;
    case LINE_OK: break;
    }
    return int(text_length(user));
}

// A break at the user name or the password: what was typed goes, then the run ends.
void cancel_if_broken(const char* path) {
    if (!os_break_seen()) return;
    forget_credentials();
    cancel_run(path);
}

// Asks until both texts are fit for the logon command line. The end of the
// input at the user name cancels the re-login, and a break the run.
void ask_credentials(const char* path) {
    for (;;) {
        int typed_name = read_user_name(user_name);
        cancel_if_broken(path);
        if (typed_name < 0) {
            forget_credentials();
            fail_and_exit("\nNo user name given: re-login cancelled.\n");
        }
        // An empty name would shift the password into its place.
        const char* name_fault = typed_name == 0 ? "is empty" : credential_fault(user_name, unsigned(typed_name));
        if (refused("user name", name_fault)) continue;
        unsigned typed_password = read_password(password);
        cancel_if_broken(path);
        if (!refused("password", credential_fault(password, typed_password))) return;
    }
}

void log_on() {
    // Fits: 46 characters of its own and two texts of at most 31.
    form_logon_command(command_line, user_name, password);
    text_copy(relogin_user, user_name);
    run_command(command_line);
    forget_credentials();
}
}  // namespace

Credential relogin_user;

bool form_logon_command(ReloginCommand& line, const char* user, const char* secret) {
    return text_format(line, "A:\\winboot\\net.exe logon %s %s /SAVEPW:NO /Y > NUL", user, secret);
}

bool form_use_command(ReloginCommand& line, const char* drive, const char* server, const char* share) {
    return text_format(line, "A:\\winboot\\net.exe use %s \\\\%s\\%s /Y", drive, server, share);
}

const char* credential_fault(const char* text, unsigned typed) {
    if (typed > CREDENTIAL_MAX) return "is longer than 31 characters";
    unsigned i = 0;  // up to the first blank or control character
    while (i < typed && (unsigned char)text[i] > ' ' && text[i] != 127) ++i;
    // The first fault in the text is the one told.
    if (text_has_redirection(text, i)) return "holds <, > or |";
    if (i == typed) return nullptr;
    return text[i] == ' ' ? "holds a blank" : "holds a control character";
}

unsigned read_password(Credential& secret) {
    stream_print(stream_err, "Password: ");
    unsigned typed = 0;
    for (;;) {
        int key = os_read_key();  // OS_KEY_BREAK too ends it
        if (key < 0 || key == CARRIAGE_RETURN || key == LINE_FEED) break;
        if (key == BACKSPACE) {
            if (typed == 0) continue;
            --typed;
            stream_write(stream_err, "\b \b", 3);
            continue;
        }
        // Keys past the buffer are counted, so the whole is refused rather than cut.
        if (typed < CREDENTIAL_MAX) secret[typed] = char(key);
        ++typed;
        stream_write(stream_err, "*", 1);
    }
    secret[typed < CREDENTIAL_MAX ? typed : CREDENTIAL_MAX] = 0;
    stream_print(stream_err, "\n");
    return typed;
}

Stream* relogin_and_reconnect(const char* path, const char* server, const char* share, const char* drive) {
    stderr_printf(FORMAT_VERBATIM "Couldn't open %s (write mode).\nYou may not have enough rigths.\n", path);
    os_install_critical_error_handler();
    require_floppy_file("A:\\WINBOOT\\net.exe");
    require_floppy_file("A:\\COMMAND.COM");
    stderr_printf(FORMAT_VERBATIM "Please enter a user name and password that have\nenough rights to modify %s.\n", path);
    ask_credentials(path);
    stream_print(stream_err, "Logging with new user identification...\n");
    if (!os_setenv("COMSPEC", "A:\\COMMAND.COM")) {
        forget_credentials();
        fail_and_exit("No room in the environment to set COMSPEC=A:\\COMMAND.COM.\n");
    }
    log_on();
    // A connection line that does not fit is not run; the open below tells.
    bool fits = form_use_command(command_line, drive, server, share);
    stderr_printf(FORMAT_VERBATIM "Connecting %s to \\\\%s\\%s\n", drive, server, share);
    if (fits) run_command(command_line);
    Stream* database = stream_open_append(path);
    if (!database) {
        fail_and_exit(FORMAT_VERBATIM "%c\nStill couldn't open %s (write mode).\nProgram aborted\n", BELL, path);
    }
    return database;
}
