// lookup.cpp: finding a PC's name in the names database.
#include "namesdb/namesdb.h"

void find_computer_name(const char* path, ComputerName& name, const char* address) {
    (void)path, (void)name, (void)address;
}
