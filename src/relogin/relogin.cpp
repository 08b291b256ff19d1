// relogin.cpp: write-access recovery.
#include "relogin/relogin.h"

#include "console/console.h"

Stream* relogin_and_reconnect(const char* path, const char* server, const char* share, const char* drive) {
    (void)path, (void)server, (void)share, (void)drive;
    pause_and_exit();
}
