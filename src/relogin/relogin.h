// relogin.h: regaining write access to the names database with the operator's credentials.
#pragma once

struct Stream;

enum : unsigned {
    CREDENTIAL_MAX = 31,                   // characters of a user name or password
    CREDENTIAL_SIZE = CREDENTIAL_MAX + 1,  // with the terminator
};

using Credential = char[CREDENTIAL_SIZE];

// The two network client commands of the re-login, in a buffer of their own
// size. False (the line left empty) when the texts do not fit; with texts
// within their limits (31 characters each, DRIVE 3) both always fit and
// stay within the interpreter's 123 characters.
enum : unsigned { RELOGIN_COMMAND_SIZE = 128 };
using ReloginCommand = char[RELOGIN_COMMAND_SIZE];
bool form_logon_command(ReloginCommand& line, const char* user, const char* password);
bool form_use_command(ReloginCommand& line, const char* drive, const char* server, const char* share);

// Logs the PC on again with a typed user name and password through the boot
// floppy's network client, reconnects the share and opens the database for
// appending; returns that stream. Every failure ends the run through
// pause_and_exit.
Stream* relogin_and_reconnect(const char* path, const char* server, const char* share, const char* drive);

// The user name the PC logged on with again, kept when the credentials are
// wiped (a user name is no secret: the audit log names it); empty when there
// was no re-login.
extern Credential relogin_user;

// Writes "Password: " and reads keys without echo until carriage return,
// line feed or the end of input, echoing an asterisk for each key kept and
// backspace-blank-backspace for each one taken back. Returns the number of
// keys typed; only the first CREDENTIAL_MAX are stored. An extended key is
// stored as its two codes, so the text ends at the zero. A break ends it as
// the end of input does: the caller asks os_break_seen.
unsigned read_password(Credential& password);

// Why a typed user name or password (its first `typed` bytes) cannot go
// into the logon command line, or null when it can: more than
// CREDENTIAL_MAX characters, a blank (it would shift the arguments), <, >
// or | (the interpreter would redirect or pipe), or a control character.
const char* credential_fault(const char* text, unsigned typed);
