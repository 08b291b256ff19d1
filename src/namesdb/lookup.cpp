// lookup.cpp: finding a PC's name in the names database, or handing an unlisted PC to the update process.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "namesfile/namesfile.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
EntryKey wanted;

// A name Windows cannot take whole is applied all the same, as the file
// says, but the operator is told: Windows keeps only its first 15
// characters, and two PCs may end up with one name.
void warn_about_name(const ComputerName& name) {
    // A name holding <, > or | is refused before it is applied.
    const char* fault = namesfile_name_fault(name);
    if (!fault || text_has_redirection(name, text_length(name))) return;
    const bool cut = fault == namesfile_name_too_long;
    char kept[16];
    text_copy_n(kept, name, cut ? 15 : 0);
    stderr_printf("Warning: %s: %s%s%s.\n", name, fault, cut ? ", Windows keeps " : "", kept);
}
}  // namespace

void find_computer_name(const char* path, ComputerName& name, const HardwareAddress& address) {
    optional_env("CHN", name);
    if (name[0]) return;
    // An empty address occurs in every line: it would take another PC's name.
    if (!address[0]) {
        fail_and_exit("No hardware address was found for this PC: set HWA to its hardware address.\n");
    }
    namesfile_address_key(address, wanted);

    stream_close_files();
    Stream* db = stream_open_read(path);
    if (!db) {
        fail_and_exit("Couldn't open %s (read mode)\n", path);
    }
    stream_printf(stream_out, "Reading %s to find Computer Name\n", path);
    const LookupResult found = namesfile_lookup(db, wanted, name);
    if (found.status == LOOKUP_NAME_TOO_LONG) {
        fail_and_exit("The computer name for %s in %s is longer than %u characters.\n", address, path,
                      COMPUTER_NAME_SIZE - 1);
    }
    // A database not read to its end must not send a listed PC to be added again.
    if (found.status == LOOKUP_READ_FAILED) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (found.status == LOOKUP_NOT_LISTED) {
        // Such an address would go into the shared file, and on every later
        // boot into the batch file.
        refuse_redirection("hardware address", address);
        run_update_process(address, name, path);  // which closes the files first
        // Numbered, and the operator has pressed Enter: without a word the
        // halted PC would look frozen.
        stderr_printf("Halted: restart this PC (Ctrl+Alt+Del) to take its new name.\n");
        program_halt();
    }
    stream_printf(stream_out, "ComputerName is %s\n", name);
    warn_about_name(name);
}
