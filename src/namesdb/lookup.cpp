// lookup.cpp: finding a PC's name in the names database, or handing an unlisted PC to the update process.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
HardwareAddress wanted;  // the address upper-cased, as every line is
}  // namespace

void find_computer_name(const char* path, ComputerName& name, const HardwareAddress& address) {
    if (name[0]) return;
    optional_env("CHN", name);
    if (name[0]) return;
    // An empty address occurs in every line: it would take another PC's name.
    if (!address[0]) {
        fail_and_exit("No hardware address was found for this PC: set HWA to its hardware address.\n");
    }
    text_copy(wanted, address);  // same size: always fits
    upcase_in_place(wanted);

    stream_close_files();
    Stream* db = stream_open_read(path);
    if (!db) {
        fail_and_exit("Couldn't open %s (read mode)\n", path);
    }
    stream_printf(stream_out, "Reading %s to find Computer Name\n", path);
    const LookupResult found = namesfile_lookup(db, wanted, name);
    if (found == LOOKUP_NAME_TOO_LONG) {
        fail_and_exit("The computer name for %s in %s is longer than %u characters.\n", address, path,
                      COMPUTER_NAME_SIZE - 1);
    }
    // A database not read to its end must not send a listed PC to be added again.
    if (found == LOOKUP_READ_FAILED) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (!name[0]) {
        // Such an address would go into the shared file, and on every later
        // boot into the batch file.
        refuse_redirection("hardware address", address);
        run_update_process(address, name, path);  // which closes the files first
        // Numbered, and the operator has pressed Enter: without a word the
        // halted PC would look frozen.
        stream_print(stream_err, "Halted: restart this PC (Ctrl+Alt+Del) to take its new name.\n");
        program_halt();
    }
    stream_printf(stream_out, "ComputerName is %s\n", name);
}
