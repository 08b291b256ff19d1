// namesdb.h: the names database: looking a PC up, and adding one it does not list.
#pragma once

#include "main/buffers.h"

// Fills name from CHN or from the first database line that holds the
// address. For an unlisted PC it runs the update process and never returns.
void find_computer_name(const char* path, ComputerName& name, const char* address);
