// lookup.cpp: finding a PC's name in the names database.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
HardwareAddress wanted;  // the address upper-cased, as every line is
}  // namespace

unsigned namesdb_read_piece(Stream* db) { return stream_read_piece_upper(db, namesdb_line); }

bool namesdb_is_comment(const char* piece) { return *text_skip_space(piece) == '#'; }

const char* namesdb_first_field(const char* piece, unsigned* length) {
    const char* start = text_skip_space(piece);
    const char* end = start;
    while (*end && !text_is_space(*end)) ++end;
    *length = unsigned(end - start);
    return start;
}

LookupResult namesdb_lookup(Stream* db, const char* address, ComputerName& name) {
    const unsigned address_length = text_length(address);
    while (unsigned n = namesdb_read_piece(db)) {
        if (namesdb_is_comment(namesdb_line)) continue;
        if (!text_find(namesdb_line, n, address, address_length)) continue;
        unsigned length;
        const char* field = namesdb_first_field(namesdb_line, &length);
        if (!text_copy_n(name, field, length)) return LOOKUP_NAME_TOO_LONG;
        // No first field (white space only, or white space and then a NUL
        // byte before the address): no name here, read on.
        if (name[0]) return LOOKUP_FOUND;
    }
    return db->failed ? LOOKUP_READ_FAILED : LOOKUP_NOT_LISTED;
}

void find_computer_name(const char* path, ComputerName& name, const char* address) {
    if (name[0]) return;
    optional_env("CHN", name);
    if (name[0]) return;
    // An empty address occurs in every line: it would take another PC's name.
    if (!address[0]) {
        fail_and_exit("No hardware address was found for this PC: set HWA to its hardware address.\n");
    }
    // A longer address would leave wanted empty, and an empty one matches every line.
    if (!text_copy(wanted, address)) {
        fail_and_exit("The hardware address %s is longer than %u characters.\n", address,
                      HARDWARE_ADDRESS_SIZE - 1);
    }
    upcase_in_place(wanted);

    stream_close_files();
    Stream* db = stream_open_read(path);
    if (!db) {
        fail_and_exit("Couldn't open %s (read mode)\n", path);
    }
    stream_printf(stream_out, "Reading %s to find Computer Name\n", path);
    const LookupResult found = namesdb_lookup(db, wanted, name);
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
        program_halt();  // the PC is restarted to take its new name
    }
    stream_printf(stream_out, "ComputerName is %s\n", name);
}
