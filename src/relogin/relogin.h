// relogin.h: regaining write access to the names database with the operator's credentials.
#pragma once

struct Stream;

// Logs the PC on again with a typed user name and password, reconnects the
// share and opens the database for appending; returns that stream. Every
// failure ends the run through pause_and_exit.
Stream* relogin_and_reconnect(const char* path, const char* server, const char* share, const char* drive);
