// state.cpp: storage of the global texts and the line buffer.
#include "state/state.h"

#include "platform/platform.h"

HardwareAddress hardware_address;
ComputerName computer_name;
DatabasePath database_path;
OS_TRANSIENT char windir[WINDIR_SIZE];  // read once, to form database_path
TempDir temp_dir;
OS_TRANSIENT OtherAddresses other_addresses;  // filled after the report's command, read before any other
Workgroup workgroup;
Description description;

// Scratch that no stage reads across an outside command.
OS_TRANSIENT char line_buffer[LINE_BUFFER_SIZE];
