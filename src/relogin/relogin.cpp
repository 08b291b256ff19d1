// relogin.cpp: write-access recovery: the operator's credentials, the floppy's network client, one more open.
#include "relogin/relogin.h"

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : char { BELL = 7, BACKSPACE = 8, LINE_FEED = 10, CARRIAGE_RETURN = 13 };

// Global rather than on the stack, so that the password and the command
// line that carried it are in known places that can be wiped.
Credential user_name;
Credential password;
char command_line[128];  // 108 at most for the logon, 95 for the connection

const char FLOPPY_MISSING[] = "Unable to perform user re-login (A: must hold Vandrel PC floppy).\n";

void forget_credentials() {
    text_clear(password);
    text_clear(command_line);
    text_clear(user_name);
}

// The existence test of one boot floppy file. With the critical-error
// handler in place a missing disk reads as a missing file.
void require_floppy_file(const char* path) {
    int attributes = os_get_attributes(path);
    if (attributes >= 0) return;
    stream_print(stream_err, FLOPPY_MISSING);
    stream_printf(stream_err, ": %s\n", os_error_text(-attributes));
    pause_and_exit();
}

bool refused(const char* what, const char* fault) {
    if (!fault) return false;
    stream_printf(stream_err, "The %s %s: enter the user name and password again.\n", what, fault);
    return true;
}

// Asks until both texts are fit for the logon command line. The end of the
// input at the user name cancels the re-login.
void ask_credentials() {
    for (;;) {
        int typed_name = read_user_name(user_name);
        if (typed_name < 0) {
            forget_credentials();
            stream_print(stream_err, "\nNo user name given: re-login cancelled.\n");
            pause_and_exit();
        }
        // An empty name would shift the password into its place.
        const char* name_fault = typed_name == 0 ? "is empty" : credential_fault(user_name, unsigned(typed_name));
        if (refused("user name", name_fault)) continue;
        unsigned typed_password = read_password(password);
        if (!refused("password", credential_fault(password, typed_password))) return;
    }
}

void log_on() {
    // Fits: 46 characters of its own and two texts of at most 31.
    text_format(command_line, "A:\\winboot\\net.exe logon %s %s /SAVEPW:NO /Y > NUL", user_name, password);
    run_command(command_line);
    text_clear(password);
    text_clear(command_line);
}
}  // namespace

const char* credential_fault(const char* text, unsigned typed) {
    if (typed > CREDENTIAL_MAX) return "is longer than 31 characters";
    for (unsigned i = 0; i < typed; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == 127) return "holds a control character";
        if (c == ' ') return "holds a blank";
        if (c == '<' || c == '>' || c == '|') return "holds <, > or |";
    }
    return nullptr;
}

int read_user_name(Credential& user) {
    stream_print(stream_err, "User Name: ");
    switch (stream_read_line(stream_in, user)) {
    case LINE_END: return -1;
    case LINE_TOO_LONG: return CREDENTIAL_MAX + 1;
    case LINE_OK: break;
    }
    return int(text_length(user));
}

unsigned read_password(Credential& secret) {
    stream_print(stream_err, "Password: ");
    unsigned typed = 0;
    for (;;) {
        int key = os_read_key();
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
    stream_printf(stream_err, "Couldn't open %s (write mode).\nYou may not have enough rigths.\n", path);
    os_install_critical_error_handler();
    require_floppy_file("A:\\WINBOOT\\net.exe");
    require_floppy_file("A:\\COMMAND.COM");
    stream_printf(stream_err, "Please enter a user name and password that have\nenough rights to modify %s.\n",
                  path);
    ask_credentials();
    stream_print(stream_err, "Logging with new user identification...\n");
    if (!os_setenv("COMSPEC", "A:\\COMMAND.COM")) {
        forget_credentials();
        stream_print(stream_err, "No room in the environment to set COMSPEC=A:\\COMMAND.COM.\n");
        pause_and_exit();
    }
    log_on();
    // A connection line that does not fit is not run; the open below tells.
    bool fits = text_format(command_line, "A:\\winboot\\net.exe use %s \\\\%s\\%s /Y", drive, server, share);
    stream_printf(stream_err, "Connecting %s to \\\\%s\\%s\n", drive, server, share);
    if (fits) run_command(command_line);
    Stream* database = stream_open_append(path);
    if (!database) {
        stream_printf(stream_err, "%c\nStill couldn't open %s (write mode).\n", BELL, path);
        stream_print(stream_err, "Program aborted\n");
        pause_and_exit();
    }
    return database;
}
