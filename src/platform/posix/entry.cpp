// entry.cpp: the host process entry; the program's own entry is program_main.
#include "platform/platform.h"

int main(int argc, char** argv) { os_exit(program_main(argc, argv)); }
