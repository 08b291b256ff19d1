// state.h: the run's global texts, zero at the start, and the one long line buffer that the stages borrow in turn.
//
// Only the main sequence names the texts: it hands each stage the ones it
// reads or fills as arguments, with their sizes in their types. The line
// buffer is scratch: a stage that reads long text uses it and keeps nothing
// in it across another's turn or an outside command (it is transient
// storage, given to every command on DOS).
#pragma once

enum : unsigned {
    // An address in six pairs joined by '-' or ':' (17 characters, the
    // longest notation) and the terminator.
    HARDWARE_ADDRESS_SIZE = 18,
    COMPUTER_NAME_SIZE = 32,
    DATABASE_PATH_SIZE = 256,
    WINDIR_SIZE = 128,
    // TEMP at most 93 characters: the longest command line made from it,
    // "net config /yes > " TEMP "\$onetn$.$$$", then stays within the 123
    // characters the interpreter takes. A longer TEMP is refused at start.
    TEMP_DIR_SIZE = 94,
    LINE_BUFFER_SIZE = 2048,     // one read of 2047 characters and the terminator
    // A workgroup follows a computer name's rules (15 characters); a
    // description is at most 48 characters of printable text.
    WORKGROUP_SIZE = 16,
    DESCRIPTION_SIZE = 49,
};

using HardwareAddress = char[HARDWARE_ADDRESS_SIZE];
using ComputerName = char[COMPUTER_NAME_SIZE];
using DatabasePath = char[DATABASE_PATH_SIZE];
using TempDir = char[TEMP_DIR_SIZE];
// The other adapters' addresses that the network report gave before its
// deciding one, the first three, each once; empty slots last.
enum : unsigned { OTHER_ADDRESSES = 3 };
using OtherAddresses = HardwareAddress[OTHER_ADDRESSES];
using Workgroup = char[WORKGROUP_SIZE];
using Description = char[DESCRIPTION_SIZE];

extern HardwareAddress hardware_address;
extern ComputerName computer_name;
extern DatabasePath database_path;
extern char windir[WINDIR_SIZE];
extern TempDir temp_dir;
// What the PC's entry (or, for the workgroup, WORKGROUP) gives besides the
// name; empty when nothing does.
extern OtherAddresses other_addresses;  // transient: read by the lookup only
extern Workgroup workgroup;
extern Description description;

extern char line_buffer[LINE_BUFFER_SIZE];
