// update.cpp: adding a PC that the names database does not list.
#include "console/console.h"
#include "namesdb/namesdb.h"

void run_update_process(const char* address, ComputerName& name, const char* path) {
    (void)address, (void)name, (void)path;
    pause_and_exit();
}
